#include "support/buildinfo.h"

namespace tandrel {

const char* buildTag() {
    return TANDREL_BUILD_TAG;
}

const char* programVersion() {
    return "1.1.1.4";
}

}  // namespace tandrel
