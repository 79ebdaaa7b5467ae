#pragma once

namespace tandrel {

// "Internetversion" for the delivered build, "Debugversion" for a debug build.
const char* buildTag();
constexpr const char* kDebugBuildTag = "Debugversion";

}  // namespace tandrel
