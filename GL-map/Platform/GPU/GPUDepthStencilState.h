#pragma once

#include "Platform/GPU/GPUTypes.h"

namespace qz {

// Depth test settings; plain data, applied by the encoder.
class GPUDepthStencilState {
public:
    explicit GPUDepthStencilState(const GPUDepthStencilDescriptor &descriptor) : descriptor_(descriptor) {}
    const GPUDepthStencilDescriptor &descriptor() const { return descriptor_; }

private:
    GPUDepthStencilDescriptor descriptor_;
};

} // namespace qz
