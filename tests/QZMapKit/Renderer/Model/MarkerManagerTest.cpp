/*
 * Drives the map's marker manager with real markers and checks what comes out: the visible list
 * and its bins, the marker picked at a screen point, the recorded draws and the instance buffer.
 * Tests add markers, advance a frame with map().update so the visible set is rebuilt, and then
 * look at the result; the instance buffer is filled later still, by render. Markers, models,
 * selection and the hide flag all live on the fixture's map, so SetUp registers two models and
 * stills the camera, and TearDown undoes the lot.
 */
#include "Renderer/Model/MarkerManager.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/RecordingRenderCommandEncoder.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/Model/BatchedModel.h"
#include "Renderer/Model/Marker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace qz {
namespace {

class MarkerManagerTest : public GPUMapFixture {
protected:
    void SetUp() override {
        // The order fixes the bins: markers drawn with `model` land in bin 0, which the tests
        // below read by index, and those drawn with `otherModel` in bin 1.
        manager().models() = {model, otherModel};
        snapshotter().setCamera({LatLon(0, 0), 2, 0, 0});
        settle();
    }
    void TearDown() override {
        // Selection and hiding are settings of the map, so removing the markers would not reset
        // the hide flag.
        map().setSelectedMarker(nullptr);
        map().setHideUnselectedMarkers(false);
        std::vector<std::shared_ptr<Marker>> all;
        // A radius of 1e9 m far exceeds the roughly 2e7 m halfway round the Earth, so distance
        // rules out no marker with a real position.
        for (const auto &marker : manager().markersWithinRadius(LatLon(0, 0), 1e9))
            all.push_back(marker);
        manager().removeMarkers(all, false);
        manager().models().clear();
        settle();
    }
    MarkerManager &manager() { return map().markerManager(); }
    // Frames until the camera is still again.
    void settle() {
        for (int i = 0; i < 3; ++i)
            map().update(1.0 / 30);
    }
    std::shared_ptr<Marker> add(const std::string &identifier, const LatLon &coordinate,
                                const std::shared_ptr<BatchedModel> &drawn = nullptr) {
        // With no levels of detail the marker keeps its base model at any distance, so its bin is
        // predictable.
        auto marker =
            std::make_shared<Marker>(map(), ModelSet(drawn ? drawn : model, {}), identifier, coordinate);
        manager().addMarkers({marker});
        return marker;
    }
    bool isVisible(const std::shared_ptr<Marker> &marker) {
        const auto &visible = manager().visibleMarkers();
        // Compares pointers, so another marker with the same identifier does not count.
        return std::find(visible.begin(), visible.end(), marker) != visible.end();
    }
    // Where a world point shows, in points.
    Vector2 screenPoint(const Vector3 &world) { return map().camera().convertWorldPointToScreenPoint(world); }

    std::shared_ptr<BatchedModel> model = std::make_shared<BatchedModel>(
        "TestModel", "obj", "TestModel_Diffuse", std::nullopt, std::nullopt, map(), false, 0);
    // None of this model's faces survive loading as a submesh, so its markers fill a bin but
    // produce no draws.
    std::shared_ptr<BatchedModel> otherModel = std::make_shared<BatchedModel>(
        "TestModelNoMaterials", "obj", "TestModel_Diffuse", std::nullopt, std::nullopt, map(), false, 0);
};

// Removal goes by identifier, not by object: removing `first` empties the manager whichever of the
// two was kept, and removing `second` afterwards finds nothing and does no harm.
TEST_F(MarkerManagerTest, AnIdentifierHoldsOneMarker) {
    auto first = add("a", LatLon(0, 0));
    auto second = add("a", LatLon(1, 1));
    EXPECT_EQ(manager().markerCount(), 1u);
    manager().removeMarkers({first}, true);
    EXPECT_EQ(manager().markerCount(), 0u) << "removing either removes the one stored";
    manager().removeMarkers({second}, true);
    EXPECT_EQ(manager().markerCount(), 0u);
}

TEST_F(MarkerManagerTest, MarkersAddedWhileTheCameraIsStillShowInTheNextFrame) {
    auto here = std::make_shared<Marker>(map(), ModelSet(model, {}), "here", LatLon(0, 0, 100));
    // Adds from another thread; the join guarantees that the add has finished before the frame
    // below runs.
    std::thread([this, here] { manager().addMarkers({here}); }).join();
    map().update(1.0 / 30);
    EXPECT_TRUE(isVisible(here));
    ASSERT_TRUE(manager().visibleMarkerBins());
    EXPECT_EQ((*manager().visibleMarkerBins())[0], std::vector<std::shared_ptr<Marker>>{here});
    // Longitude 180 on the equator is the point opposite the camera, which stands over (0, 0).
    auto farSide = add("far side", LatLon(0, 180, 100));
    map().update(1.0 / 30);
    EXPECT_FALSE(isVisible(farSide)) << "behind the globe";
}

TEST_F(MarkerManagerTest, PickingTakesTheClosestUnselectedMarkerWithinTwiceItsRadius) {
    auto high = add("high", LatLon(0, 0, 800));
    auto low = add("low", LatLon(0, 0, 400));
    map().update(1.0 / 30);
    // The camera looks straight down at (0, 0), so both markers project to the centre and only
    // their distance from the eye separates them.
    const Vector2 centre = map().bounds() * 0.5;
    EXPECT_EQ(manager().markerAtPoint(centre), high) << "closer to the eye";

    // Beside the marker: within twice its radius still takes it.
    const BoundingSphere sphere = high->boundingSphere();
    const Vector3 right = map().camera().right();
    // Steps sideways from the sphere's centre in multiples of its radius: 1.8 is inside the limit
    // of 2 and hits, 2.5 is outside and misses. The null result also shows that `low` does not
    // reach that far.
    EXPECT_EQ(manager().markerAtPoint(screenPoint(sphere.center + right * (1.8 * sphere.radius))), high);
    EXPECT_EQ(manager().markerAtPoint(screenPoint(sphere.center + right * (2.5 * sphere.radius))), nullptr);

    map().setSelectedMarker(high);
    EXPECT_EQ(manager().markerAtPoint(centre), low) << "the selected one is never picked";
    // The selected marker is skipped by picking and the others are now hidden, so nothing is left
    // to pick.
    map().setHideUnselectedMarkers(true);
    EXPECT_EQ(manager().markerAtPoint(centre), nullptr);
}

TEST_F(MarkerManagerTest, SelectedMarkersAreDrawnEvenWhenCulledOrOthersHidden) {
    auto shown = add("shown", LatLon(0, 0, 100));
    auto farSide = add("far side", LatLon(0, 180, 100));
    map().setSelectedMarker(farSide);
    map().setHideUnselectedMarkers(true);
    map().markAsDirty(true);
    map().update(1.0 / 30);
    EXPECT_TRUE(isVisible(farSide));
    EXPECT_FALSE(isVisible(shown));
    // Removing the selected marker must clear both sides of the selection, the map's pointer and
    // the marker's own flag.
    manager().removeMarkers({farSide}, true);
    EXPECT_EQ(map().selectedMarker(), nullptr);
    EXPECT_FALSE(farSide->selected());
}

TEST_F(MarkerManagerTest, DrawsEachBinWithOneInstancedDrawPerSubmesh) {
    RecordingRenderCommandEncoder few, many;
    add("other", LatLon(0, 0, 300), otherModel);
    add("one", LatLon(0, 0, 100));
    map().update(1.0 / 30);
    manager().render(few);
    // A grid 20 wide at 0.001 degree steps: i = 299 sits at (0.019, 0.014), so the crowd stays
    // close under the camera.
    for (int i = 0; i < 300; ++i)
        add("m" + std::to_string(i), LatLon(0.001 * (i % 20), 0.001 * (i / 20), 100));
    map().update(1.0 / 30);
    manager().render(many);

    ASSERT_EQ(few.draws.size(), many.draws.size()) << "as many draws for 301 markers as for 1";
    ASSERT_EQ(many.draws.size(), 2u) << "TestModel has two submeshes; the other model none";
    for (const auto &draw : many.draws) {
        EXPECT_EQ(draw.pipeline, "Model");
        // Compared with the bin's size rather than 301, since culling may drop some markers; the
        // last check keeps the bin from being trivially small.
        EXPECT_EQ(draw.instanceCount, manager().visibleMarkerBins()->at(0).size());
        EXPECT_EQ(draw.baseInstance, 0u);
    }
    EXPECT_GT(manager().visibleMarkerBins()->at(0).size(), 100u);
}

TEST_F(MarkerManagerTest, TheInstanceBufferGrowsPastItsCapacityAndHoldsNoNonNumbers) {
    add("first", LatLon(0, 0, 100));
    map().update(1.0 / 30);
    RecordingRenderCommandEncoder encoder;
    manager().render(encoder);
    // Sizes are counted in records, one per marker, not in bytes.
    const std::size_t capacity = manager().markerUniformBufferSize();
    EXPECT_GE(capacity, 1 + MarkerManager::UNIFORM_BUFFER_HEADROOM);
    EXPECT_EQ(manager().markerUniformBuffer()->label(), MarkerManager::UNIFORM_BUFFER_LABEL);

    std::vector<std::shared_ptr<Marker>> crowd;
    // As many markers as there are records, so together with "first" they overrun the buffer by
    // one and force it to grow.
    for (std::size_t i = 0; i < capacity; ++i)
        crowd.push_back(add("m" + std::to_string(i), LatLon(0.0005 * (i % 30), 0.0005 * (i / 30), 100)));
    auto nowhere = add("nowhere", LatLon(std::nan(""), 0));
    map().update(1.0 / 30);
    EXPECT_FALSE(isVisible(nowhere)) << "a marker without a position is not drawn";
    // One that loses its position after the cull keeps its slot but draws nothing.
    crowd[0]->transform()->setPos(Vector3(std::nan(""), 0, 0));
    manager().render(encoder);
    // The new size follows the markers stored, not those visible: "first", `capacity` in the crowd
    // and "nowhere" make capacity + 2, although "nowhere" is never drawn.
    EXPECT_EQ(manager().markerUniformBufferSize(), capacity + 2 + MarkerManager::UNIFORM_BUFFER_HEADROOM);

    const auto &bin = manager().visibleMarkerBins()->at(0);
    // Taken only after the render that grew the buffer, so it points into the current one. Bin 0
    // comes first in it, so record i belongs to bin[i].
    const auto *records =
        reinterpret_cast<const ModelMeshInstanceUniforms *>(manager().markerUniformBuffer()->bytes());
    const Vector3 &eye = map().camera().eye();
    for (std::size_t i = 0; i < bin.size(); ++i) {
        const Float4 &translation = records[i].modelMat.columns[3];
        ASSERT_TRUE(std::isfinite(translation.x) && std::isfinite(translation.y) &&
                    std::isfinite(translation.z));
        if (bin[i] == crowd[0]) {
            // A zeroed axis collapses the model to nothing, while the finite translation keeps NaN
            // away from the GPU.
            EXPECT_EQ(records[i].modelMat.columns[0].x, 0);
            continue;
        }
        const Vector3 expected = bin[i]->transform()->pos() - eye;
        EXPECT_NEAR(translation.x, expected.x, 1e-4);
        EXPECT_NEAR(translation.z, expected.z, 1e-4) << "relative to the eye";
    }
}

// On the equator 0.01 degrees is about 1.1 km and 1 degree about 111 km, either side of the 5000 m
// radius. No frame is run first, because the search covers stored markers, not visible ones.
TEST_F(MarkerManagerTest, FindsMarkersWithinARadius) {
    add("near", LatLon(0, 0.01));
    add("far", LatLon(0, 1));
    const auto found = manager().markersWithinRadius(LatLon(0, 0), 5000);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->identifier(), "near");
}

} // namespace
} // namespace qz
