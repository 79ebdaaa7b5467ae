/*
 * Stands in for message boxes where nobody can click: each message goes to the error stream, and
 * each question gets a reply fixed when the object was made. Questions add a "-> " line with that
 * reply, so the output shows what was decided. All output passes through print, and the console
 * must outlive this object.
 */
#include "headless/consoledialogs.h"

namespace tandrel {
namespace {

// Without a default case a compiler can warn about an answer added later; Closed leaves the switch
// for the last return.
const char* nameOf(DoubleChangeAnswer answer) {
    switch (answer) {
        case DoubleChangeAnswer::Ja:
            return "Ja";
        case DoubleChangeAnswer::Nein:
            return "Nein";
        case DoubleChangeAnswer::Ignorieren:
            return "Ignorieren";
        case DoubleChangeAnswer::Alles:
            return "Alles";
        case DoubleChangeAnswer::Closed:
            break;
    }
    return "geschlossen";
}

}  // namespace

ConsoleDialogs::ConsoleDialogs(Console& console, std::optional<DoubleChangeAnswer> answer,
                               bool goAhead)
    : console_(console), answer_(answer), goAhead_(goAhead) {}

// A message's line breaks are carriage returns; on a console each becomes an indented line.
void ConsoleDialogs::print(const std::string& title, const std::string& text) {
    // Built whole and written in one call, so that lines from other threads cannot land inside a
    // message. "a\rb" becomes "a", then "b" indented by four spaces.
    std::string shown;
    for (char c : text) shown += c == '\r' ? std::string("\n    ") : std::string(1, c);
    console_.toErr(title + ": " + shown + '\n');
}

void ConsoleDialogs::showError(const std::string& title, const std::string& text) {
    print(title, text);
}

void ConsoleDialogs::showWarning(const std::string& title, const std::string& text) {
    print(title, text);
}

LogFailureAnswer ConsoleDialogs::askLogFailure(const std::string& title, const std::string& text) {
    print(title, text + "\r-> Ignorieren");
    return LogFailureAnswer::Ignore;
}

DoubleChangeAnswer ConsoleDialogs::askDoubleChange(const std::string& title,
                                                   const std::string& text) {
    const DoubleChangeAnswer answer = answer_.value_or(DoubleChangeAnswer::Closed);
    print(title, text + "\r-> " + nameOf(answer));
    return answer;
}

bool ConsoleDialogs::askGoAhead(const std::string& title, const std::string& text) {
    // Names the option beside the reply, so that a reader of the output sees what decided it.
    print(title, text + (goAhead_ ? "\r-> Ja (--allow-mass-delete)"
                                  : "\r-> Nein (ohne --allow-mass-delete)"));
    return goAhead_;
}

}  // namespace tandrel
