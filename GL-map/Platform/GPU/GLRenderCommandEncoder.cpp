#include "Platform/GPU/GLRenderCommandEncoder.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUCommandQueue.h"
#include "Platform/GPU/GPUDepthStencilState.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPUDrawable.h"
#include "Platform/GPU/GPURenderPipelineState.h"
#include "Platform/GPU/GPUSamplerState.h"
#include "Platform/GPU/GPUTexture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qz {

namespace {

GLenum glPrimitive(GPUPrimitiveType type) {
    switch (type) {
    case GPUPrimitiveType::point:
        return GL_POINTS;
    case GPUPrimitiveType::line:
        return GL_LINES;
    case GPUPrimitiveType::lineStrip:
        return GL_LINE_STRIP;
    case GPUPrimitiveType::triangleStrip:
        return GL_TRIANGLE_STRIP;
    case GPUPrimitiveType::triangle:
        break;
    }
    return GL_TRIANGLES;
}

GLenum glCompare(GPUCompareFunction function, bool reversedDepth) {
    if (reversedDepth) {
        // Nearer is larger: mirror the ordering comparisons.
        switch (function) {
        case GPUCompareFunction::less:
            return GL_GREATER;
        case GPUCompareFunction::lessEqual:
            return GL_GEQUAL;
        case GPUCompareFunction::greater:
            return GL_LESS;
        case GPUCompareFunction::greaterEqual:
            return GL_LEQUAL;
        default:
            break;
        }
    }
    switch (function) {
    case GPUCompareFunction::never:
        return GL_NEVER;
    case GPUCompareFunction::less:
        return GL_LESS;
    case GPUCompareFunction::equal:
        return GL_EQUAL;
    case GPUCompareFunction::lessEqual:
        return GL_LEQUAL;
    case GPUCompareFunction::greater:
        return GL_GREATER;
    case GPUCompareFunction::notEqual:
        return GL_NOTEQUAL;
    case GPUCompareFunction::greaterEqual:
        return GL_GEQUAL;
    case GPUCompareFunction::always:
        break;
    }
    return GL_ALWAYS;
}

std::vector<std::uint32_t> readIndices(const GPUBuffer &buffer, std::size_t offset, std::size_t count,
                                       GPUIndexType type) {
    const std::size_t size = type == GPUIndexType::uint16 ? 2 : 4;
    const std::size_t available = offset < buffer.length() ? (buffer.length() - offset) / size : 0;
    count = std::min(count, available);
    std::vector<std::uint32_t> indices(count);
    const std::uint8_t *bytes = buffer.bytes() + offset;
    for (std::size_t i = 0; i < count; ++i) {
        if (type == GPUIndexType::uint16) {
            std::uint16_t value;
            std::memcpy(&value, bytes + i * 2, 2);
            indices[i] = value;
        } else {
            std::memcpy(&indices[i], bytes + i * 4, 4);
        }
    }
    return indices;
}

} // namespace

GLRenderCommandEncoder::GLRenderCommandEncoder(std::shared_ptr<GPUCommandQueue> queue,
                                               const GPURenderPassDescriptor &descriptor)
    : queue_(std::move(queue)), reversedDepth_(queue_->device()->capabilities().hasReversedDepth) {
    GPUDrawable &drawable = *descriptor.drawable;
    setClipControl(reversedDepth_);
    glBindFramebuffer(GL_FRAMEBUFFER, drawable.renderFramebuffer());
    glViewport(0, 0, drawable.width(), drawable.height());
    // A host may have left any state behind; start from the encoder's defaults.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(
        static_cast<GLfloat>(descriptor.clearColor[0]), static_cast<GLfloat>(descriptor.clearColor[1]),
        static_cast<GLfloat>(descriptor.clearColor[2]), static_cast<GLfloat>(descriptor.clearColor[3]));
    glClearDepthf(static_cast<GLfloat>(reversedDepth_ ? 1 - descriptor.clearDepth : descriptor.clearDepth));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    QZ_GL_CHECK("begin render pass");
}

GLRenderCommandEncoder::~GLRenderCommandEncoder() {
    if (!ended_)
        endEncoding();
}

void GLRenderCommandEncoder::setFrontFacingWinding(GPUWinding winding) {
    glFrontFace(winding == GPUWinding::counterClockwise ? GL_CCW : GL_CW);
}

void GLRenderCommandEncoder::setCullMode(GPUCullMode mode) {
    if (mode == GPUCullMode::none) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(mode == GPUCullMode::front ? GL_FRONT : GL_BACK);
}

void GLRenderCommandEncoder::setTriangleFillMode(GPUTriangleFillMode mode) {
    fillMode_ = mode;
}

void GLRenderCommandEncoder::setDepthStencilState(const std::shared_ptr<GPUDepthStencilState> &state) {
    if (!state)
        return;
    glDepthFunc(glCompare(state->descriptor().depthCompareFunction, reversedDepth_));
    glDepthMask(state->descriptor().depthWriteEnabled ? GL_TRUE : GL_FALSE);
}

void GLRenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<GPURenderPipelineState> &state) {
    if (!state || state == pipeline_)
        return;
    pipeline_ = state;
    glUseProgram(state->glProgram());
    glBindVertexArray(state->glVertexArray());
    if (state->blendingEnabled()) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    // A new vertex array has none of the attribute buffers of the previous pipeline.
    vertexSlots_[0].dirty = vertexSlots_[0].buffer != nullptr || vertexSlots_[0].isInline;
}

void GLRenderCommandEncoder::setVertexBuffer(const std::shared_ptr<GPUBuffer> &buffer, std::size_t offset,
                                             std::size_t index) {
    if (index >= BUFFER_SLOTS)
        return;
    vertexSlots_[index] = BufferSlot{buffer, offset, false, 0, 0, 0, true};
}

void GLRenderCommandEncoder::setVertexBufferOffset(std::size_t offset, std::size_t index) {
    if (index >= BUFFER_SLOTS || !vertexSlots_[index].buffer)
        return;
    vertexSlots_[index].offset = offset;
    vertexSlots_[index].dirty = true;
}

void GLRenderCommandEncoder::setVertexBytes(const void *bytes, std::size_t length, std::size_t index) {
    if (index >= BUFFER_SLOTS || !bytes || length == 0)
        return;
    const auto &capabilities = queue_->device()->capabilities();
    const std::size_t alignment = static_cast<std::size_t>(
        std::max(capabilities.uniformBufferOffsetAlignment, capabilities.storageBufferOffsetAlignment));
    // std140 blocks round their size up to 16 bytes; stream a padded copy so the range covers it.
    std::vector<std::uint8_t> padded((length + 15) / 16 * 16, 0);
    std::memcpy(padded.data(), bytes, length);
    auto [glBuffer, offset] = queue_->stream(padded.data(), padded.size(), alignment);
    vertexSlots_[index] = BufferSlot{nullptr, 0, true, glBuffer, offset, padded.size(), true};
}

void GLRenderCommandEncoder::setFragmentBuffer(const std::shared_ptr<GPUBuffer> &buffer, std::size_t offset,
                                               std::size_t index) {
    if (index >= BUFFER_SLOTS)
        return;
    fragmentSlots_[index] = BufferSlot{buffer, offset, false, 0, 0, 0, true};
}

void GLRenderCommandEncoder::setFragmentTexture(const std::shared_ptr<GPUTexture> &texture,
                                                std::size_t index) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(index));
    if (!texture) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    const GLuint name = texture->glTexture();
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(index));
    glBindTexture(texture->textureType() == GPUTextureType::typeCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                  name);
}

void GLRenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<GPUSamplerState> &sampler,
                                                     std::size_t index) {
    glBindSampler(static_cast<GLuint>(index), sampler ? sampler->glSampler() : 0);
}

void GLRenderCommandEncoder::bindSlot(BufferSlot &slot, std::size_t binding, bool vertexStage) {
    slot.dirty = false;
    const auto &capabilities = queue_->device()->capabilities();
    GLuint name = slot.inlineBuffer;
    std::size_t offset = slot.inlineOffset;
    std::size_t length = slot.inlineLength;
    if (!slot.isInline) {
        if (!slot.buffer || slot.offset >= slot.buffer->length())
            return;
        name = slot.buffer->glBuffer();
        offset = slot.offset;
        length = slot.buffer->length() - slot.offset;
        const std::size_t alignment = static_cast<std::size_t>(
            std::max(capabilities.uniformBufferOffsetAlignment, capabilities.storageBufferOffsetAlignment));
        if (offset % alignment != 0) {
            // Binding points need aligned offsets: stream the tail of the buffer instead.
            std::tie(name, offset) = queue_->stream(slot.buffer->bytes() + slot.offset, length, alignment);
        }
    }
    if (vertexStage && binding == 0 && pipeline_ && pipeline_->vertexDescriptor()) {
        glBindVertexBuffer(0, name, static_cast<GLintptr>(offset),
                           static_cast<GLsizei>(pipeline_->vertexDescriptor()->stride));
        return;
    }
    const auto size = static_cast<GLsizeiptr>(length);
    if (vertexStage && static_cast<int>(binding) < capabilities.maxVertexStorageBlocks)
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(binding), name,
                          static_cast<GLintptr>(offset), size);
    glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), name, static_cast<GLintptr>(offset),
                      std::min<GLsizeiptr>(size, capabilities.maxUniformBlockSize));
}

bool GLRenderCommandEncoder::prepareDraw() {
    if (!pipeline_ || ended_)
        return false;
    for (std::size_t i = 0; i < BUFFER_SLOTS; ++i) {
        if (vertexSlots_[i].dirty)
            bindSlot(vertexSlots_[i], i, true);
        if (fragmentSlots_[i].dirty)
            bindSlot(fragmentSlots_[i], FRAGMENT_BINDING_BASE + i, false);
    }
    return true;
}

bool GLRenderCommandEncoder::drawsLines(GPUPrimitiveType type) const {
    return fillMode_ == GPUTriangleFillMode::lines &&
           (type == GPUPrimitiveType::triangle || type == GPUPrimitiveType::triangleStrip);
}

void GLRenderCommandEncoder::drawPrimitives(GPUPrimitiveType type, std::size_t vertexStart,
                                            std::size_t vertexCount, std::size_t instanceCount) {
    if (vertexCount == 0 || instanceCount == 0 || !prepareDraw())
        return;
    if (drawsLines(type)) {
        std::vector<std::uint32_t> indices(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i)
            indices[i] = static_cast<std::uint32_t>(vertexStart + i);
        const GPUCommandQueue::WireframeKey key{nullptr,     0, vertexStart,
                                                vertexCount, 0, static_cast<int>(type)};
        auto [buffer, count] =
            queue_->wireframeIndices(key, indices, type == GPUPrimitiveType::triangleStrip);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        glDrawElementsInstanced(GL_LINES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(instanceCount));
    } else {
        glDrawArraysInstanced(glPrimitive(type), static_cast<GLint>(vertexStart),
                              static_cast<GLsizei>(vertexCount), static_cast<GLsizei>(instanceCount));
    }
    QZ_GL_CHECK("draw");
}

void GLRenderCommandEncoder::drawIndexedPrimitives(GPUPrimitiveType type, std::size_t indexCount,
                                                   GPUIndexType indexType,
                                                   const std::shared_ptr<GPUBuffer> &indexBuffer,
                                                   std::size_t indexBufferOffset, std::size_t instanceCount) {
    if (!indexBuffer || indexCount == 0 || instanceCount == 0 || !prepareDraw())
        return;
    if (drawsLines(type)) {
        const GPUCommandQueue::WireframeKey key{indexBuffer.get(),           indexBuffer->version(),
                                                indexBufferOffset,           indexCount,
                                                static_cast<int>(indexType), static_cast<int>(type)};
        auto [buffer, count] =
            queue_->wireframeIndices(key, readIndices(*indexBuffer, indexBufferOffset, indexCount, indexType),
                                     type == GPUPrimitiveType::triangleStrip);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        glDrawElementsInstanced(GL_LINES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(instanceCount));
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->glBuffer());
        glDrawElementsInstanced(glPrimitive(type), static_cast<GLsizei>(indexCount),
                                indexType == GPUIndexType::uint16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                reinterpret_cast<const void *>(indexBufferOffset),
                                static_cast<GLsizei>(instanceCount));
    }
    QZ_GL_CHECK("draw indexed");
}

void GLRenderCommandEncoder::endEncoding() {
    if (ended_)
        return;
    ended_ = true;
    if (reversedDepth_)
        setClipControl(false);
    glBindVertexArray(0);
    glUseProgram(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    pipeline_.reset();
}

} // namespace qz
