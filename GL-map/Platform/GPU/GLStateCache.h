#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qz {

struct GPUEncoderStatistics;

// The GL state an encoder sets, as last sent to the driver: a call that would not change it is
// dropped. Valid for one pass; the encoder starts each pass from known state. Everything that
// reaches the driver is counted in the statistics.
class GLStateCache {
public:
    static constexpr std::size_t BINDING_POINTS = 16;
    static constexpr std::size_t TEXTURE_UNITS = 8;

    explicit GLStateCache(GPUEncoderStatistics &statistics) : statistics_(statistics) {}

    // Sets the state the pass starts from, whatever the host left behind.
    void reset();

    void useProgram(unsigned program);
    // The vertex array carries the element and vertex buffer bindings: changing it forgets them.
    void bindVertexArray(unsigned vertexArray);
    void setBlending(bool enabled);
    void setDepth(unsigned compareFunction, bool writeEnabled);
    void setCulling(bool enabled, unsigned face);
    void setFrontFace(unsigned winding);
    void setRasterizerDiscard(bool enabled);
    void activateTextureUnit(std::size_t unit);
    void bindTexture(std::size_t unit, unsigned target, unsigned texture);
    void bindSampler(std::size_t unit, unsigned sampler);
    // `target` is GL_UNIFORM_BUFFER or GL_SHADER_STORAGE_BUFFER.
    void bindBufferRange(unsigned target, std::size_t index, unsigned buffer, std::size_t offset,
                         std::size_t size);
    void bindElementBuffer(unsigned buffer);
    void bindVertexBuffer(unsigned buffer, std::size_t offset, std::size_t stride);
    // For state the cache does not track but that counts as a call (uniforms).
    void countCall() { ++calls(); }

private:
    static constexpr unsigned UNKNOWN = ~0u;
    struct Range {
        unsigned buffer = UNKNOWN;
        std::size_t offset = 0;
        std::size_t size = 0;
        bool operator==(const Range &) const = default;
    };
    struct TextureBinding {
        unsigned target = UNKNOWN;
        unsigned texture = UNKNOWN;
    };

    std::uint64_t &calls();

    GPUEncoderStatistics &statistics_;
    unsigned program_ = UNKNOWN;
    unsigned vertexArray_ = UNKNOWN;
    int blending_ = -1;
    unsigned depthFunction_ = UNKNOWN;
    int depthWrite_ = -1;
    int culling_ = -1;
    unsigned cullFace_ = UNKNOWN;
    unsigned frontFace_ = UNKNOWN;
    int rasterizerDiscard_ = -1;
    unsigned activeUnit_ = UNKNOWN;
    std::array<TextureBinding, TEXTURE_UNITS> textures_{};
    std::array<unsigned, TEXTURE_UNITS> samplers_{};
    std::array<Range, BINDING_POINTS> uniformRanges_{};
    std::array<Range, BINDING_POINTS> storageRanges_{};
    unsigned elementBuffer_ = UNKNOWN;
    Range vertexBuffer_{};
};

} // namespace qz
