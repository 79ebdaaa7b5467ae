#pragma once

#include "headless/console.h"
#include "headless/runreport.h"

namespace tandrel {

// The runs as JSON lines on the output stream, one object a line, for scripts:
//   {"type":"action","run":1,"result":"done","direction":"Herkunft -> Ziel",
//    "action":"kopieren","path":"/a.txt","reason":"neu in Herkunft"}
// for each action ("planned" in a dry run, "done", "failed" or "open");
//   {"type":"run","run":1,"source":"/a","target":"/b","result":"completed",
//    "dry_run":false,"counts":{...}}
// at each run's end ("completed", "failed" or "aborted"); and last
//   {"type":"end","status":0,"runs":1,"dry_run":false,"counts":{...}}
// with every run's counts added up and the exit status. The counts are those of the end
// line: kopiert, geloescht, entschieden, offen, fehler, verweigert. Strings are UTF-8; a byte
// that is no valid UTF-8 becomes U+FFFD, and a path holding one also has "path_hex", its
// exact bytes.
class JsonReport : public RunReport {
public:
    JsonReport(Console& console, bool dryRun);

    void started(int32_t, const Folders&) override {}
    void planned(int32_t run, const PlannedAction& action) override;
    void acted(int32_t run, ActionResult result, const PlannedAction& action) override;
    void ended(int32_t run, const Folders& folders, bool aborted, const RunCounts& counts) override;
    void finished(int status, int runs, const RunCounts& total) override;

private:
    void action(int32_t run, const char* result, const PlannedAction& action);

    Console& console_;
    const bool dryRun_;
};

}  // namespace tandrel
