/*
 * Renders a simulated table through cameras whose pose is known, hands the luma to a MarkerTracker
 * and compares the recovered pose with the true one. Other tests feed it pictures without a usable
 * marker, planes it must refuse, and calibration files in good and damaged forms. The marker lies
 * at the origin in the plane y = 0, and poses are compared in metres and degrees.
 */
#include "Platform/ARSession/MarkerTracker.h"

#include "ARSessionTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace qz {
namespace {

using testing::MARKER_SIZE;
using testing::poseError;
using testing::syntheticCamera;

// The luma plane of the simulated table as a camera sees it, 2 x 2 samples a pixel.
ARPixelPlane lumaOf(const SimulatedTabletop &table, const ARCamera &camera) {
    // The render is packed RGB without row padding, hence the row length of width * 3 below. Both
    // sizes must come from the same camera, or fromRGB would read the rows askew.
    const auto rgb = table.render(camera, 2);
    const int width = static_cast<int>(camera.imageResolution.x);
    return ARPixelBuffer::fromRGB(rgb, width, static_cast<int>(camera.imageResolution.y), width * 3u)
        .planes[0];
}

// The tolerance the tracker holds on these frames.
constexpr double POSITION_TOLERANCE = 0.01;
// In degrees, as poseError reports them; the position tolerance is in metres, so 1 cm.
constexpr double ANGLE_TOLERANCE = 1.0;

// No calibration is given, so the tracker relies on intrinsics of its own. The poses can only come
// out this close if those agree with the 60 degree field of view of syntheticCamera.
TEST(MarkerTrackerTest, RecoversTheCameraPoseFromSyntheticFrames) {
    const SimulatedTabletop table(MARKER_SIZE);
    struct Case {
        const char *name;
        Vector3 eye;
        Vector3 target;
    };
    const Case cases[] = {
        {"front", {0, 0.45, 0.35}, {0, 0, 0}},
        {"front right, aimed off the marker", {0.25, 0.3, 0.4}, {0.05, 0, -0.02}},
        {"left, high", {-0.3, 0.5, 0.2}, {-0.05, 0, 0}},
        {"nearly overhead", {0.05, 0.6, 0.08}, {0, 0, 0}},
        {"from the east side", {0.5, 0.35, 0}, {0, 0, 0}},
        {"from behind", {-0.1, 0.4, -0.45}, {0, 0, 0.03}},
    };
    // One tracker takes all the views in turn, so a pose found for one must not disturb the next,
    // although the camera jumps between them.
    MarkerTracker tracker(MARKER_SIZE, std::nullopt);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ARCamera camera = syntheticCamera(c.eye, c.target);
        const MarkerTracker::Result result = tracker.track(lumaOf(table, camera));
        // An ASSERT leaves the whole test, not just this round of the loop. It has to come before
        // cameraTransform is dereferenced.
        ASSERT_EQ(result.outcome, MarkerTracker::Outcome::tracked);
        ASSERT_TRUE(result.cameraTransform);
        const auto error = poseError(camera.transform, *result.cameraTransform);
        EXPECT_LT(error.metres, POSITION_TOLERANCE);
        EXPECT_LT(error.degrees, ANGLE_TOLERANCE);
        // Corners of the picture lie on the table; most of them at the table's true corners.
        EXPECT_FALSE(result.featurePoints.empty());
        // The number of points is capped however much texture the picture has.
        EXPECT_LE(result.featurePoints.size(), 150u);
        for (const Vector3 &point : result.featurePoints) {
            // The comparison is exact: points are placed on the table plane itself, not near it.
            EXPECT_EQ(point.y, 0);
        }
    }
}

TEST(MarkerTrackerTest, MarkerAwayOrUnusableImagesAreNoPose) {
    const SimulatedTabletop table(MARKER_SIZE);
    MarkerTracker tracker(MARKER_SIZE, std::nullopt);

    // The camera looks from x = 0.5 towards x = 0.7, away from the marker at the origin. Without a
    // pose there is nothing to place points with, so both results stay empty.
    const auto away = tracker.track(lumaOf(table, syntheticCamera({0.5, 0.4, 0.3}, {0.7, 0, 0.2})));
    EXPECT_EQ(away.outcome, MarkerTracker::Outcome::notVisible);
    EXPECT_FALSE(away.cameraTransform);
    EXPECT_TRUE(away.featurePoints.empty());

    // Almost along the table: the marker is a sliver, seen or not, never a pose.
    const auto grazing = tracker.track(lumaOf(table, syntheticCamera({0, 0.06, 0.6}, {0, 0, 0})));
    // The eye is 6 cm up and 60 cm away, a view of about 5.7 degrees above the table. Which of the
    // other outcomes is given is left open.
    EXPECT_NE(grazing.outcome, MarkerTracker::Outcome::tracked);

    // The fixed seed gives the same noise on every run, as the standard defines the sequence of
    // mt19937.
    std::mt19937 random(7);
    ARPixelPlane noise{640, 480, 1, std::vector<std::uint8_t>(640 * 480)};
    for (auto &byte : noise.bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    EXPECT_EQ(tracker.track(noise).outcome, MarkerTracker::Outcome::notVisible);

    // Planes are given as width, height, channels and bytes. Apart from the second, each has all
    // the bytes its size calls for: 320 x 240 with two channels needs 320 * 480, so only its
    // channel count can be the reason to refuse it.
    const ARPixelPlane unusable[] = {
        {33, 17, 1, std::vector<std::uint8_t>(33 * 17)},     // too small
        {640, 480, 1, std::vector<std::uint8_t>(100)},       // too few bytes
        {320, 240, 2, std::vector<std::uint8_t>(320 * 480)}, // not one byte a pixel
        {9000, 40, 1, std::vector<std::uint8_t>(9000 * 40)}, // too wide
    };
    for (const ARPixelPlane &plane : unusable) {
        EXPECT_EQ(tracker.track(plane).outcome, MarkerTracker::Outcome::unusableImage);
    }
}

// Writes text to a file in the temporary directory and returns its path. The process id in the
// name keeps test processes running side by side apart. The stream is a temporary that closes at
// the end of its statement, so the file is complete before anyone reads it.
std::filesystem::path writeFile(const std::string &name, const std::string &text) {
    const auto path = std::filesystem::temp_directory_path() / (std::to_string(getpid()) + name);
    std::ofstream(path) << text;
    return path;
}

TEST(MarkerTrackerTest, CalibrationFilesAndScaledIntrinsics) {
    // The synthetic camera's own intrinsics, calibrated at twice the size the frames come in.
    const auto good = writeFile("calibration.yml", R"(%YAML:1.0
---
image_width: 1280
image_height: 960
camera_matrix: !!opencv-matrix
   rows: 3
   cols: 3
   dt: d
   data: [ 1108.5125168440816, 0., 640., 0., 1108.5125168440816, 480., 0., 0., 1. ]
distortion_coefficients: !!opencv-matrix
   rows: 1
   cols: 5
   dt: d
   data: [ 0., 0., 0., 0., 0. ]
)");
    std::string error;
    // The error text is passed to the assertion below, so a failed read says why.
    const auto calibration = MarkerTracker::readCalibration(good, &error);
    ASSERT_TRUE(calibration) << error;
    EXPECT_EQ(calibration->distortion.size(), 5u);
    MarkerTracker tracker(MARKER_SIZE, calibration);
    const ARCamera camera = syntheticCamera({0.2, 0.4, 0.3}, {0, 0, 0});
    // Frames are half the calibrated width, so the focal length halves too: 1108.51 becomes
    // 554.26, which is 320 / tan(30°), the synthetic camera's own value.
    EXPECT_NEAR(tracker.calibrationFor({640, 480}).intrinsics.m11, camera.intrinsics.m11, 1e-9);
    const auto result = tracker.track(lumaOf(SimulatedTabletop(MARKER_SIZE), camera));
    ASSERT_TRUE(result.cameraTransform);
    EXPECT_LT(poseError(camera.transform, *result.cameraTransform).metres, POSITION_TOLERANCE);

    // The same in OpenCV's XML form, the data over several lines.
    const auto xml = MarkerTracker::readCalibration(writeFile("calibration.xml", R"(<?xml version="1.0"?>
<opencv_storage>
<image_width>1280</image_width>
<image_height>960</image_height>
<camera_matrix type_id="opencv-matrix">
  <rows>3</rows>
  <cols>3</cols>
  <dt>d</dt>
  <data>
    1108.5125168440816 0. 640. 0.
    1108.5125168440816 480. 0. 0. 1.</data></camera_matrix>
<distortion_coefficients type_id="opencv-matrix">
  <rows>5</rows><cols>1</cols><dt>d</dt>
  <data>0.1 -0.2 0. 0. 0.05</data></distortion_coefficients>
</opencv_storage>
)"),
                                                    &error);
    ASSERT_TRUE(xml) << error;
    EXPECT_EQ(xml->intrinsics.m11, calibration->intrinsics.m11);
    // The first index names the column: 480 is the sixth number of the row by row data, second row
    // and third column, and lands in m32.
    EXPECT_EQ(xml->intrinsics.m32, 480);
    EXPECT_EQ(xml->imageResolution, calibration->imageResolution);
    // The coefficients stand in a column here and in a row in the YAML file; both are read as a
    // flat list of five.
    EXPECT_EQ(xml->distortion, (std::vector<double>{0.1, -0.2, 0, 0, 0.05}));

    // Each text fails at a different point, such as two values for a 3 x 3 matrix, a list never
    // closed, no matrix at all, or a matrix whose focal lengths are zero. The binary text needs
    // its explicit length of 10, since a plain C string would end at the first zero byte.
    const std::pair<std::string, std::string> bad[] = {
        // A damaged XML header: OpenCV's own reader crashed on it.
        {"torn.xml", "<?xmlJJJJJlJ\nJmJJ="},
        {"short.yml",
         "%YAML:1.0\ncamera_matrix: !!opencv-matrix\n   rows: 3\n   cols: 3\n   data: [ 1., 2. ]\n"},
        {"garbage.yml", "%YAML:1.0\n---\ncamera_matrix: [ this is not\n"},
        {"nomatrix.yml", "%YAML:1.0\n---\nimage_width: 640\n"},
        {"zero.yml",
         "%YAML:1.0\n---\ncamera_matrix: !!opencv-matrix\n   rows: 3\n   cols: 3\n   dt: d\n   data: [ 0., "
         "0., 0., 0., 0., 0., 0., 0., 0. ]\n"},
        {"binary.yml", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
    };
    for (const auto &[name, text] : bad) {
        // Clearing stops a message left by the previous file from passing the check. None of these
        // file names contains the word looked for, so naming the file alone is not enough.
        error.clear();
        EXPECT_FALSE(MarkerTracker::readCalibration(writeFile(name, text), &error)) << name;
        EXPECT_NE(error.find("calibration"), std::string::npos) << name;
    }
    EXPECT_FALSE(MarkerTracker::readCalibration("/nonexistent/calibration.yml", &error));
}

} // namespace
} // namespace qz
