#include "support/buildinfo.h"

namespace tandrel {

const char* buildTag() {
    return TANDREL_BUILD_TAG;
}

}  // namespace tandrel
