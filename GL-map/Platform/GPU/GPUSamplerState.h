/*
 * Keeps a sampler's settings and creates its GL object on first use, so construction itself makes
 * no GL call.
 */
#pragma once

#include "Platform/GPU/GLHandle.h"
#include "Platform/GPU/GPUTypes.h"

#include <memory>

namespace qz {

class GPUDevice;

class GPUSamplerState {
public:
    GPUSamplerState(std::weak_ptr<GPUDevice> device, const GPUSamplerDescriptor &descriptor);
    GPUSamplerState(const GPUSamplerState &) = delete;
    GPUSamplerState &operator=(const GPUSamplerState &) = delete;

    const GPUSamplerDescriptor &descriptor() const { return descriptor_; }
    // GL thread.
    unsigned glSampler();

private:
    // Weak, so this reference does not keep the device alive.
    std::weak_ptr<GPUDevice> device_;
    GPUSamplerDescriptor descriptor_;
    GLHandle glName_;
};

} // namespace qz
