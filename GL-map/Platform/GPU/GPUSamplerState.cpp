/*
 * Translates a sampler descriptor into a GL sampler object. Nothing is created until glSampler is
 * first called; later calls return the same name.
 */
#include "Platform/GPU/GPUSamplerState.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUDevice.h"

namespace qz {

namespace {

GLint glAddressMode(GPUSamplerAddressMode mode) {
    switch (mode) {
    case GPUSamplerAddressMode::repeat:
        return GL_REPEAT;
    case GPUSamplerAddressMode::mirrorRepeat:
        return GL_MIRRORED_REPEAT;
    case GPUSamplerAddressMode::clampToEdge:
        break;
    }
    return GL_CLAMP_TO_EDGE;
}

// Without mip filtering only the base level is sampled; with it, the two nearest levels are
// blended, and minFilter decides how texels within each level are read.
GLint glMinFilter(const GPUSamplerDescriptor &d) {
    const bool linear = d.minFilter == GPUSamplerFilter::linear;
    if (!d.mipFilterLinear)
        return linear ? GL_LINEAR : GL_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

} // namespace

GPUSamplerState::GPUSamplerState(std::weak_ptr<GPUDevice> device, const GPUSamplerDescriptor &descriptor)
    : device_(std::move(device)), descriptor_(descriptor) {}

unsigned GPUSamplerState::glSampler() {
    if (glName_)
        return glName_.name();
    // Once the device is gone, a sampler not yet created stays 0.
    auto device = device_.lock();
    if (!device)
        return 0;
    glName_ = GLHandle::generate(device, GLObjectType::sampler);
    const GLuint sampler = glName_.name();
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, glAddressMode(descriptor_.sAddressMode));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, glAddressMode(descriptor_.tAddressMode));
    // The descriptor's t mode also serves the third axis.
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, glAddressMode(descriptor_.tAddressMode));
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, glMinFilter(descriptor_));
    // Magnification never uses mip levels, so mipFilterLinear has no part here.
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        descriptor_.magFilter == GPUSamplerFilter::linear ? GL_LINEAR : GL_NEAREST);
    QZ_GL_CHECK("create sampler");
    device->setObjectLabel(GL_SAMPLER_KHR, sampler, descriptor_.label);
    return sampler;
}

} // namespace qz
