/*
 * Turns placed labels into textured quads and draws them over the map. A rebuild calls clear, then
 * add for each label to show; both touch only the CPU lists and mark them dirty, and render
 * uploads them before it draws. Glyphs sample the font atlas while icons and stalks sample the
 * icon atlas, so the two groups have separate lists, buffers and draw calls.
 */
#include "Labels/LabelMesh.h"

#include "Labels/Font.h"
#include "Labels/LabelManager.h"
#include "Labels/MapLabel.h"
#include "Map.h"
#include "MapRenderer.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Renderer/Geometry/GeometryMeshSupport.h"
#include "Renderer/Texture.h"
#include "Renderer/TextureAtlas.h"

namespace qz {

namespace {

Float4 toFloat4(const Vector4 &v) {
    return v.simd();
}

} // namespace

LabelMesh::LabelMesh(Map &map) : Mesh(requireRenderer(map)), map_(map) {}

// Leaves the GPU buffers as they are: render tests the index lists, so an old buffer is not drawn
// while its list is empty.
void LabelMesh::clear() {
    vertices_.clear();
    indices_.clear();
    iconVertices_.clear();
    iconIndices_.clear();
    markVerticesDirty(*this);
}

void LabelMesh::addQuad(std::vector<LabelVertex> &vertices, std::vector<std::uint16_t> &indices,
                        const Vector4 &textColor, const Vector4 &outlineColor, const Rect &rect,
                        const Rect &uv) {
    // The last quad that fits uses vertices 65532 to 65535, the highest 16-bit index. One more
    // would wrap round to vertex 0 and draw the wrong corners, so it is dropped whole.
    if (vertices.size() + 4 > MAX_QUADS * 4)
        return;
    const auto n = static_cast<std::uint16_t>(vertices.size());
    const float x = float(rect.origin.x), y = float(rect.origin.y);
    const float w = float(rect.size.x), h = float(rect.size.y);
    const float u = float(uv.origin.x), v = float(uv.origin.y);
    const float du = float(uv.size.x), dv = float(uv.size.y);
    const Float4 text = toFloat4(textColor), outline = toFloat4(outlineColor);
    vertices.push_back({{x, y}, {u, v}, text, outline});
    vertices.push_back({{x + w, y}, {u + du, v}, text, outline});
    vertices.push_back({{x, y + h}, {u, v + dv}, text, outline});
    vertices.push_back({{x + w, y + h}, {u + du, v + dv}, text, outline});
    // Corners 0 to 3 are top left, top right, bottom left and bottom right. The two triangles
    // share the edge 1-2 and wind the same way; for the second quad n is 4, which gives 6, 5, 4,
    // 5, 6, 7.
    for (int corner : {2, 1, 0, 1, 2, 3})
        indices.push_back(static_cast<std::uint16_t>(n + corner));
}

// The label must have been placed first, since a rectangle that is not set adds no quads.
void LabelMesh::add(const MapLabel &label) {
    const LabelManager *manager = map_.labelManager();
    if (label.iconRect && label.iconUV)
        addQuad(iconVertices_, iconIndices_, label.textColor, label.outlineColor, *label.iconRect,
                *label.iconUV);
    // The stalk uses a block of the icon atlas, which lets it share the icons' list and draw call.
    // Without the atlas or the block it is left out.
    if (label.pinRect && manager && manager->icons())
        if (const auto block = manager->icons()->uv("white-block"))
            addQuad(iconVertices_, iconIndices_, label.textColor, label.outlineColor, *label.pinRect, *block);
    if (label.textRect) {
        const Font &font = *label.font;
        // Scales the font's metrics to points: a 16-point label in a font of size 32 has s = 0.5,
        // so an advance of 20 moves the pen by 10.
        const double s = label.fontSize / font.size();
        const Vector2 atlas = font.atlasSize();
        double penY = label.textRect->origin.y;
        // The pen follows the same scale, advances and line height as MapLabel::layout, which
        // measured textRect. Change them together, or the glyphs drift out of the box used for
        // overlaps.
        for (const MapLabelLine &line : label.lines) {
            double penX = label.textRect->origin.x + line.originX;
            for (char32_t character : line.glyphs) {
                const FontChar *g = font.glyph(character);
                if (!g)
                    continue;
                // Dividing by the atlas size gives 0-1 coordinates: a glyph at x 128 in an atlas
                // 512 wide starts at u = 0.25.
                addQuad(vertices_, indices_, label.textColor, label.outlineColor,
                        Rect(penX + s * g->xOffset, penY + s * g->yOffset, s * g->width, s * g->height),
                        Rect(g->x / atlas.x, g->y / atlas.y, g->width / atlas.x, g->height / atlas.y));
                penX += s * g->xAdvance;
            }
            penY += s * font.lineHeight();
        }
    }
    markVerticesDirty(*this);
}

void LabelMesh::uploadVertexData() {
    if (!takeDirtyVertices(*this))
        return;
    GPUDevice &device = *renderer_->device();
    if (!indices_.empty()) {
        vertexBuffer_ =
            device.newBuffer(vertices_.data(), vertices_.size() * sizeof(LabelVertex), "Label Vertices");
        indexBuffer_ =
            device.newBuffer(indices_.data(), indices_.size() * sizeof(std::uint16_t), "Label Indices");
    }
    if (!iconIndices_.empty()) {
        iconBuffer_ = device.newBuffer(iconVertices_.data(), iconVertices_.size() * sizeof(LabelVertex),
                                       "Label Icon Vertices");
        iconIndexBuffer_ = device.newBuffer(iconIndices_.data(), iconIndices_.size() * sizeof(std::uint16_t),
                                            "Label Icon Indices");
    }
}

void LabelMesh::render(GPURenderCommandEncoder &encoder) {
    uploadVertexData();
    encoder.setDepthStencilState(renderer_->noDepthWriteState());
    const LabelManager *manager = map_.labelManager();
    const Font *font = manager ? manager->font().get() : nullptr;
    if (font && font->atlas() && !indices_.empty()) {
        encoder.setRenderPipelineState(renderer_->labelPipelineState());
        encoder.setVertexBuffer(vertexBuffer_, 0, 0);
        encoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 2);
        encoder.setFragmentTexture(font->atlas()->texture(), 0);
        encoder.setFragmentSamplerState(renderer_->fontAtlasSamplerState(), 0);
        // The outline first, so that the fill covers its inner half.
        const LabelUniforms passes[] = {{1, {}, manager->strokeBuffer(), manager->strokeGamma()},
                                        {0, {}, manager->buffer(), manager->gamma()}};
        // Both passes draw the same quads and differ only in the uniforms of slot 1. The manager
        // cannot be null here, because the font came from it.
        for (const LabelUniforms &pass : passes) {
            encoder.setVertexBytes(&pass, sizeof pass, 1);
            encoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, indices_.size(), GPUIndexType::uint16,
                                          indexBuffer_, 0);
        }
    }
    // The texture comes from the manager's current atlas, but the UVs were stored when the quads
    // were added, so both must belong to the same atlas.
    if (manager && manager->icons() && manager->icons()->texture() && !iconIndices_.empty()) {
        encoder.setRenderPipelineState(renderer_->labelIconPipelineState());
        encoder.setVertexBuffer(iconBuffer_, 0, 0);
        encoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 2);
        encoder.setFragmentTexture(manager->icons()->texture()->texture(), 0);
        encoder.setFragmentSamplerState(renderer_->fontAtlasSamplerState(), 0);
        encoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, iconIndices_.size(), GPUIndexType::uint16,
                                      iconIndexBuffer_, 0);
    }
    // The encoder keeps its state between draws, so later draws would otherwise inherit the one
    // without depth writes.
    encoder.setDepthStencilState(renderer_->defaultDepthState());
}

} // namespace qz
