/*
 * Runs or skips an operation on the calling thread; both end finished.
 */
#include "Platform/Dispatch/Operation.h"

namespace qz {

void Operation::start() {
    if (!cancelled_) {
        executing_ = true;
        main();
        executing_ = false;
    }
    finished_ = true;
}

} // namespace qz
