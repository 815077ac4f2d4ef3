/*
 * Checks which place names and marker captions end up drawn on a map. Each frame the label manager
 * gathers candidates from the places, the visible markers and the selected marker, and overlaps
 * are settled by importance. The tests set up places and markers, run a frame with map().update()
 * and then read the candidates and the mesh; what is added after the last frame has no effect
 * until the next.
 */
#include "Labels/LabelManager.h"
#include "Labels/LabelGrid.h"
#include "Labels/LabelMesh.h"
#include "Labels/MapLabel.h"
#include "Labels/MapPOI.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/Model/Marker.h"
#include "Renderer/Model/MarkerManager.h"

namespace qz {
namespace {

const LatLon CENTRE(50, 10);

class LabelManagerTest : public GPUMapFixture {
protected:
    // Runs again as TearDown, so places, markers and the selection do not leak into another test
    // through the map. The loop ends because remove() takes out one entry per call.
    void SetUp() override {
        while (!manager().pois().empty())
            manager().remove(manager().pois().front());
        markers_.clear();
        map().markerManager().setVisibleMarkers({});
        map().setSelectedMarker(nullptr);
        look(20);
    }
    void TearDown() override { SetUp(); }

    LabelManager &manager() { return *map().labelManager(); }
    // Moves the camera and runs one frame, so the labels are already rebuilt for the new view on
    // return.
    void look(double height, const LatLon &target = CENTRE) {
        snapshotter().setCamera({target, height, 0, 0});
        map().update(1.0 / 30);
    }
    std::shared_ptr<MapPOI> addPOI(const char *title, const LatLon &coordinate = CENTRE) {
        auto poi = std::make_shared<MapPOI>(map(), coordinate);
        poi->title = title;
        manager().add(poi);
        return poi;
    }
    std::shared_ptr<Marker> addMarker(const char *caption, double radius, const LatLon &coordinate = CENTRE) {
        auto marker = std::make_shared<Marker>(map(), ModelSet{}, caption, coordinate);
        marker->setLabel(caption);
        marker->setBoundingSphere(BoundingSphere(marker->transform()->pos(), radius));
        markers_.push_back(marker);
        // As the marker manager's cull would list them.
        map().markerManager().setVisibleMarkers(markers_);
        return marker;
    }
    // The texts of the labels that were drawn, in candidate order ("" for a block).
    std::vector<std::string> drawn() {
        std::vector<std::string> texts;
        for (const auto &label : manager().candidates())
            if (!label->occluded && label->visible)
                texts.push_back(label->text.value_or(""));
        return texts;
    }

    std::vector<std::shared_ptr<Marker>> markers_;
};

TEST_F(LabelManagerTest, NoLabelsFromTheCutOffHeightUp) {
    addPOI("Frankfurt");
    look(255.13);
    EXPECT_TRUE(manager().candidates().empty());
    EXPECT_TRUE(manager().labelMesh()->indices().empty());
    look(255.12);
    EXPECT_EQ(drawn(), std::vector<std::string>{"Frankfurt"});
    EXPECT_FALSE(manager().labelMesh()->indices().empty());
    EXPECT_TRUE(manager().poisNeedUpdate()) << "rebuilt every frame";
    ASSERT_NE(manager().grid(), nullptr);
    EXPECT_EQ(manager().grid()->cellSize(), Vector2(128, 128));
}

TEST_F(LabelManagerTest, OfTwoEqualOverlappingPlacesExactlyOneIsDrawn) {
    addPOI("Twin");
    addPOI("Twin");
    map().update(1.0 / 30);
    // Both places stay candidates; overlap decides at drawing. Two equal labels must neither hide
    // each other nor both survive, and which one wins is left open.
    EXPECT_EQ(manager().candidates().size(), 2u);
    EXPECT_EQ(drawn().size(), 1u);
}

TEST_F(LabelManagerTest, PlacesHideMarkerCaptionsWhicheverIsNearer) {
    addMarker("DLH400", 0, LatLon(50, 10, 3000)); // nearer to the eye than the place
    addPOI("Frankfurt");
    map().update(1.0 / 30);
    ASSERT_EQ(manager().candidates().size(), 2u);
    // The caption comes first in the list and is nearer to the eye, yet the place wins: importance
    // outranks both order and distance.
    EXPECT_EQ(manager().candidates()[0]->importance, LabelManager::MARKER_IMPORTANCE);
    EXPECT_EQ(drawn(), std::vector<std::string>{"Frankfurt"});
}

TEST_F(LabelManagerTest, MarkerCaptionsOnlyForNearUnselectedMarkersWithText) {
    addMarker("NEAR", 0, LatLon(50.05, 10));
    // The helper has already set the caption as label, so it is removed again to get a marker
    // without text.
    addMarker("", 0, LatLon(50, 10.05))->setLabel(std::nullopt);
    addMarker("SELECTED", 0, LatLon(49.95, 10))->setSelected(true);
    // One degree of latitude is about 111 km and 50 miles are about 80 km. NEAR, 0.05 degrees off,
    // is less than 6 km away.
    addMarker("FAR", 0, LatLon(51, 10)); // about 110 km: beyond 50 miles
    map().update(1.0 / 30);
    EXPECT_EQ(drawn(), std::vector<std::string>{"NEAR"});
}

TEST_F(LabelManagerTest, TheFirstPlaceOutOfRangeEndsTheWalk) {
    // Seen from a height of 20, a reach of 1 puts this place out of range and stops the walk. The
    // second place is never looked at, although its reach of 1e6 would admit it.
    addPOI("Near")->minDistance = 1;
    addPOI("Farther, with a long reach", LatLon(50.1, 10))->minDistance = 1e6;
    map().update(1.0 / 30);
    EXPECT_TRUE(manager().candidates().empty());
}

TEST_F(LabelManagerTest, TheSelectedMarkersBlockHidesWhatIsUnderItAndIsNeverDrawn) {
    addPOI("Frankfurt");
    auto marker = addMarker("DLH400", 0.5);
    map().setSelectedMarker(marker);
    map().update(1.0 / 30);
    ASSERT_EQ(manager().candidates().size(), 2u) << "the selected marker has no caption";
    const MapLabel &block = *manager().candidates()[1];
    EXPECT_EQ(block.importance, LabelManager::SELECTED_MARKER_IMPORTANCE);
    // The block takes part in the overlap test but has no text and is not visible, so it can hide
    // the place while adding nothing to the mesh. Not being occluded therefore does not mean being
    // drawn.
    EXPECT_FALSE(block.visible);
    EXPECT_FALSE(block.occluded);
    EXPECT_FALSE(block.textRect);
    EXPECT_TRUE(drawn().empty());
    EXPECT_TRUE(manager().labelMesh()->indices().empty() && manager().labelMesh()->iconIndices().empty());

    // On screen it is less than a point wide: no block.
    marker->setBoundingSphere(BoundingSphere(marker->transform()->pos(), 0));
    map().update(1.0 / 30);
    EXPECT_EQ(drawn(), std::vector<std::string>{"Frankfurt"});
}

TEST_F(LabelManagerTest, RemoveTakesOutThatVeryPlaceOnce) {
    auto a = addPOI("A");
    auto b = addPOI("A");
    // The list is now a, b, a, b. Removing b takes out its first entry and leaves a, a, b; the
    // match is by object, as the titles are equal.
    manager().add({a, b});
    manager().remove(b);
    ASSERT_EQ(manager().pois().size(), 3u);
    EXPECT_EQ(manager().pois()[0], a);
    EXPECT_EQ(manager().pois()[1], a);
    EXPECT_EQ(manager().pois()[2], b);
    // A new place at the same coordinate is a different object, so nothing is removed.
    manager().remove(std::make_shared<MapPOI>(map(), CENTRE));
    EXPECT_EQ(manager().pois().size(), 3u);
}

} // namespace
} // namespace qz
