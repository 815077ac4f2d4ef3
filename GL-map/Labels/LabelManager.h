#pragma once

#include <memory>
#include <vector>

namespace qz {

class Font;
class LabelGrid;
class LabelMesh;
class Map;
class MapLabel;
class MapPOI;
class TextureAtlas;

// Decides each frame which labels the map shows: the captions of the nearest markers, the places
// of interest in range and view, and an invisible block that keeps the selected marker clear.
// Overlaps are settled on a screen grid by importance, then distance; the survivors fill the label
// mesh. Main thread only.
class LabelManager {
public:
    // No labels from this height up, world units (5 % of the globe's radius).
    static constexpr double MAX_LABEL_HEIGHT = 255.12548;
    // Markers farther than this get no caption, world units (50 miles); only the nearest are tried.
    static constexpr double MAX_MARKER_LABEL_DISTANCE = 64.37376;
    static constexpr std::size_t MAX_MARKER_LABELS = 250;
    static constexpr double GRID_CELL_SIZE = 128;
    static constexpr int MARKER_IMPORTANCE = 0;
    static constexpr int POI_IMPORTANCE = 10;
    static constexpr int SELECTED_MARKER_IMPORTANCE = 1000;

    // Loads the font "d-din-bold-alt" (fatal when missing) and the icon atlas "icon-atlas".
    explicit LabelManager(Map &map);
    ~LabelManager();
    LabelManager(const LabelManager &) = delete;
    LabelManager &operator=(const LabelManager &) = delete;

    void add(std::shared_ptr<MapPOI> poi);
    void add(const std::vector<std::shared_ptr<MapPOI>> &pois);
    // Removes the first entry that is this very object; nothing when absent.
    void remove(const std::shared_ptr<MapPOI> &poi);
    // The per-frame rebuild, after the markers' update.
    void update();

    const std::shared_ptr<Font> &font() const { return font_; }
    const std::shared_ptr<TextureAtlas> &icons() const { return icons_; }
    void setIcons(std::shared_ptr<TextureAtlas> icons) { icons_ = std::move(icons); }
    // Edge and smoothing of the signed-distance field for the fill and the outline pass.
    float buffer() const { return buffer_; }
    void setBuffer(float buffer) { buffer_ = buffer; }
    float gamma() const { return gamma_; }
    void setGamma(float gamma) { gamma_ = gamma; }
    float strokeBuffer() const { return strokeBuffer_; }
    void setStrokeBuffer(float buffer) { strokeBuffer_ = buffer; }
    float strokeGamma() const { return strokeGamma_; }
    void setStrokeGamma(float gamma) { strokeGamma_ = gamma; }
    const std::vector<std::shared_ptr<MapPOI>> &pois() const { return pois_; }
    bool poisNeedUpdate() const { return poisNeedUpdate_; }
    LabelGrid *grid() const { return grid_.get(); }
    const std::shared_ptr<LabelMesh> &labelMesh() const { return labelMesh_; }
    // Every candidate of the last rebuild, in candidate order, the hidden ones marked `occluded`.
    const std::vector<std::shared_ptr<MapLabel>> &candidates() const { return candidates_; }

private:
    void appendMarkerLabels();
    void appendPOILabels();
    void appendSelectedMarkerBlock();
    void hideOverlaps();

    Map &map_;
    std::shared_ptr<Font> font_;
    std::shared_ptr<TextureAtlas> icons_;
    float buffer_ = 0.411f;
    float gamma_ = 0.762f;
    float strokeBuffer_ = 0.09f;
    float strokeGamma_ = 0.775f;
    std::vector<std::shared_ptr<MapPOI>> pois_;
    bool poisNeedUpdate_ = true;
    std::unique_ptr<LabelGrid> grid_;
    std::shared_ptr<LabelMesh> labelMesh_;
    std::vector<std::shared_ptr<MapLabel>> candidates_;
};

} // namespace qz
