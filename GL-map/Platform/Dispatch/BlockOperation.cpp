#include "Platform/Dispatch/BlockOperation.h"

namespace qz {

BlockOperation::BlockOperation(std::function<void()> block)
    : block_([block = std::move(block)](const Operation &) { block(); }) {}

BlockOperation::BlockOperation(std::function<void(const Operation &operation)> block)
    : block_(std::move(block)) {}

void BlockOperation::main() {
    if (block_)
        block_(*this);
    // Captures are released as soon as the work is done, not when the last owner lets go.
    block_ = nullptr;
}

} // namespace qz
