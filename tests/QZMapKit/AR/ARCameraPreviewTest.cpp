/*
 * Checks the camera background of the AR view, first through the whole map and then on a preview
 * object alone. The first test sends a coloured image through a scripted session, draws a snapshot
 * and compares pixels. The second hands malformed frames straight to the preview and expects no
 * textures until a well-formed one arrives.
 */
#include "AR/ARCameraPreview.h"

#include "AR/ARManager.h"
#include "AR/ScriptedARSession.h"
#include "Platform/GPU/GPUTexture.h"
#include "Renderer/GPUMapFixture.h"

#include <array>

namespace qz {
namespace {

using ARCameraPreviewTest = GPUMapFixture;

using RGB = std::array<int, 3>;

// An image in four quadrants: red, green above; blue, white below.
ARPixelBuffer quadrants() {
    constexpr int W = ScriptedARSession::WIDTH, H = ScriptedARSession::HEIGHT;
    std::vector<std::uint8_t> pixels(W * H * 3);
    const RGB colors[] = {{230, 30, 30}, {30, 200, 40}, {40, 60, 220}, {250, 250, 250}};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Row times two plus column picks the quadrant: a pixel at the lower left gives 1 * 2
            // + 0 = 2, blue.
            const RGB &c = colors[(y >= H / 2) * 2 + (x >= W / 2)];
            std::copy(c.begin(), c.end(), pixels.begin() + (y * W + x) * 3);
        }
    return ARPixelBuffer::fromRGB(pixels, W, H, W * 3);
}

// The luma and chroma planes come back as the colours they were made from, the right way up.
TEST_F(ARCameraPreviewTest, DrawsTheCameraImageInColour) {
    auto session = std::make_shared<ScriptedARSession>();
    map().startAR(LatLon(0, 0), session);
    session->show({}, {}, ScriptedARSession::camera(), quadrants());
    const auto image = snapshotter().snapshot(1);
    // AR ends before the first assertion that can return early, so a failed snapshot does not
    // leave the map in AR.
    map().stopAR();
    ASSERT_TRUE(image);

    auto pixel = [&](int x, int y) {
        const std::uint8_t *p = &image->pixels[(y * image->width + x) * 4];
        return RGB{p[0], p[1], p[2]};
    };
    // The points lie well inside the quadrants, since chroma has half the width of luma and
    // colours can blend along the borders. An image drawn upside down would show blue where the
    // first sample expects red.
    const struct {
        int x, y;
        RGB expected;
    } samples[] = {{80, 60, {230, 30, 30}},
                   {240, 60, {30, 200, 40}},
                   {80, 180, {40, 60, 220}},
                   {240, 180, {250, 250, 250}}};
    for (const auto &s : samples) {
        const RGB actual = pixel(s.x, s.y);
        // The small tolerance leaves room for rounding on the way from RGB to luma and chroma and
        // back.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], s.expected[c], 4) << "at " << s.x << ", " << s.y << " channel " << c;
    }
}

TEST_F(ARCameraPreviewTest, AFrameOfTheWrongShapeChangesNothing) {
    ARCameraPreview preview(map());
    ARFrame frame;
    frame.capturedImage = ScriptedARSession::grey();
    // The chroma plane is no longer half as wide as the luma plane.
    frame.capturedImage.planes[1].width += 3;
    preview.updateCameraTextures(frame);
    // A fresh image undoes the wrong width, so this frame fails for its short luma data alone.
    frame.capturedImage = ScriptedARSession::grey();
    frame.capturedImage.planes[0].bytes.resize(10);
    preview.updateCameraTextures(frame);
    frame.capturedImage.planes.pop_back();
    preview.updateCameraTextures(frame);
    EXPECT_FALSE(preview.hasReceivedFirstCameraFrame());
    EXPECT_EQ(preview.textureY(), nullptr);

    // A good frame after the bad ones shows that a rejected frame does not block later ones.
    frame.capturedImage = ScriptedARSession::grey();
    preview.updateCameraTextures(frame);
    EXPECT_TRUE(preview.hasReceivedFirstCameraFrame());
    EXPECT_EQ(preview.textureY()->width(), ScriptedARSession::WIDTH);
    EXPECT_EQ(preview.textureCbCr()->width(), ScriptedARSession::WIDTH / 2);
}

} // namespace
} // namespace qz
