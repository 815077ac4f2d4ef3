// qz-pvrtc-encode IN OUT.pvr [--bpp 2|4] [--mipmaps]: compresses a PNG, JPEG, GIF or TIFF image
// (width and height powers of two) to a PVRTC PVR v2 file. Colours are stored as the image decoder
// delivers them, i.e. premultiplied like every other texture of the engine.
#include "PVRTCEncoder.h"

#include "Platform/Image/ImageDecoder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: qz-pvrtc-encode IN.png OUT.pvr [--bpp 2|4] [--mipmaps]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> paths;
    int bitsPerPixel = 4;
    bool mipmaps = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--mipmaps")
            mipmaps = true;
        else if (argument == "--bpp" && i + 1 < argc)
            bitsPerPixel = std::stoi(argv[++i]);
        else if (argument.starts_with("--"))
            return usage();
        else
            paths.push_back(argument);
    }
    if (paths.size() != 2 || (bitsPerPixel != 2 && bitsPerPixel != 4))
        return usage();

    std::ifstream in(paths[0], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<qz::Image> image = qz::ImageDecoder::decode(bytes, false);
    if (!in || !image) {
        std::fprintf(stderr, "qz-pvrtc-encode: cannot read an image from %s\n", paths[0].c_str());
        return 1;
    }
    std::vector<uint8_t> pvr = qz::PVRTCEncoder::encodePVR(*image, bitsPerPixel, mipmaps);
    if (pvr.empty()) {
        std::fprintf(stderr, "qz-pvrtc-encode: %dx%d is not a power-of-two size\n", image->width,
                     image->height);
        return 1;
    }
    std::ofstream out(paths[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(pvr.data()), std::streamsize(pvr.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "qz-pvrtc-encode: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    return 0;
}
