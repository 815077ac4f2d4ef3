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

GLint glMinFilter(const GPUSamplerDescriptor &d) {
    const bool linear = d.minFilter == GPUSamplerFilter::linear;
    if (!d.mipFilterLinear)
        return linear ? GL_LINEAR : GL_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

} // namespace

GPUSamplerState::GPUSamplerState(std::weak_ptr<GPUDevice> device, const GPUSamplerDescriptor &descriptor)
    : device_(std::move(device)), descriptor_(descriptor) {}

GPUSamplerState::~GPUSamplerState() {
    if (glName_ == 0)
        return;
    if (auto device = device_.lock()) {
        const GLuint name = glName_;
        device->performOnGLThread([name] { glDeleteSamplers(1, &name); });
    }
}

unsigned GPUSamplerState::glSampler() {
    if (glName_ != 0)
        return glName_;
    glGenSamplers(1, &glName_);
    glSamplerParameteri(glName_, GL_TEXTURE_WRAP_S, glAddressMode(descriptor_.sAddressMode));
    glSamplerParameteri(glName_, GL_TEXTURE_WRAP_T, glAddressMode(descriptor_.tAddressMode));
    glSamplerParameteri(glName_, GL_TEXTURE_WRAP_R, glAddressMode(descriptor_.tAddressMode));
    glSamplerParameteri(glName_, GL_TEXTURE_MIN_FILTER, glMinFilter(descriptor_));
    glSamplerParameteri(glName_, GL_TEXTURE_MAG_FILTER,
                        descriptor_.magFilter == GPUSamplerFilter::linear ? GL_LINEAR : GL_NEAREST);
    QZ_GL_CHECK("create sampler");
    if (auto device = device_.lock(); device && !descriptor_.label.empty())
        device->setObjectLabel(GL_SAMPLER_KHR, glName_, descriptor_.label);
    return glName_;
}

} // namespace qz
