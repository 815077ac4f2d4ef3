/*
 * Tests the asynchronous geocoder against a small places file written afresh for each test. A
 * request goes to the operation queue, and its answer reaches the callback only when the main
 * queue is drained, so a test issues requests, calls finish() and then looks at what the callbacks
 * recorded. Requests that were replaced, cancelled or outlived their geocoder must leave no
 * record.
 */
#include "Platform/Location/Geocoder.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/Location/PlaceDatabaseFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qz {
namespace {

class GeocoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from sharing a file.
        file = std::filesystem::temp_directory_path() / ("qz-geocoder-" + std::to_string(getpid()) + ".bin");
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before a geocoder opens it.
        std::ofstream(file, std::ios::binary) << placeDatabaseFixture();
    }
    void TearDown() override { std::filesystem::remove(file); }

    // The order matters: the work has to end before the drain, or its answer could be queued too
    // late to be delivered here.
    void finish() {
        queue.waitUntilAllOperationsAreFinished();
        MainQueue::shared().drain();
    }

    std::filesystem::path file;
    OperationQueue queue{"geocoder test"};
};

TEST_F(GeocoderTest, AnswersOnTheMainQueue) {
    Geocoder geocoder(file, queue);
    std::vector<std::string> answers;
    geocoder.geocodeAddressString("zurich", [&](const std::vector<Placemark> &placemarks, bool failed) {
        EXPECT_TRUE(MainQueue::shared().isMainThread());
        EXPECT_FALSE(failed);
        answers.push_back(placemarks.at(0).name.value_or(""));
    });
    // Cannot race with the worker, since the answer waits for the drain in finish().
    EXPECT_TRUE(geocoder.isGeocoding());
    finish();
    EXPECT_EQ(answers, std::vector<std::string>{"Zürich"});
    EXPECT_FALSE(geocoder.isGeocoding());

    geocoder.reverseGeocodeLocation(LatLon(47.3, 8.5), [&](const std::vector<Placemark> &placemarks, bool) {
        answers.push_back(placemarks.at(0).country.value_or(""));
    });
    finish();
    EXPECT_EQ(answers, (std::vector<std::string>{"Zürich", "Switzerland"}));
}

TEST_F(GeocoderTest, StaleAnswersAreDropped) {
    std::vector<std::string> answers;
    const auto record = [&](const std::vector<Placemark> &placemarks, bool) {
        answers.push_back(placemarks.empty() ? "" : placemarks[0].name.value_or(""));
    };
    {
        Geocoder geocoder(file, queue);
        geocoder.geocodeAddressString("zug", record);
        // Both São Paulo and Sao Pedro match; the more populous comes first.
        geocoder.geocodeAddressString("sao", record); // replaces the first
        finish();
        EXPECT_EQ(answers, std::vector<std::string>{"São Paulo"});

        geocoder.geocodeAddressString("zug", record);
        geocoder.cancelGeocode();
        EXPECT_FALSE(geocoder.isGeocoding());
        finish();
        EXPECT_EQ(answers.size(), 1u);

        geocoder.geocodeAddressString("zug", record);
    } // gone before its answer arrives
    finish();
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(GeocoderTest, AnUnreadableFileFails) {
    Geocoder geocoder("/nonexistent/places.bin", queue);
    // Starts empty so that a callback that never ran differs from one that reported success.
    std::optional<bool> failed;
    geocoder.geocodeAddressString("zurich", [&](const std::vector<Placemark> &placemarks, bool didFail) {
        EXPECT_TRUE(placemarks.empty());
        failed = didFail;
    });
    finish();
    EXPECT_EQ(failed, true);
}

} // namespace
} // namespace qz
