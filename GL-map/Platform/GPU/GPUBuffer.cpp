#include "Platform/GPU/GPUBuffer.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUDevice.h"

#include <algorithm>
#include <cstring>

namespace qz {

GPUBuffer::GPUBuffer(std::weak_ptr<GPUDevice> device, std::size_t length, const void *bytes,
                     std::string label)
    : device_(std::move(device)), storage_(length), label_(std::move(label)) {
    if (bytes && length > 0)
        std::memcpy(storage_.data(), bytes, length);
}

GPUBuffer::~GPUBuffer() {
    if (glName_ == 0)
        return;
    if (auto device = device_.lock()) {
        const GLuint name = glName_;
        device->performOnGLThread([name] { glDeleteBuffers(1, &name); });
    }
}

void *GPUBuffer::contents() {
    version_.fetch_add(1, std::memory_order_acq_rel);
    return storage_.data();
}

void GPUBuffer::setLabel(std::string label) {
    label_ = std::move(label);
    labelApplied_ = false;
}

unsigned GPUBuffer::glBuffer() {
    const std::uint64_t version = version_.load(std::memory_order_acquire);
    if (glName_ == 0) {
        glGenBuffers(1, &glName_);
        glBindBuffer(GL_COPY_WRITE_BUFFER, glName_);
        // GL refuses empty stores; a zero-length buffer still gets a name to bind.
        glBufferData(GL_COPY_WRITE_BUFFER,
                     static_cast<GLsizeiptr>(std::max<std::size_t>(storage_.size(), 16)), nullptr,
                     GL_DYNAMIC_DRAW);
        if (!storage_.empty())
            glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(storage_.size()),
                            storage_.data());
        uploadedVersion_ = version;
        QZ_GL_CHECK("create buffer");
    } else if (uploadedVersion_ != version) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, glName_);
        glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(storage_.size()), storage_.data());
        uploadedVersion_ = version;
        QZ_GL_CHECK("upload buffer");
    }
    if (!labelApplied_) {
        labelApplied_ = true;
        if (auto device = device_.lock(); device && !label_.empty())
            device->setObjectLabel(GL_BUFFER_KHR, glName_, label_);
    }
    return glName_;
}

} // namespace qz
