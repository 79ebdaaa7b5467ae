/*
 * Stands in for the user at the dialogs: each call puts its kind, title and text on a list, and a
 * question then takes the front answer of its deque, or a passive default when that is empty. One
 * mutex guards the list and the taking of answers, so boxes may come from another thread than the
 * one that calls shown(). Recording comes first, so a question is on the list while its callback
 * runs.
 */
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/dialogs.h"

namespace tandrel::test {

// Records every box and answers the questions from scripts.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        std::string kind;  // "error", "warning", "logfailure", "doublechange", "goahead"
        std::string title;
        std::string text;
    };

    void showError(const std::string& title, const std::string& text) override {
        record({"error", title, text});
    }
    void showWarning(const std::string& title, const std::string& text) override {
        record({"warning", title, text});
    }
    LogFailureAnswer askLogFailure(const std::string& title, const std::string& text) override {
        record({"logfailure", title, text});
        // The callback runs with no lock held, so it may call shown() or push an answer that this
        // same question then takes.
        if (onLogFailure) onLogFailure();
        std::lock_guard lock(mutex_);
        if (logAnswers.empty()) return LogFailureAnswer::Ignore;
        const LogFailureAnswer answer = logAnswers.front();
        logAnswers.pop_front();
        return answer;
    }

    DoubleChangeAnswer askDoubleChange(const std::string& title, const std::string& text) override {
        record({"doublechange", title, text});
        if (onDoubleChange) onDoubleChange();
        std::lock_guard lock(mutex_);
        if (doubleChangeAnswers.empty()) return DoubleChangeAnswer::Closed;
        const DoubleChangeAnswer answer = doubleChangeAnswers.front();
        doubleChangeAnswers.pop_front();
        return answer;
    }

    bool askGoAhead(const std::string& title, const std::string& text) override {
        record({"goahead", title, text});
        // record has let go of the mutex by now; one thread can't lock a std::mutex twice, so the
        // two steps stay apart.
        std::lock_guard lock(mutex_);
        if (goAheadAnswers.empty()) return false;
        const bool answer = goAheadAnswers.front();
        goAheadAnswers.pop_front();
        return answer;
    }

    bool chooseJobFile(std::string& path) override {
        record({"open", "", ""});
        std::lock_guard lock(mutex_);
        // On false path keeps its old value.
        if (chosenFiles.empty()) return false;
        path = chosenFiles.front();
        chosenFiles.pop_front();
        return true;
    }

    std::vector<Shown> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

    // Ignore when run out.
    std::deque<LogFailureAnswer> logAnswers;
    std::deque<DoubleChangeAnswer> doubleChangeAnswers;  // Closed when run out
    std::deque<std::string> chosenFiles;                 // cancelled when run out
    std::deque<bool> goAheadAnswers;                     // "Nein" when run out
    std::function<void()> onLogFailure;
    std::function<void()> onDoubleChange;  // while the question is open

private:
    void record(Shown s) {
        std::lock_guard lock(mutex_);
        shown_.push_back(std::move(s));
    }

    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
};

}  // namespace tandrel::test
