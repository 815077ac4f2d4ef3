#pragma once

#include "Platform/GPU/GLHandle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qz {

class GPUDevice;

// Small per-draw data streamed through one GL buffer used as a ring of segments. Leaving a segment
// fences it; a segment is written again only once the GPU has passed its fence, so the CPU waits
// only when it runs a whole ring ahead of the GPU. Reusing a segment invalidates what was streamed
// into it before: holders check isCurrent() before each draw and stream their bytes again.
class GPUStreamRing {
public:
    static constexpr std::size_t SEGMENT_COUNT = 4;
    static constexpr std::size_t SEGMENT_SIZE = 1 << 20;

    struct Allocation {
        unsigned buffer = 0;
        std::size_t offset = 0;
        std::size_t segment = 0;
        std::uint64_t epoch = 0;
    };

    explicit GPUStreamRing(std::shared_ptr<GPUDevice> device);

    // GL thread: copies `length` bytes (at most SEGMENT_SIZE) to an offset aligned to `alignment`.
    Allocation write(const void *bytes, std::size_t length, std::size_t alignment);
    bool isCurrent(const Allocation &allocation) const {
        return allocation.epoch != 0 && segments_[allocation.segment].epoch == allocation.epoch;
    }

private:
    struct Segment {
        GLHandle fence;
        std::uint64_t epoch = 0;
    };

    void advance();

    std::shared_ptr<GPUDevice> device_;
    GLHandle buffer_;
    std::array<Segment, SEGMENT_COUNT> segments_;
    std::size_t segment_ = 0;
    std::size_t offset_ = 0;
    std::uint64_t nextEpoch_ = 1;
};

} // namespace qz
