/*
 * Checks the order the queue keeps while entries go in and come out. Each case replays a list of
 * small operations on a fresh queue, with one pair object behind every entry, and then compares
 * the names read from front to end. The order expected is requests by insertion, then timed
 * entries by time with the older one ahead on a tie; append takes no part in that and puts its
 * entry last.
 */
#include "jobs/queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tandrel {
namespace {

// Entries are told apart by their pair; the pairs carry a name in VonDir.
struct Op {
    char kind;  // 'r' request, 't' timed entry, 'a' append at the end
    std::string name;
    // Stays 0 for most requests. The case that gives r1 the time 12 shows that requests are not
    // sorted by it: r2 with time 0 still goes behind r1.
    TDateTime zeit = 0;
};

// Reads the name through the entry's pair pointer, so the pairs have to be alive when this is
// called.
std::vector<std::string> order(const Ausfuehrliste& queue) {
    std::vector<std::string> names;
    for (const TAusfuehrliste& e : queue) names.push_back(e.Vergleich->VonDir);
    return names;
}

TEST(QueueTest, InsertionKeepsRequestsFirstThenTimedEntriesByTime) {
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a request into a queue of timed entries comes first",
         {{'t', "t1", 10}, {'t', "t2", 20}, {'r', "r1"}},
         {"r1", "t1", "t2"}},
        {"requests keep the order of insertion",
         {{'t', "t1", 10}, {'r', "r1"}, {'r', "r2"}, {'r', "r3"}},
         {"r1", "r2", "r3", "t1"}},
        {"equal times: the older entry stays ahead",
         {{'t', "t1", 10}, {'t', "t2", 10}, {'t', "t3", 10}},
         {"t1", "t2", "t3"}},
        {"an earlier time goes behind the requests, before the first timed entry",
         {{'r', "r1"}, {'t', "t1", 20}, {'t', "t0", 5}},
         {"r1", "t0", "t1"}},
        {"a later time goes behind the earlier ones",
         {{'t', "t2", 20}, {'t', "t1", 10}, {'t', "t3", 30}, {'t', "t15", 15}},
         {"t1", "t15", "t2", "t3"}},
        {"into an empty queue", {{'r', "r1"}}, {"r1"}},
        {"next day's entries go to the very end, whatever their time",
         {{'t', "t1", 10}, {'t', "t2", 20}, {'a', "n1", 11}},
         {"t1", "t2", "n1"}},
        {"a request made from a due entry stays ahead of new timed entries",
         {{'r', "r1", 12}, {'t', "t1", 20}, {'r', "r2"}},
         {"r1", "r2", "t1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A std::list keeps its elements in place when it grows, and the queue holds pointers to
        // them; a vector could move them.
        std::list<TVergleichThread> pairs;
        Ausfuehrliste queue;
        for (const Op& op : c.ops) {
            TVergleichThread& pair = pairs.emplace_back();
            pair.VonDir = op.name;
            const TAusfuehrliste entry{op.zeit, nullptr, op.kind == 'r', &pair, false};
            if (op.kind == 'r') queue.insertRequest(entry);
            if (op.kind == 't') queue.insertTimed(entry);
            // Starte is false here as for a timed entry, so it is the call that decides:
            // insertTimed would put n1 with time 11 between t1 and t2.
            if (op.kind == 'a') queue.append(entry);
        }
        EXPECT_EQ(order(queue), c.expected);
    }
}

// All entries share the time 1, so their order rests on the tie rule. One is removed by iterator
// from the middle, one by predicate from the end.
TEST(QueueTest, RemovingKeepsTheOrderOfTheRest) {
    std::list<TVergleichThread> pairs;
    Ausfuehrliste queue;
    for (const char* name : {"a", "b", "c", "d"}) {
        TVergleichThread& pair = pairs.emplace_back();
        pair.VonDir = name;
        queue.insertTimed(TAusfuehrliste{1, nullptr, false, &pair, false});
    }
    queue.remove(std::next(queue.begin()));
    EXPECT_EQ(order(queue), (std::vector<std::string>{"a", "c", "d"}));
    queue.removeIf([](const TAusfuehrliste& e) { return e.Vergleich->VonDir == "d"; });
    EXPECT_EQ(order(queue), (std::vector<std::string>{"a", "c"}));
}

}  // namespace
}  // namespace tandrel
