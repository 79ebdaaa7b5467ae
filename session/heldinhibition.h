#pragma once

#include <QVariant>
#include <functional>
#include <optional>

namespace tandrel {

// One inhibition (a cookie, a request handle, a lock's file descriptor) kept in step with
// what the program wants while the asynchronous calls that take it are under way: never two
// at once, and one that arrives after it was let go is given back at once.
class HeldInhibition {
public:
    // take starts the call and reports through taken() or failed(); release gives a token back.
    HeldInhibition(std::function<void()> take, std::function<void(const QVariant&)> release);

    void want(bool held);
    // An inhibition taken before, while the program waited for it: held and wanted.
    void adopt(const QVariant& token);
    void taken(const QVariant& token);
    void failed();

    bool wanted() const { return wanted_; }
    bool held() const { return token_.has_value(); }
    // A take is under way or done: what a release must wait for.
    bool inPlace() const { return pending_ || token_.has_value(); }

private:
    std::function<void()> take_;
    std::function<void(const QVariant&)> release_;
    bool wanted_ = false;
    bool pending_ = false;
    std::optional<QVariant> token_;
};

}  // namespace tandrel
