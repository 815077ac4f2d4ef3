#pragma once

#include "Map.h"
#include "MapRenderer.h"
#include "Platform/MapSnapshotter.h"

#include <gtest/gtest.h>
#include <memory>

namespace qz {

// One headless map with a real GL ES context for a whole test suite: contexts and pipelines
// take a moment to build.
class GPUMapFixture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        snapshotter_ = MapSnapshotter::create(320, 240, error);
        ASSERT_TRUE(snapshotter_) << error;
    }
    static void TearDownTestSuite() { snapshotter_.reset(); }

    Map &map() { return snapshotter_->map(); }
    MapRenderer &renderer() { return *map().renderer(); }
    MapSnapshotter &snapshotter() { return *snapshotter_; }

    static inline std::unique_ptr<MapSnapshotter> snapshotter_;
};

} // namespace qz
