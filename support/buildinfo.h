#pragma once

namespace tandrel {

// "Internetversion" for the delivered build, "Debugversion" for a debug build.
const char* buildTag();
constexpr const char* kDebugBuildTag = "Debugversion";

constexpr const char* kProductName = "Tandrel";
constexpr const char* kProductComment =
    "Programm zur Synchronisierung von Dateien in unterschiedlichen Verzeichnissen.";
// Product version, version and build: "1.1.1.4".
const char* programVersion();

}  // namespace tandrel
