/*
 * Keeps a CPU copy of a buffer's bytes and lazily brings a GL buffer object up to date from it.
 * Writers change the copy and mark a byte range, which widens one pending range and then raises
 * the version. glBuffer() compares versions and, when they differ, takes the pending range and
 * uploads just those bytes.
 */
#include "Platform/GPU/GPUBuffer.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qz {

namespace {
std::atomic<std::uint64_t> nextBufferIdentifier{1};
} // namespace

// The whole length starts out pending, so the first glBuffer() fills the new GL store even when no
// bytes were given and the copy is all zeros.
GPUBuffer::GPUBuffer(std::weak_ptr<GPUDevice> device, std::size_t length, const void *bytes,
                     std::string label)
    : device_(std::move(device)), storage_(length), label_(std::move(label)),
      identifier_(nextBufferIdentifier.fetch_add(1, std::memory_order_relaxed)), dirtyEnd_(length) {
    if (bytes && length > 0)
        std::memcpy(storage_.data(), bytes, length);
}

void *GPUBuffer::contents() {
    didModifyRange(0, storage_.size());
    return storage_.data();
}

void GPUBuffer::didModifyRange(std::size_t offset, std::size_t length) {
    // Clamping the offset first keeps the subtraction from wrapping. With 100 bytes stored, offset
    // 90 and length 20 become the range 90 to 100; an offset of 150 leaves nothing to mark.
    offset = std::min(offset, storage_.size());
    length = std::min(length, storage_.size() - offset);
    if (length == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(dirtyMutex_);
        if (dirtyBegin_ == dirtyEnd_) {
            dirtyBegin_ = offset;
            dirtyEnd_ = offset + length;
        } else {
            dirtyBegin_ = std::min(dirtyBegin_, offset);
            dirtyEnd_ = std::max(dirtyEnd_, offset + length);
        }
    }
    version_.fetch_add(1, std::memory_order_acq_rel);
}

void GPUBuffer::setLabel(std::string label) {
    label_ = std::move(label);
    // Makes glBuffer() miss its early return, so the new label reaches GL even if no bytes
    // changed.
    labelApplied_ = false;
}

unsigned GPUBuffer::glBuffer() {
    auto device = device_.lock();
    if (!device)
        return 0;
    device->assertGLThread();
    // Read before the pending range is taken: a write landing in between raises the version again,
    // so the next call looks once more instead of missing it.
    const std::uint64_t version = version_.load(std::memory_order_acquire);
    if (glName_ && uploadedVersion_ == version && labelApplied_)
        return glName_.name();
    uploadedVersion_ = version;
    if (!glName_) {
        glName_ = GLHandle::generate(device, GLObjectType::buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, glName_.name());
        // GL refuses empty stores; a zero-length buffer still gets a name to bind.
        glBufferData(GL_COPY_WRITE_BUFFER,
                     static_cast<GLsizeiptr>(std::max<std::size_t>(storage_.size(), 16)), nullptr,
                     GL_DYNAMIC_DRAW);
        QZ_GL_CHECK("create buffer");
    }
    std::size_t begin, end;
    {
        std::lock_guard<std::mutex> lock(dirtyMutex_);
        begin = std::exchange(dirtyBegin_, 0);
        end = std::exchange(dirtyEnd_, 0);
    }
    if (begin < end) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, glName_.name());
        glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(begin),
                        static_cast<GLsizeiptr>(end - begin), storage_.data() + begin);
        QZ_GL_CHECK("upload buffer");
    }
    if (!labelApplied_) {
        labelApplied_ = true;
        device->setObjectLabel(GL_BUFFER_KHR, glName_.name(), label_);
    }
    return glName_.name();
}

} // namespace qz
