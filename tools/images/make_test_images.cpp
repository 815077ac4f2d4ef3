// qz-make-test-images OUTDIR: one small picture in every texture format the engine reads, for the
// render tests: test-image.{png,jpg,gif,tiff} and test-image-{2,4}bpp.pvr (full mipmap chains).
// 64 x 64: a colour gradient, a black-and-white checker in the bottom-right quarter and a fully
// transparent top-left corner.
#include "PVRTCEncoder.h"

#include "Platform/Image/ImageEncoder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The 32-pixel checker quarter and the 16-pixel transparent corner do not overlap, so the order of
// the two overrides below does not matter.
qz::Image makeTestPicture() {
    const int size = 64;
    qz::Image image{size, size, std::vector<uint8_t>(size * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t *p = image.pixel(x, y);
            // At 64 pixels the gradients stay inside a byte: x * 4 and y * 4 end at 252, and the
            // third channel falls from 255 to 3 at x = y = 63. A larger size would wrap around.
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(255 - (x + y) * 2);
            p[3] = 255;
            // Squares are 8 pixels wide: (32, 32) gives 4 + 4 = 8, even and black, while (40, 32)
            // gives 9, odd and white. Alpha keeps its 255.
            if (x >= 32 && y >= 32)
                p[0] = p[1] = p[2] = ((x / 8 + y / 8) % 2) ? 255 : 0;
            if (x < 16 && y < 16)
                p[0] = p[1] = p[2] = p[3] = 0;
        }
    return image;
}

// Empty bytes count as failure, since encodePVR returns them for input it cannot encode. The flush
// pushes buffered data out first, so a late write error also shows in the result.
bool writeFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return !bytes.empty() && bool(out.flush());
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz-make-test-images OUTDIR\n");
        return 2;
    }
    std::filesystem::path directory = argv[1];
    std::error_code error;
    std::filesystem::create_directories(directory, error);

    const qz::Image picture = makeTestPicture();
    const std::pair<const char *, std::vector<uint8_t>> files[] = {
        {"test-image.png", qz::ImageEncoder::encodePNG(picture)},
        {"test-image.jpg", qz::ImageEncoder::encodeJPEG(picture, 90)},
        {"test-image.gif", qz::ImageEncoder::encodeGIF(picture)},
        {"test-image.tiff", qz::ImageEncoder::encodeTIFF(picture)},
        {"test-image-2bpp.pvr", qz::PVRTCEncoder::encodePVR(picture, 2, true)},
        {"test-image-4bpp.pvr", qz::PVRTCEncoder::encodePVR(picture, 4, true)},
    };
    for (const auto &[name, bytes] : files)
        if (!writeFile(directory / name, bytes)) {
            std::fprintf(stderr, "qz-make-test-images: cannot write %s\n", (directory / name).c_str());
            return 1;
        }
    return 0;
}
