/*
 * Copies small byte ranges one after another into a single GL buffer, moving to the next segment
 * when a range would not fit. write creates the buffer on first use, aligns the offset and calls
 * advance when the segment is full; the returned epoch lets isCurrent tell whether the segment has
 * been reused since.
 */
#include "Platform/GPU/GPUStreamRing.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUDevice.h"
#include "Support/Log.h"

#include <algorithm>
#include <cstring>

namespace qz {

GPUStreamRing::GPUStreamRing(std::shared_ptr<GPUDevice> device) : device_(std::move(device)) {}

void GPUStreamRing::advance() {
    // The fence is placed before leaving, so it follows the commands issued so far that read this
    // segment.
    segments_[segment_].fence =
        GLHandle(device_, GLObjectType::sync,
                 reinterpret_cast<std::uintptr_t>(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)));
    segment_ = (segment_ + 1) % SEGMENT_COUNT;
    offset_ = 0;
    Segment &next = segments_[segment_];
    if (next.fence) {
        isFenceSignalled(*device_, next.fence, true);
        next.fence.reset();
    }
    // A new epoch makes earlier allocations in this segment fail isCurrent.
    next.epoch = nextEpoch_++;
}

GPUStreamRing::Allocation GPUStreamRing::write(const void *bytes, std::size_t length, std::size_t alignment) {
    device_->assertGLThread();
    if (length > SEGMENT_SIZE)
        qzFatalError("streamed data is larger than a stream segment");
    if (!buffer_) {
        buffer_ = GLHandle::generate(device_, GLObjectType::buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_.name());
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(SEGMENT_COUNT * SEGMENT_SIZE), nullptr,
                     GL_STREAM_DRAW);
        device_->setObjectLabel(GL_BUFFER_KHR, buffer_.name(), "Streamed Bytes");
        // Epochs start at 1, as 0 marks an empty Allocation.
        segments_[0].epoch = nextEpoch_++;
    }
    alignment = std::max<std::size_t>(alignment, 4);
    // Rounds up: offset 10 with alignment 4 gives 13 / 4 * 4 = 12.
    offset_ = (offset_ + alignment - 1) / alignment * alignment;
    // A range never crosses segments, as each segment has its own fence; the unused tail is
    // skipped.
    if (offset_ + length > SEGMENT_SIZE)
        advance();
    const std::size_t offset = segment_ * SEGMENT_SIZE + offset_;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_.name());
    // The fences keep the GPU off this range, so the driver need not synchronise.
    void *target =
        glMapBufferRange(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length),
                         GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (target) {
        std::memcpy(target, bytes, length);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }
    QZ_GL_CHECK("stream bytes");
    offset_ += length;
    return Allocation{buffer_.name(), offset, segment_, segments_[segment_].epoch};
}

} // namespace qz
