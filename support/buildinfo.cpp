/*
 * Returns the build tag and program version that macros supply at compile time.
 */
#include "support/buildinfo.h"

namespace tandrel {

const char* buildTag() {
    return TANDREL_BUILD_TAG;
}

const char* programVersion() {
    return TANDREL_PROGRAM_VERSION;
}

}  // namespace tandrel
