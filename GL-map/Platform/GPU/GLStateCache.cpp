/*
 * Filters GL state changes by comparing each request with a record of what was last sent. A setter
 * that finds a difference updates the record, calls GL and raises the shared call counter. The
 * encoder must call reset before relying on it, and GL calls made elsewhere on the same state
 * leave the record out of date until the next reset.
 */
#include "Platform/GPU/GLStateCache.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUCommandQueue.h"

namespace qz {

// The counter lives in the statistics object passed to the constructor, which must outlive the
// cache.
std::uint64_t &GLStateCache::calls() {
    return statistics_.stateCalls;
}

// Forgets every record first, so that the setters at the end cannot be dropped as repeats and
// really reach the driver. Programs, textures and buffers stay unknown until their first use.
void GLStateCache::reset() {
    program_ = vertexArray_ = depthFunction_ = cullFace_ = frontFace_ = activeUnit_ = elementBuffer_ =
        UNKNOWN;
    blending_ = depthWrite_ = culling_ = rasterizerDiscard_ = -1;
    textures_.fill(TextureBinding{});
    // Zero is a real value meaning no sampler, so it cannot stand for unknown: the first
    // bindSampler with 0 must still be sent.
    samplers_.fill(UNKNOWN);
    uniformRanges_.fill(Range{});
    storageRanges_.fill(Range{});
    vertexBuffer_ = Range{};
    setBlending(false);
    setDepth(GL_ALWAYS, false);
    setCulling(false, GL_BACK);
    setFrontFace(GL_CCW);
    setRasterizerDiscard(false);
}

void GLStateCache::useProgram(unsigned program) {
    if (program_ == program)
        return;
    program_ = program;
    glUseProgram(program);
    ++calls();
}

void GLStateCache::bindVertexArray(unsigned vertexArray) {
    if (vertexArray_ == vertexArray)
        return;
    vertexArray_ = vertexArray;
    // These bindings belonged to the previous vertex array. If they were kept, binding the same
    // buffer again would be skipped although the new array may hold another.
    elementBuffer_ = UNKNOWN;
    vertexBuffer_ = Range{};
    glBindVertexArray(vertexArray);
    ++calls();
}

void GLStateCache::setBlending(bool enabled) {
    if (blending_ == static_cast<int>(enabled))
        return;
    // Only the first call after a reset finds -1, so it counts three calls and later changes count
    // one.
    if (blending_ == -1) {
        // One blend function serves every blending pipeline; set it with the first change.
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        calls() += 2;
    }
    blending_ = enabled;
    enabled ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    ++calls();
}

// Function and mask are compared separately: going from less with writes to less without them
// costs one call.
void GLStateCache::setDepth(unsigned compareFunction, bool writeEnabled) {
    if (depthFunction_ != compareFunction) {
        depthFunction_ = compareFunction;
        glDepthFunc(compareFunction);
        ++calls();
    }
    if (depthWrite_ != static_cast<int>(writeEnabled)) {
        depthWrite_ = writeEnabled;
        glDepthMask(writeEnabled ? GL_TRUE : GL_FALSE);
        ++calls();
    }
}

void GLStateCache::setCulling(bool enabled, unsigned face) {
    if (culling_ != static_cast<int>(enabled)) {
        culling_ = enabled;
        enabled ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        ++calls();
    }
    // The face is sent only while culling is on. A disabled request leaves the recorded face as it
    // was.
    if (enabled && cullFace_ != face) {
        cullFace_ = face;
        glCullFace(face);
        ++calls();
    }
}

void GLStateCache::setFrontFace(unsigned winding) {
    if (frontFace_ == winding)
        return;
    frontFace_ = winding;
    glFrontFace(winding);
    ++calls();
}

void GLStateCache::setRasterizerDiscard(bool enabled) {
    if (rasterizerDiscard_ == static_cast<int>(enabled))
        return;
    rasterizerDiscard_ = enabled;
    enabled ? glEnable(GL_RASTERIZER_DISCARD) : glDisable(GL_RASTERIZER_DISCARD);
    ++calls();
}

// Units outside the tracked range are ignored, as in the other texture and sampler setters.
void GLStateCache::activateTextureUnit(std::size_t unit) {
    if (unit >= TEXTURE_UNITS || activeUnit_ == unit)
        return;
    activeUnit_ = static_cast<unsigned>(unit);
    glActiveTexture(GL_TEXTURE0 + activeUnit_);
    ++calls();
}

// One target is recorded per unit, so alternating between a 2D and a cube texture on a unit is
// sent each time. A repeat returns before the active unit is touched.
void GLStateCache::bindTexture(std::size_t unit, unsigned target, unsigned texture) {
    if (unit >= TEXTURE_UNITS)
        return;
    TextureBinding &binding = textures_[unit];
    if (binding.target == target && binding.texture == texture)
        return;
    activateTextureUnit(unit);
    binding = TextureBinding{target, texture};
    glBindTexture(target, texture);
    ++calls();
}

void GLStateCache::bindSampler(std::size_t unit, unsigned sampler) {
    if (unit >= TEXTURE_UNITS || samplers_[unit] == sampler)
        return;
    samplers_[unit] = sampler;
    // Takes the plain unit number and does not depend on the active unit.
    glBindSampler(static_cast<GLuint>(unit), sampler);
    ++calls();
}

void GLStateCache::bindBufferRange(unsigned target, std::size_t index, unsigned buffer, std::size_t offset,
                                   std::size_t size) {
    if (index >= BINDING_POINTS)
        return;
    // Uniform and storage points with the same index are distinct in GL, so each kind has its own
    // table.
    Range &range = (target == GL_UNIFORM_BUFFER ? uniformRanges_ : storageRanges_)[index];
    // Offset and size count too: the same buffer with a new offset is sent again.
    const Range wanted{buffer, offset, size};
    if (range == wanted)
        return;
    range = wanted;
    glBindBufferRange(target, static_cast<GLuint>(index), buffer, static_cast<GLintptr>(offset),
                      static_cast<GLsizeiptr>(size));
    ++calls();
}

void GLStateCache::bindElementBuffer(unsigned buffer) {
    if (elementBuffer_ == buffer)
        return;
    elementBuffer_ = buffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    ++calls();
}

void GLStateCache::bindVertexBuffer(unsigned buffer, std::size_t offset, std::size_t stride) {
    // The size field of Range holds the stride here.
    const Range wanted{buffer, offset, stride};
    if (vertexBuffer_ == wanted)
        return;
    vertexBuffer_ = wanted;
    glBindVertexBuffer(0, buffer, static_cast<GLintptr>(offset), static_cast<GLsizei>(stride));
    ++calls();
}

} // namespace qz
