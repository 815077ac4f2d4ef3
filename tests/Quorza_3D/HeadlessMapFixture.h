/*
 * Gives map tests a shared map and a resource folder that they can fill. The snapshotter is
 * created once per suite, so meshes outlive a test unless TearDown() removes them.
 */
#pragma once

#include "Map.h"
#include "Platform/Bundle.h"
#include "Platform/MapSnapshotter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace quorza {

// A headless map with a real GL context for a whole suite, and an empty resource folder per test.
class HeadlessMapFixture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        snapshotter_ = qz::MapSnapshotter::create(64, 64, error);
        ASSERT_TRUE(snapshotter_) << error;
    }
    static void TearDownTestSuite() { snapshotter_.reset(); }

    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() /
                 ("quorza3d-resources-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        bundle = std::make_unique<qz::Bundle>(std::vector<std::filesystem::path>{folder});
    }
    void TearDown() override {
        // Walks a copy, since removing a mesh changes the container itself. The "sun" mesh stays
        // for the following tests.
        for (const auto &[id, mesh] : std::map(map().persistentMeshes()))
            if (id != "sun")
                map().removePersistentMesh(id);
        std::filesystem::remove_all(folder);
    }

    qz::Map &map() { return snapshotter_->map(); }

    void writeResource(const std::string &name, const std::string &bytes) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the caller loads it.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    static inline std::unique_ptr<qz::MapSnapshotter> snapshotter_;
    std::filesystem::path folder;
    std::unique_ptr<qz::Bundle> bundle;
};

} // namespace quorza
