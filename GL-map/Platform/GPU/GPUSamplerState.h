#pragma once

#include "Platform/GPU/GPUTypes.h"

#include <memory>

namespace qz {

class GPUDevice;

class GPUSamplerState {
public:
    GPUSamplerState(std::weak_ptr<GPUDevice> device, const GPUSamplerDescriptor &descriptor);
    ~GPUSamplerState();
    GPUSamplerState(const GPUSamplerState &) = delete;
    GPUSamplerState &operator=(const GPUSamplerState &) = delete;

    const GPUSamplerDescriptor &descriptor() const { return descriptor_; }
    // GL thread.
    unsigned glSampler();

private:
    std::weak_ptr<GPUDevice> device_;
    GPUSamplerDescriptor descriptor_;
    unsigned glName_ = 0;
};

} // namespace qz
