/*
 * Turns encoder calls into OpenGL ES calls for one render pass. Fixed-function state, textures and
 * samplers go through the state cache at once, while buffer setters mostly just fill slots that
 * prepareDraw resolves into GL bindings at each draw. Filled draws then go straight to GL;
 * triangle draws in line mode take a CPU route that lists their edges and, when culling, first
 * reads clip positions back from the GPU. Construction, draws and endEncoding all belong on the GL
 * thread, and nothing draws after endEncoding.
 */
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
#include "Support/Log.h"

#include <algorithm>
#include <cstring>

namespace qz {

namespace {

// The triangle case leaves the switch by break, so it shares the final return with any value
// outside the enumerators.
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

// With reversed depth a near value of 0 is stored as 1 and a far value of 1 as 0, so less has to
// become GL_GREATER. Equal, notEqual, never and always have no direction and fall through to the
// second switch unchanged.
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

// Copies indices to the CPU widened to 32 bits, so that drawWireframe handles one type. The count
// is cut to the whole indices that fit: with a length of 10, an offset of 4 and 16-bit indices, a
// request for 6 yields 3.
std::vector<std::uint32_t> readIndices(const GPUBuffer &buffer, std::size_t offset, std::size_t count,
                                       GPUIndexType type) {
    const std::size_t size = type == GPUIndexType::uint16 ? 2 : 4;
    // Testing the offset first keeps the unsigned subtraction from wrapping when it lies past the
    // end.
    const std::size_t available = offset < buffer.length() ? (buffer.length() - offset) / size : 0;
    count = std::min(count, available);
    std::vector<std::uint32_t> indices(count);
    const std::uint8_t *bytes = buffer.bytes() + offset;
    for (std::size_t i = 0; i < count; ++i) {
        if (type == GPUIndexType::uint16) {
            std::uint16_t value;
            // Copied bytewise because the caller's offset need not be aligned for the index type.
            std::memcpy(&value, bytes + i * 2, 2);
            indices[i] = value;
        } else {
            std::memcpy(&indices[i], bytes + i * 4, 4);
        }
    }
    return indices;
}

// A strip's triangles as a list, each in the winding GL gives it (every other one turned).
std::vector<std::uint32_t> stripAsList(const std::vector<std::uint32_t> &strip) {
    // The strip 0 1 2 3 becomes (0, 1, 2) and (2, 1, 3). Fewer than three vertices give an empty
    // list.
    std::vector<std::uint32_t> list;
    for (std::size_t i = 2; i < strip.size(); ++i) {
        if (i % 2 == 0)
            list.insert(list.end(), {strip[i - 2], strip[i - 1], strip[i]});
        else
            list.insert(list.end(), {strip[i - 1], strip[i - 2], strip[i]});
    }
    return list;
}

// Twice the signed window-space area of a triangle, up to a positive factor, from homogeneous clip
// positions (x, y, w): right also for corners behind the eye, which GL clips away.
float orientation(const float *a, const float *b, const float *c) {
    // This is the determinant of the three (x, y, w) rows; index 2, the depth, is skipped. Corners
    // (0, 0), (1, 0) and (0, 1) with w = 1 give +1, so counter-clockwise is positive.
    return a[0] * (b[1] * c[3] - c[1] * b[3]) - b[0] * (a[1] * c[3] - c[1] * a[3]) +
           c[0] * (a[1] * b[3] - b[1] * a[3]);
}

} // namespace

// The initializers read queue_ and not the parameter, which has been moved from. That relies on
// queue_ being declared before state_ and reversedDepth_ in the class.
GLRenderCommandEncoder::GLRenderCommandEncoder(std::shared_ptr<GPUCommandQueue> queue,
                                               const GPURenderPassDescriptor &descriptor)
    : queue_(std::move(queue)), state_(queue_->statistics()),
      reversedDepth_(queue_->device()->capabilities().hasReversedDepth) {
    const GPUDevice &device = *queue_->device();
    device.assertGLThread();
    // Vertex slots can be bound as uniform and as storage ranges at the same offset, so the larger
    // requirement is used for both: 64 and 16 give 64.
    bindingAlignment_ =
        static_cast<std::size_t>(std::max({device.capabilities().uniformBufferOffsetAlignment,
                                           device.capabilities().storageBufferOffsetAlignment, 4}));
    GPUDrawable &drawable = *descriptor.drawable;
    setClipControl(reversedDepth_);
    glBindFramebuffer(GL_FRAMEBUFFER, drawable.renderFramebuffer());
    glViewport(0, 0, drawable.width(), drawable.height());
    // A host may have left any state behind; start from the encoder's defaults.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    // The write masks also gate glClear, so they must be open before it, just as a scissor left
    // enabled would restrict it.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(
        static_cast<GLfloat>(descriptor.clearColor[0]), static_cast<GLfloat>(descriptor.clearColor[1]),
        static_cast<GLfloat>(descriptor.clearColor[2]), static_cast<GLfloat>(descriptor.clearColor[3]));
    // The clear value is mirrored like the comparisons: a far clear of 1 becomes 0 under reversed
    // depth.
    glClearDepthf(static_cast<GLfloat>(reversedDepth_ ? 1 - descriptor.clearDepth : descriptor.clearDepth));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The depth test stays on for the whole pass, since GL writes no depth without it; setDepth
    // only varies the function and the mask.
    glEnable(GL_DEPTH_TEST);
    // This has to follow the clear: reset turns depth writes off, and the depth buffer would then
    // keep its old contents.
    state_.reset();
    QZ_GL_CHECK("begin render pass");
}

// Ending here makes GL calls, so an encoder that was not ended explicitly must be destroyed on the
// GL thread.
GLRenderCommandEncoder::~GLRenderCommandEncoder() {
    if (!ended_)
        endEncoding();
}

// The winding is also kept in a member because drawWireframe culls on the CPU, where GL's
// front-face setting has no effect on lines.
void GLRenderCommandEncoder::setFrontFacingWinding(GPUWinding winding) {
    winding_ = winding;
    state_.setFrontFace(winding == GPUWinding::counterClockwise ? GL_CCW : GL_CW);
}

void GLRenderCommandEncoder::setCullMode(GPUCullMode mode) {
    cullMode_ = mode;
    // For none the face passed is GL_BACK, but the cache ignores the face while culling is
    // disabled.
    state_.setCulling(mode != GPUCullMode::none, mode == GPUCullMode::front ? GL_FRONT : GL_BACK);
}

// Nothing is sent: core OpenGL ES has no polygon mode, so drawsLines consults this value at each
// draw.
void GLRenderCommandEncoder::setTriangleFillMode(GPUTriangleFillMode mode) {
    fillMode_ = mode;
}

// A null state leaves the previous depth settings in force.
void GLRenderCommandEncoder::setDepthStencilState(const std::shared_ptr<GPUDepthStencilState> &state) {
    if (!state)
        return;
    state_.setDepth(glCompare(state->descriptor().depthCompareFunction, reversedDepth_),
                    state->descriptor().depthWriteEnabled);
}

// Buffer slots survive a pipeline change, because they are bound at draw time against whichever
// pipeline is current then.
void GLRenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<GPURenderPipelineState> &state) {
    if (!state || state == pipeline_)
        return;
    pipeline_ = state;
    state_.useProgram(state->glProgram());
    // Switching the vertex array makes the cache forget its vertex and element buffers, so the
    // next draw sends them again.
    state_.bindVertexArray(state->glVertexArray());
    state_.setBlending(state->blendingEnabled());
}

// Only records the buffer, so it may be called before the pipeline is set. A null buffer empties
// the slot, and bindSlot then skips it.
void GLRenderCommandEncoder::setVertexBuffer(const std::shared_ptr<GPUBuffer> &buffer, std::size_t offset,
                                             std::size_t index) {
    if (index >= BUFFER_SLOTS)
        return;
    BufferSlot &slot = vertexSlots_[index];
    slot.buffer = buffer;
    slot.offset = offset;
    // A zero length is what tells bindSlot to use the buffer instead of earlier inline bytes.
    slot.inlineLength = 0;
}

// A slot holding inline bytes has no buffer, so an offset change leaves it alone.
void GLRenderCommandEncoder::setVertexBufferOffset(std::size_t offset, std::size_t index) {
    if (index < BUFFER_SLOTS && vertexSlots_[index].buffer)
        vertexSlots_[index].offset = offset;
}

// Copies the bytes into the slot and streams them at once, so the caller may reuse its memory on
// return.
void GLRenderCommandEncoder::setVertexBytes(const void *bytes, std::size_t length, std::size_t index) {
    if (index >= BUFFER_SLOTS || !bytes || length == 0)
        return;
    // The limit is the size of the slot's array. As 4096 is a multiple of 16, the padded length
    // fits too.
    if (length > MAX_INLINE_BYTES)
        qzFatalError("setVertexBytes takes at most 4096 bytes; use a buffer");
    BufferSlot &slot = vertexSlots_[index];
    // std140 blocks round their size up to 16 bytes; the streamed range covers the padding.
    const std::size_t padded = (length + 15) / 16 * 16;
    // Bytes that match those in the slot need no new upload while the ring still holds their
    // allocation.
    GPUStreamRing &ring = queue_->streamRing();
    if (!slot.buffer && slot.inlineLength == padded && ring.isCurrent(slot.streamed) &&
        std::memcmp(slot.bytes.data(), bytes, length) == 0)
        return;
    slot.buffer.reset();
    slot.inlineLength = padded;
    std::memcpy(slot.bytes.data(), bytes, length);
    // Zeroes the padding so that the shader reads defined values: 20 bytes are padded to 32, with
    // bytes 20 to 31 cleared.
    std::memset(slot.bytes.data() + length, 0, padded - length);
    // Asking for the binding alignment here matters in bindSlot, whose path for unaligned offsets
    // dereferences slot.buffer, and inline slots have none.
    slot.streamed = ring.write(slot.bytes.data(), padded, bindingAlignment_);
    queue_->statistics().copiedBytes += padded;
}

void GLRenderCommandEncoder::setFragmentBuffer(const std::shared_ptr<GPUBuffer> &buffer, std::size_t offset,
                                               std::size_t index) {
    if (index >= BUFFER_SLOTS)
        return;
    BufferSlot &slot = fragmentSlots_[index];
    slot.buffer = buffer;
    slot.offset = offset;
    slot.inlineLength = 0;
}

void GLRenderCommandEncoder::setFragmentTexture(const std::shared_ptr<GPUTexture> &texture,
                                                std::size_t index) {
    // A null texture unbinds only the 2D target of the unit.
    if (!texture) {
        state_.bindTexture(index, GL_TEXTURE_2D, 0);
        return;
    }
    // Pending uploads bind the texture to the active unit: make that the unit it is going to.
    state_.activateTextureUnit(index);
    const GLuint name = texture->glTexture();
    state_.bindTexture(
        index, texture->textureType() == GPUTextureType::typeCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
        name);
}

void GLRenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<GPUSamplerState> &sampler,
                                                     std::size_t index) {
    // Sampler 0 makes the unit fall back to the texture's own sampling parameters.
    state_.bindSampler(index, sampler ? sampler->glSampler() : 0);
}

// Reduces a slot to a buffer name, offset and length, then chooses how to bind it. Vertex slot 0
// feeds attribute fetch when the pipeline has a vertex descriptor; otherwise the slot becomes a
// uniform range and, for low enough vertex indices, a storage range as well.
void GLRenderCommandEncoder::bindSlot(BufferSlot &slot, std::size_t binding, bool vertexStage,
                                      const DrawBase &base) {
    GLuint name = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
    if (slot.inlineLength > 0) {
        GPUStreamRing &ring = queue_->streamRing();
        // The ring may have reused the segment since setVertexBytes, so the bytes are streamed
        // again from the slot's own copy.
        if (!ring.isCurrent(slot.streamed)) {
            slot.streamed = ring.write(slot.bytes.data(), slot.inlineLength, bindingAlignment_);
            queue_->statistics().copiedBytes += slot.inlineLength;
        }
        name = slot.streamed.buffer;
        offset = slot.streamed.offset;
        length = slot.inlineLength;
    } else {
        // An offset at or past the end is skipped, which keeps the length below from wrapping or
        // being zero, a size GL rejects.
        if (!slot.buffer || slot.offset >= slot.buffer->length())
            return;
        name = slot.buffer->glBuffer();
        offset = slot.offset;
        length = slot.buffer->length() - slot.offset;
    }
    const auto &capabilities = queue_->device()->capabilities();
    if (vertexStage && binding == 0 && pipeline_ && pipeline_->vertexDescriptor()) {
        // Attribute fetch takes any offset; the first vertex moves it along.
        const std::size_t stride = pipeline_->vertexDescriptor()->stride;
        // The base vertex becomes a byte offset: offset 64, stride 32 and base vertex 3 give 160.
        // A negative base works through unsigned wraparound, so -2 gives 0, provided the result
        // does not fall below zero.
        state_.bindVertexBuffer(name, offset + static_cast<std::size_t>(base.baseVertex) * stride, stride);
        return;
    }
    if (offset % bindingAlignment_ != 0) {
        // Binding points need aligned offsets. Records drawn from an offset belong in the base
        // instance instead; this copy keeps other uses correct and is made once per buffer version.
        name = queue_->alignedCopy(*slot.buffer, slot.offset);
        offset = 0;
    }
    // Binding both kinds lets a shader declare either block type at this index. OpenGL ES allows a
    // driver to offer no vertex storage blocks at all, hence the limit.
    if (vertexStage && static_cast<int>(binding) < capabilities.maxVertexStorageBlocks)
        state_.bindBufferRange(GL_SHADER_STORAGE_BUFFER, binding, name, offset, length);
    // A uniform range is capped at the block limit: with a limit of 65536, a 1 MB buffer exposes
    // its first 65536 bytes here, while the storage range covers all of it.
    state_.bindBufferRange(
        GL_UNIFORM_BUFFER, binding, name, offset,
        std::min<std::size_t>(length, static_cast<std::size_t>(capabilities.maxUniformBlockSize)));
}

// The program is a parameter because captureClipPositions sets the base on a second program. A
// call is counted only when the pipeline reports true.
void GLRenderCommandEncoder::setDrawBase(unsigned program, const DrawBase &base) {
    if (pipeline_->setDrawBase(program, static_cast<int>(base.baseVertex),
                               static_cast<int>(base.baseInstance)))
        state_.countCall();
}

// Returns false without a pipeline or after endEncoding, and the draw is then silently dropped.
bool GLRenderCommandEncoder::prepareDraw(const DrawBase &base) {
    queue_->device()->assertGLThread();
    if (!pipeline_ || ended_)
        return false;
    // Every slot is resolved for each draw, since stream allocations can expire and the attribute
    // offset depends on the base vertex. The cache drops bindings that have not changed.
    for (std::size_t i = 0; i < BUFFER_SLOTS; ++i) {
        bindSlot(vertexSlots_[i], i, true, base);
        bindSlot(fragmentSlots_[i], FRAGMENT_BINDING_BASE + i, false, base);
    }
    setDrawBase(pipeline_->glProgram(), base);
    return true;
}

// Points and lines are unaffected by the fill mode and keep the direct path.
bool GLRenderCommandEncoder::drawsLines(GPUPrimitiveType type) const {
    return fillMode_ == GPUTriangleFillMode::lines &&
           (type == GPUPrimitiveType::triangle || type == GPUPrimitiveType::triangleStrip);
}

// Runs the vertex stage over vertices 0 to vertexCount - 1 and returns four floats for each,
// instance after instance: vertex v of instance k starts at float (k * vertexCount + v) * 4.
// Without a capture program the result is empty, and drawWireframe then culls nothing. Vertex
// buffers are already bound by prepareDraw.
std::vector<float> GLRenderCommandEncoder::captureClipPositions(std::size_t vertexCount,
                                                                std::size_t instanceCount,
                                                                const DrawBase &base) {
    const unsigned program = pipeline_->glPositionCaptureProgram();
    if (!program)
        return {};
    // For 100 vertices and 2 instances this is 100 * 2 * 4 * 4 = 3200 bytes.
    const std::size_t length = vertexCount * instanceCount * 4 * sizeof(float);
    const unsigned buffer = queue_->scratchBuffer(GPUCommandQueue::Scratch::clipPositions, length);
    glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer, 0, static_cast<GLsizeiptr>(length));
    // The program must be in place before feedback begins, because GL refuses to switch programs
    // while it is active.
    state_.useProgram(program);
    setDrawBase(program, base);
    state_.setRasterizerDiscard(true);
    // Points record each vertex exactly once and in order, whatever primitive is being drawn, so
    // an index can address its position directly.
    glBeginTransformFeedback(GL_POINTS);
    glDrawArraysInstanced(GL_POINTS, 0, static_cast<GLsizei>(vertexCount),
                          static_cast<GLsizei>(instanceCount));
    glEndTransformFeedback();
    state_.setRasterizerDiscard(false);
    // The line draws in drawWireframe do not select a program themselves and rely on this one
    // being restored.
    state_.useProgram(pipeline_->glProgram());
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    queue_->statistics().drawCalls += 1;

    std::vector<float> positions(length / sizeof(float));
    // The copy target is separate from the bindings the cache tracks. Mapping for reading waits
    // until the GPU has written the positions, so this stalls the pipeline.
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    if (const void *mapped =
            glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(length), GL_MAP_READ_BIT)) {
        std::memcpy(positions.data(), mapped, length);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
    }
    QZ_GL_CHECK("capture clip positions");
    return positions;
}

// Builds an edge list per instance, because culling can remove different triangles in each one,
// then uploads all lists together and draws them one by one. Expects prepareDraw to have succeeded
// for the same base.
void GLRenderCommandEncoder::drawWireframe(GPUPrimitiveType type, std::vector<std::uint32_t> vertices,
                                           std::size_t instanceCount, const DrawBase &base) {
    if (type == GPUPrimitiveType::triangleStrip)
        vertices = stripAsList(vertices);
    // Drops an incomplete last triangle: 7 vertices become 6.
    vertices.resize(vertices.size() / 3 * 3);
    if (vertices.empty())
        return;
    // The capture starts at vertex 0, so it must reach the highest index: vertices 5, 6 and 7 need
    // 8 positions.
    const std::size_t vertexCount = *std::max_element(vertices.begin(), vertices.end()) + std::size_t{1};
    std::vector<float> clip;
    // Without culling the costly readback is avoided.
    if (cullMode_ != GPUCullMode::none)
        clip = captureClipPositions(vertexCount, instanceCount, base);
    // Culling removes triangles whose window-space winding differs from the kept one's.
    const float keptSign =
        (cullMode_ == GPUCullMode::back) == (winding_ == GPUWinding::counterClockwise) ? 1 : -1;

    std::vector<std::uint32_t> lines;
    // Holds where each instance's indices begin, plus one closing entry. Two triangles kept in the
    // first instance and one in the second give 0, 12, 18.
    std::vector<std::size_t> firstLine(instanceCount + 1, 0);
    for (std::size_t instance = 0; instance < instanceCount; ++instance) {
        firstLine[instance] = lines.size();
        const float *positions = clip.empty() ? nullptr : clip.data() + instance * vertexCount * 4;
        for (std::size_t i = 0; i < vertices.size(); i += 3) {
            const std::uint32_t a = vertices[i], b = vertices[i + 1], c = vertices[i + 2];
            // Culling back faces with a counter-clockwise front keeps positive orientations, so
            // -0.5 is skipped. Triangles of zero area are skipped for either sign.
            if (positions &&
                orientation(positions + a * 4, positions + b * 4, positions + c * 4) * keptSign <= 0)
                continue;
            lines.insert(lines.end(), {a, b, b, c, c, a});
        }
    }
    firstLine[instanceCount] = lines.size();
    if (lines.empty())
        return;
    const unsigned buffer = queue_->scratchBuffer(GPUCommandQueue::Scratch::wireframeIndices,
                                                  lines.size() * sizeof(std::uint32_t));
    // Uploading through the copy target leaves the element array binding to the cache.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(lines.size() * sizeof(std::uint32_t)),
                    lines.data());
    state_.bindElementBuffer(buffer);
    // Each instance has lines of its own: one draw each, at its own base instance.
    for (std::size_t instance = 0; instance < instanceCount; ++instance) {
        const std::size_t count = firstLine[instance + 1] - firstLine[instance];
        if (count == 0)
            continue;
        // Each draw has a single instance, so its number has to travel in the base: base instance
        // 10 and instance 2 give 12.
        setDrawBase(pipeline_->glProgram(), DrawBase{base.baseVertex, base.baseInstance + instance});
        // The last argument is a byte offset into the element buffer: first index 12 becomes 48.
        glDrawElements(GL_LINES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void *>(firstLine[instance] * sizeof(std::uint32_t)));
        queue_->statistics().drawCalls += 1;
    }
    QZ_GL_CHECK("draw wireframe");
}

// The start vertex is handed to GL as the first vertex, so the base vertex stays 0 and the start
// is not applied twice.
void GLRenderCommandEncoder::drawPrimitives(GPUPrimitiveType type, std::size_t vertexStart,
                                            std::size_t vertexCount, std::size_t instanceCount,
                                            std::size_t baseInstance) {
    const DrawBase base{0, baseInstance};
    if (vertexCount == 0 || instanceCount == 0 || !prepareDraw(base))
        return;
    if (drawsLines(type)) {
        // Line mode needs explicit indices, so a start of 4 and a count of 3 become 4, 5, 6.
        std::vector<std::uint32_t> vertices(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i)
            vertices[i] = static_cast<std::uint32_t>(vertexStart + i);
        drawWireframe(type, std::move(vertices), instanceCount, base);
        return;
    }
    glDrawArraysInstanced(glPrimitive(type), static_cast<GLint>(vertexStart),
                          static_cast<GLsizei>(vertexCount), static_cast<GLsizei>(instanceCount));
    queue_->statistics().drawCalls += 1;
    QZ_GL_CHECK("draw");
}

// The base vertex takes effect through prepareDraw, as the GL call used here has no parameter for
// it.
void GLRenderCommandEncoder::drawIndexedPrimitives(GPUPrimitiveType type, std::size_t indexCount,
                                                   GPUIndexType indexType,
                                                   const std::shared_ptr<GPUBuffer> &indexBuffer,
                                                   std::size_t indexBufferOffset, std::size_t instanceCount,
                                                   std::ptrdiff_t baseVertex, std::size_t baseInstance) {
    const DrawBase base{baseVertex, baseInstance};
    if (!indexBuffer || indexCount == 0 || instanceCount == 0 || !prepareDraw(base))
        return;
    if (drawsLines(type)) {
        drawWireframe(type, readIndices(*indexBuffer, indexBufferOffset, indexCount, indexType),
                      instanceCount, base);
        return;
    }
    // The element buffer belongs to the vertex array that setRenderPipelineState bound, so it is
    // set with that array current.
    state_.bindElementBuffer(indexBuffer->glBuffer());
    glDrawElementsInstanced(glPrimitive(type), static_cast<GLsizei>(indexCount),
                            indexType == GPUIndexType::uint16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                            reinterpret_cast<const void *>(indexBufferOffset),
                            static_cast<GLsizei>(instanceCount));
    queue_->statistics().drawCalls += 1;
    QZ_GL_CHECK("draw indexed");
}

// Repeated calls do nothing, which lets the destructor call it safely after an explicit end.
void GLRenderCommandEncoder::endEncoding() {
    if (ended_)
        return;
    ended_ = true;
    // Undoes the constructor's clip control, which would otherwise distort the host's depth range.
    if (reversedDepth_)
        setClipControl(false);
    // Leave the host the state it expects: no program, no samplers overriding its textures.
    for (std::size_t unit = 0; unit < GLStateCache::TEXTURE_UNITS; ++unit)
        state_.bindSampler(unit, 0);
    // With no vertex array of ours bound, later element buffer bindings by the host cannot alter a
    // pipeline's array.
    state_.bindVertexArray(0);
    state_.useProgram(0);
    // Less with writes enabled is GL's initial depth function and mask.
    state_.setDepth(GL_LESS, true);
    state_.setBlending(false);
    state_.setCulling(false, GL_BACK);
    pipeline_.reset();
}

} // namespace qz
