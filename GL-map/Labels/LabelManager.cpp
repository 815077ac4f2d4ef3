/*
 * Decides which captions appear on screen and fills the label mesh with them. update() collects
 * candidates from the visible markers, the places and the selected marker, in that order, then
 * lets hideOverlaps() mark the losers of each collision and adds the rest to the mesh. The
 * candidates are made anew on each rebuild, so an occluded mark never carries over. Both kinds of
 * caption are gathered nearest first, which lets their loops stop at the first one too far away.
 */
#include "Labels/LabelManager.h"

#include "Camera/MapCamera.h"
#include "Labels/Font.h"
#include "Labels/LabelGrid.h"
#include "Labels/LabelMesh.h"
#include "Labels/MapLabel.h"
#include "Labels/MapPOI.h"
#include "Map.h"
#include "Renderer/Model/Marker.h"
#include "Renderer/Model/MarkerManager.h"
#include "Renderer/TextureAtlas.h"
#include "Support/Log.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

constexpr double MARKER_FONT_SIZE = 12;
constexpr double LABEL_MAX_WIDTH = 100;
constexpr Vector4 MARKER_TEXT_COLOR{1, 1, 1, 0.75};
constexpr Vector4 MARKER_OUTLINE_COLOR{0, 0, 0, 0.75};

// Items in increasing distance from the eye, equal distances in their given order.
template <typename Item, typename Position>
std::vector<std::pair<double, const Item *>> byDistance(const std::vector<Item> &items, const Vector3 &eye,
                                                        Position position) {
    // The result points into `items`, so that vector must outlive it and must not be changed while
    // it is in use.
    std::vector<std::pair<double, const Item *>> sorted;
    sorted.reserve(items.size());
    for (const Item &item : items)
        sorted.emplace_back(eye.distance(position(item)), &item);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    return sorted;
}

} // namespace

LabelManager::LabelManager(Map &map)
    : map_(map), font_(std::make_shared<Font>(map, "d-din-bold-alt")),
      icons_(TextureAtlas::make(map, "icon-atlas")), labelMesh_(std::make_shared<LabelMesh>(map)) {}

// Defined here, where LabelGrid is a complete type, as deleting the grid through its unique_ptr
// requires.
LabelManager::~LabelManager() = default;

void LabelManager::add(std::shared_ptr<MapPOI> poi) {
    pois_.push_back(std::move(poi));
    poisNeedUpdate_ = true;
}

void LabelManager::add(const std::vector<std::shared_ptr<MapPOI>> &pois) {
    pois_.insert(pois_.end(), pois.begin(), pois.end());
    poisNeedUpdate_ = true;
}

void LabelManager::remove(const std::shared_ptr<MapPOI> &poi) {
    // Compares pointers, not contents. A place that was added twice loses one entry per call, and
    // an unknown one changes nothing.
    const auto found = std::find(pois_.begin(), pois_.end(), poi);
    if (found != pois_.end())
        pois_.erase(found);
}

void LabelManager::update() {
    const MapCamera &camera = map_.camera();
    const auto &sceneState = camera.sceneState();
    if (!sceneState || !(sceneState->cameraDirty || poisNeedUpdate_))
        return;
    // Emptied before the height check, so that climbing above the limit removes the captions
    // instead of leaving the last set in the mesh.
    labelMesh_->clear();
    candidates_.clear();
    // Never cleared: the set is rebuilt every frame, so captions follow their moving markers.
    poisNeedUpdate_ = true;
    if (camera.heightAboveEarth() >= MAX_LABEL_HEIGHT)
        return;

    const Vector2 viewport = camera.frustum().viewportSize();
    // Made anew each time because its cells depend on the viewport, which may have changed size.
    grid_ = std::make_unique<LabelGrid>(viewport,
                                        Vector2(viewport.x / GRID_CELL_SIZE, viewport.y / GRID_CELL_SIZE));
    appendMarkerLabels();
    appendPOILabels();
    appendSelectedMarkerBlock();
    hideOverlaps();
    for (const auto &label : candidates_)
        if (!label->occluded && label->visible)
            labelMesh_->add(*label);
}

void LabelManager::appendMarkerLabels() {
    const MapCamera &camera = map_.camera();
    const Vector3 up = camera.up().normalized();
    const auto sorted = byDistance(map_.markerManager().visibleMarkers(), camera.eye(),
                                   [](const std::shared_ptr<Marker> &m) { return m->transform()->pos(); });
    // The limit counts the nearest markers, not the captions: those skipped below for having no
    // label or being selected use up a place too.
    for (std::size_t i = 0; i < std::min(sorted.size(), MAX_MARKER_LABELS); ++i) {
        const auto &[distance, entry] = sorted[i];
        const Marker &marker = **entry;
        if (!marker.label() || marker.selected())
            continue;
        // One bounding radius below the marker, as the camera sees it.
        const Vector3 anchor = marker.transform()->pos() - up * marker.boundingSphere().radius;
        // The distance is that of the marker's centre, the value the list is sorted by, so all
        // later markers are at least as far away and the loop can end.
        if (distance >= MAX_MARKER_LABEL_DISTANCE)
            break;
        auto label = std::make_shared<MapLabel>(font_, MARKER_FONT_SIZE);
        label->maxWidth = LABEL_MAX_WIDTH;
        label->text = marker.label();
        label->textColor = MARKER_TEXT_COLOR;
        label->outlineColor = MARKER_OUTLINE_COLOR;
        label->worldPoint = anchor;
        label->importance = MARKER_IMPORTANCE;
        label->place(camera.convertWorldPointToScreenPoint(anchor), map_);
        candidates_.push_back(std::move(label));
    }
}

// Takes places from the nearest on and stops at the first that is beyond its own limit. With
// distances 10, 20 and 30 and limits 50, 15 and 100, only the first gets a caption.
void LabelManager::appendPOILabels() {
    const MapCamera &camera = map_.camera();
    const CullingVolume &cullingVolume = camera.sceneState()->cullingVolume;
    const auto sorted =
        byDistance(pois_, camera.eye(), [](const std::shared_ptr<MapPOI> &poi) { return poi->position; });
    for (const auto &[distance, entry] : sorted) {
        const MapPOI &poi = **entry;
        // Later places are farther, even those that would allow more distance.
        if (distance >= poi.minDistance)
            break;
        // Skips only this place, since a farther one may still be in view.
        if (!cullingVolume.isVisible(poi.boundingSphere()))
            continue;
        auto label = std::make_shared<MapLabel>(font_, poi.fontSize);
        label->importance = POI_IMPORTANCE;
        label->maxWidth = LABEL_MAX_WIDTH;
        label->text = poi.title;
        label->textColor = poi.textColor;
        label->outlineColor = poi.textOutlineColor;
        label->worldPoint = poi.position;
        label->floatHeight = poi.floatHeight;
        label->iconUV = poi.iconUV;
        label->iconSize = poi.iconSize;
        label->place(camera.convertWorldPointToScreenPoint(poi.position), map_);
        candidates_.push_back(std::move(label));
    }
}

void LabelManager::appendSelectedMarkerBlock() {
    const auto &marker = map_.selectedMarker();
    if (!marker)
        return;
    const MapCamera &camera = map_.camera();
    const Vector3 &center = marker->transform()->pos();
    const double radius = marker->boundingSphere().radius;
    const Vector2 screen = camera.convertWorldPointToScreenPoint(center);
    // A point one radius to the camera's right projects to the marker's edge, so the horizontal
    // gap between the two screen points is the radius in points.
    const Vector2 edge = camera.convertWorldPointToScreenPoint(center + camera.right().normalized() * radius);
    // The marker's diameter on screen.
    const double diameter = std::ceil(edge.x - screen.x) * 2;
    // Written so that an undefined value is turned away along with zero and negative ones.
    if (!(diameter > 0))
        return;
    const auto block = icons_ ? icons_->uv("white-block") : std::nullopt;
    if (!block)
        qzFatalError("LabelManager: the icon atlas has no \"white-block\"");
    // A radius of 20.3 points is rounded up to 21, giving a diameter of 42 and a side of 31.5.
    const double side = 0.75 * std::abs(diameter);
    auto label = std::make_shared<MapLabel>(font_, MARKER_FONT_SIZE);
    label->importance = SELECTED_MARKER_IMPORTANCE;
    label->worldPoint = marker->boundingSphere().center;
    label->iconUV = block;
    label->iconSize = Vector2(side, side);
    // Set by hand instead of through place(), with the rectangle centred on the marker: at (100,
    // 80) and a side of 31.5 its origin is (84.25, 64.25).
    label->screenPoint = screen;
    label->occlusionRect = Rect(screen.x - side / 2, screen.y - side / 2, side, side);
    // Only keeps other labels off the selected marker; never drawn.
    label->visible = false;
    candidates_.push_back(std::move(label));
}

void LabelManager::hideOverlaps() {
    const Vector3 &eye = map_.camera().eye();
    // Each pair is judged without regard to earlier results, so a label that is already hidden can
    // still hide another.
    for (const auto &[a, b] : grid_->collidingPairs(candidates_)) {
        // The first label stays only if it passes all three tests; otherwise the second stays.
        // Cells list labels in candidate order, so the selected marker's block, appended last, is
        // always the second, and a label must at least match its importance to displace it.
        const bool aWins = a->hash < b->hash && eye.distance(a->worldPoint) <= eye.distance(b->worldPoint) &&
                           a->importance >= b->importance;
        (aWins ? b : a)->occluded = true;
    }
}

} // namespace qz
