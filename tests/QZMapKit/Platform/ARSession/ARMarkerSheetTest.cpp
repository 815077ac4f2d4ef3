#include "Platform/ARSession/ARMarkerSheet.h"
#include "Platform/ARSession/MarkerTracker.h"

#include <gtest/gtest.h>

#include <regex>

namespace qz {
namespace {

// The PNG's marker, seen straight on, is the one the tracker follows.
TEST(ARMarkerSheetTest, PrintedImageIsTheTrackedMarker) {
    const Image image = ARMarkerSheet::image(0.10, 300);
    // 10 cm at 300 dpi is 1181 pixels, in six cells plus a cell of margin on each side.
    EXPECT_EQ(image.width, 197 * 8);
    ARPixelPlane luma{image.width, image.height, 1, {}};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            luma.bytes.push_back(image.pixel(x, y)[0]);
        }
    }
    MarkerTracker tracker(0.10, std::nullopt);
    const auto result = tracker.track(luma);
    ASSERT_EQ(result.outcome, MarkerTracker::Outcome::tracked);
    // Straight above the marker's centre.
    const Vector3 eye = *result.cameraTransform * Vector3::zero();
    EXPECT_NEAR(eye.x, 0, 1e-3);
    EXPECT_NEAR(eye.z, 0, 1e-3);
    EXPECT_GT(eye.y, 0);
}

TEST(ARMarkerSheetTest, PDFIsWellFormedAndTrueToSize) {
    const std::string pdf = ARMarkerSheet::pdf(0.10);
    ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    // Every cross-reference entry points at its object.
    const std::size_t xref = std::stoul(pdf.substr(pdf.rfind("startxref\n") + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    for (int object = 1; object <= 5; ++object) {
        const std::size_t offset = std::stoul(pdf.substr(xref + 9 + 20 * object, 10));
        EXPECT_EQ(pdf.compare(offset, 8, std::to_string(object) + " 0 obj\n"), 0) << object;
    }
    // The stream's length is right.
    const std::smatch length = [&] {
        std::smatch m;
        std::regex_search(pdf, m, std::regex("/Length (\\d+) >>\nstream\n"));
        return m;
    }();
    ASSERT_FALSE(length.empty());
    const std::size_t start = length.position(0) + length.length(0);
    EXPECT_EQ(pdf.compare(start + std::stoul(length[1]), 9, "endstream"), 0);
    // 100 mm is 283.46 points: six cells of 47.24.
    EXPECT_NE(pdf.find(" 47.24 47.24 re f"), std::string::npos);
    EXPECT_NE(pdf.find("must measure 100 mm"), std::string::npos);
    // A bad size setting falls back to the default, never to a broken page.
    EXPECT_EQ(ARMarkerSheet::pdf(std::nan("")), pdf);
}

} // namespace
} // namespace qz
