#pragma once

#include <array>
#include <memory>

namespace qz {

class GPUDrawable;

// Where a render pass draws and what it starts from.
struct GPURenderPassDescriptor {
    std::shared_ptr<GPUDrawable> drawable;
    std::array<double, 4> clearColor{0, 0, 0, 1};
    double clearDepth = 1;
};

} // namespace qz
