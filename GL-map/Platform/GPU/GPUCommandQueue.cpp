#include "Platform/GPU/GPUCommandQueue.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUCommandBuffer.h"
#include "Platform/GPU/GPUDevice.h"

#include <algorithm>

namespace qz {

namespace {
constexpr std::size_t STREAM_BUFFER_SIZE = 4 << 20;
constexpr std::size_t WIREFRAME_CACHE_LIMIT = 512;
} // namespace

GPUCommandQueue::GPUCommandQueue(std::shared_ptr<GPUDevice> device) : device_(std::move(device)) {}

GPUCommandQueue::~GPUCommandQueue() {
    std::vector<GLuint> buffers;
    if (streamBuffer_)
        buffers.push_back(streamBuffer_);
    for (const auto &[key, entry] : wireframeCache_)
        buffers.push_back(entry.buffer);
    if (!buffers.empty())
        device_->performOnGLThread(
            [buffers] { glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data()); });
}

std::shared_ptr<GPUCommandBuffer> GPUCommandQueue::commandBuffer() {
    if (device_->isGLThread()) {
        device_->performDeferredWork();
        processCompletedCommandBuffers(false);
    }
    return std::make_shared<GPUCommandBuffer>(shared_from_this());
}

void GPUCommandQueue::didCommit(std::shared_ptr<GPUCommandBuffer> commandBuffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    inFlight_.push_back(std::move(commandBuffer));
}

std::size_t GPUCommandQueue::commandBuffersInFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_.size();
}

void GPUCommandQueue::processCompletedCommandBuffers(bool waitForOldest) {
    bool wait = waitForOldest;
    for (;;) {
        std::shared_ptr<GPUCommandBuffer> oldest;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (inFlight_.empty())
                return;
            oldest = inFlight_.front();
        }
        if (!oldest->checkCompletion(wait))
            return;
        wait = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!inFlight_.empty() && inFlight_.front() == oldest)
                inFlight_.pop_front();
        }
        // Handlers run outside the lock: they may commit more work.
        oldest->complete();
    }
}

std::pair<unsigned, std::size_t> GPUCommandQueue::stream(const void *bytes, std::size_t length,
                                                         std::size_t alignment) {
    alignment = std::max<std::size_t>(alignment, 4);
    std::size_t offset = (streamOffset_ + alignment - 1) / alignment * alignment;
    const std::size_t needed = std::max(STREAM_BUFFER_SIZE, length);
    if (streamBuffer_ == 0 || offset + length > streamCapacity_ || needed > streamCapacity_) {
        if (streamBuffer_ == 0) {
            glGenBuffers(1, &streamBuffer_);
            device_->setObjectLabel(GL_BUFFER_KHR, streamBuffer_, "Streamed Bytes");
        }
        // Orphan the old store: draws already issued keep reading it.
        streamCapacity_ = needed;
        glBindBuffer(GL_COPY_WRITE_BUFFER, streamBuffer_);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(streamCapacity_), nullptr, GL_STREAM_DRAW);
        offset = 0;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, streamBuffer_);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length),
                    bytes);
    streamOffset_ = offset + length;
    QZ_GL_CHECK("stream bytes");
    return {streamBuffer_, offset};
}

std::pair<unsigned, std::size_t>
GPUCommandQueue::wireframeIndices(const WireframeKey &key, const std::vector<std::uint32_t> &triangles,
                                  bool isStrip) {
    ++wireframeClock_;
    if (auto found = wireframeCache_.find(key); found != wireframeCache_.end()) {
        found->second.lastUse = wireframeClock_;
        return {found->second.buffer, found->second.count};
    }
    std::vector<std::uint32_t> lines;
    auto addTriangle = [&lines](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        lines.insert(lines.end(), {a, b, b, c, c, a});
    };
    if (isStrip) {
        for (std::size_t i = 2; i < triangles.size(); ++i)
            addTriangle(triangles[i - 2], triangles[i - 1], triangles[i]);
    } else {
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
            addTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
    }
    if (wireframeCache_.size() >= WIREFRAME_CACHE_LIMIT) {
        auto stalest = std::min_element(
            wireframeCache_.begin(), wireframeCache_.end(),
            [](const auto &a, const auto &b) { return a.second.lastUse < b.second.lastUse; });
        glDeleteBuffers(1, &stalest->second.buffer);
        wireframeCache_.erase(stalest);
    }
    WireframeEntry entry;
    entry.count = lines.size();
    entry.lastUse = wireframeClock_;
    glGenBuffers(1, &entry.buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, entry.buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(lines.size(), 1) * 4),
                 lines.data(), GL_STATIC_DRAW);
    QZ_GL_CHECK("wireframe indices");
    wireframeCache_.emplace(key, entry);
    return {entry.buffer, entry.count};
}

} // namespace qz
