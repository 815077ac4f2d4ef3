#pragma once

#include "Platform/Dispatch/Operation.h"

#include <functional>

namespace qz {

// An operation made of one block. The block may take the operation itself, to see whether it
// was cancelled while it runs.
class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void()> block);
    explicit BlockOperation(std::function<void(const Operation &operation)> block);

    void main() override;

private:
    std::function<void(const Operation &operation)> block_;
};

} // namespace qz
