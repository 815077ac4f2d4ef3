/*
 * Renders the globe without a window and checks the picture file, the text on both streams and the
 * exit code. One embedded tile server is started for the whole suite, and its URL goes into the
 * map options shared by the tests. Each test then runs a HeadlessSession and writes into a folder
 * that is cleared around it.
 */
#include "Platform/HeadlessSession.h"

#include "Platform/Image/ImageDecoder.h"
#include "StandinServer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace quorza {
namespace {

namespace fs = std::filesystem;

class HeadlessSessionTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        standin_ = qz::StandinServer::startEmbedded();
        // url() is read through this pointer on the next line, so a server that did not start must
        // end the setup here.
        ASSERT_TRUE(standin_);
        options_.satelliteTileEndpoint = standin_->url();
    }
    static void TearDownTestSuite() { standin_.reset(); }

    void SetUp() override {
        directory = fs::temp_directory_path() / ("quorza3d-headless-" + std::to_string(::getpid()));
        fs::remove_all(directory);
    }
    void TearDown() override { fs::remove_all(directory); }

    static inline std::unique_ptr<qz::StandinServer> standin_;
    // Holds the server's URL, so it is of use only between suite setup and teardown.
    static inline qz::MapOptions options_;
    fs::path directory;
};

TEST_F(HeadlessSessionTest, WritesTheGlobeAtTheStartViewAndPrintsWhere) {
    // Neither folder exists yet, so the session has to create both.
    const fs::path output = directory / "nested" / "globe.png";
    std::ostringstream out, err;
    ASSERT_EQ(HeadlessSession(3, output, options_).run(out, err), 0) << err.str();
    EXPECT_EQ(out.str(), output.string() + "\n");
    EXPECT_EQ(err.str(), "");

    std::ifstream file(output, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    const auto image = qz::ImageDecoder::decode(bytes, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1024);
    EXPECT_EQ(image->height, 768);
    // The mid-Atlantic under the centre: the globe's imagery is blue there, the sky around it dark.
    const std::uint8_t *centre = image->pixel(512, 384);
    // Channels are in the order red, green, blue, so index 2 is blue. It must be clearly lit and
    // also exceed red, which neither a black nor a grey picture would pass.
    EXPECT_GT(centre[2], 60);
    EXPECT_GT(centre[2], centre[0]);
    const std::uint8_t *corner = image->pixel(4, 4);
    // The three channels together stay below 120, an average of less than 40 out of 255.
    EXPECT_LT(corner[0] + corner[1] + corner[2], 120);
}

TEST_F(HeadlessSessionTest, SaysWhenThePictureCannotBeWritten) {
    fs::create_directories(directory);
    const fs::path blocker = directory / "file";
    std::ofstream(blocker) << "not a folder";
    std::ostringstream out, err;
    // The parent of the output is a regular file, so neither the folder nor the picture can be
    // made; the session returns 1 and prints no path.
    EXPECT_EQ(HeadlessSession(1, blocker / "globe.png", options_).run(out, err), 1);
    EXPECT_EQ(out.str(), "");
    const std::string message = err.str();
    EXPECT_NE(message.find("cannot write"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
}

} // namespace
} // namespace quorza
