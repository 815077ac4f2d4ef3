/*
 * Checks image decoding by encoding one small fixture in five formats and comparing the decoded
 * pixels with values computed here. Each row of the format table pairs an encoder with the alpha
 * handling and error allowed for that format, and the decoder tests draw their data from it.
 * Further tests probe format detection, damaged or oversized files and encoder input that
 * contradicts itself. The CRC helper lets a patched PNG header keep a matching checksum.
 */
#include "Platform/Image/ImageDecoder.h"
#include "Platform/Image/ImageEncoder.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <webp/encode.h>

namespace qz {
namespace {

// 6 x 4, not square, so swapped axes show: a gradient, one half-transparent pixel at (1, 0) and one
// fully transparent pixel at (4, 2).
Image makeFixture(bool opaque = false) {
    // The gradient stays inside a byte: at (5, 3) it is 200, 180 and 250 - 100 - 90 = 60, so no
    // channel wraps.
    Image image{6, 4, std::vector<uint8_t>(6 * 4 * 4)};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint8_t *p = image.pixel(x, y);
            p[0] = uint8_t(40 * x);
            p[1] = uint8_t(60 * y);
            p[2] = uint8_t(250 - 20 * x - 30 * y);
            p[3] = 255;
        }
    if (!opaque) {
        uint8_t *half = image.pixel(1, 0);
        half[0] = 200, half[1] = 100, half[2] = 50, half[3] = 128;
        uint8_t *clear = image.pixel(4, 2);
        clear[0] = clear[1] = clear[2] = clear[3] = 0;
    }
    return image;
}

// Scales straight colours by alpha with rounding: 200 at alpha 128 gives (25600 + 127) / 255 =
// 100. The formats with tolerance 0 need the decoder to round to these same values. Alpha 255
// leaves a colour unchanged and alpha 0 clears it.
Image premultiplied(Image image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            image.pixels[i + c] = uint8_t((image.pixels[i + c] * image.pixels[i + 3] + 127) / 255);
    return image;
}

// Walks the bytes of a only, so b must be at least as long; the caller asserts the decoded size
// first.
int maxDifference(const Image &a, const Image &b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

std::vector<uint8_t> encodeLosslessWebP(const Image &image) {
    uint8_t *output = nullptr;
    // libwebp allocates the output, so it is copied and then released with WebPFree. On failure
    // the size is 0, which gives an empty vector.
    std::size_t size = WebPEncodeLosslessRGBA(image.pixels.data(), image.width, image.height,
                                              int(image.bytesPerRow()), &output);
    std::vector<uint8_t> bytes(output, output + size);
    WebPFree(output);
    return bytes;
}

enum class Alpha { kept, allOrNothing, dropped };

struct Format {
    const char *name;
    std::function<std::vector<uint8_t>(const Image &)> encode;
    Alpha alpha;
    int tolerance; // per channel
};

const Format FORMATS[] = {
    {"PNG", ImageEncoder::encodePNG, Alpha::kept, 0},
    {"JPEG", [](const Image &image) { return ImageEncoder::encodeJPEG(image, 100); }, Alpha::dropped, 6},
    // A 6 x 7 x 6 colour cube is up to half a step (26) off.
    {"GIF", ImageEncoder::encodeGIF, Alpha::allOrNothing, 26},
    {"TIFF", ImageEncoder::encodeTIFF, Alpha::kept, 1},
    {"WebP", encodeLosslessWebP, Alpha::kept, 0},
};

TEST(ImageDecoderTest, DecodesEveryFormatPremultipliedAndFlipped) {
    for (const Format &format : FORMATS) {
        SCOPED_TRACE(format.name);
        const Image source = makeFixture(format.alpha == Alpha::dropped);
        std::vector<uint8_t> bytes = format.encode(source);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(ImageDecoder::isImageData(bytes));

        std::optional<Image> image = ImageDecoder::decode(bytes, false);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 6);
        EXPECT_EQ(image->height, 4);
        ASSERT_EQ(image->pixels.size(), 6u * 4 * 4);
        Image expected = premultiplied(source);
        // The half-transparent pixel comes back opaque from GIF, so its straight colour is
        // expected in place of the premultiplied 100, 50, 25.
        if (format.alpha == Alpha::allOrNothing) {
            uint8_t *half = expected.pixel(1, 0);
            half[0] = 200, half[1] = 100, half[2] = 50, half[3] = 255;
        }
        EXPECT_LE(maxDifference(*image, expected), format.tolerance);
        if (format.alpha == Alpha::kept) {
            const uint8_t *half = image->pixel(1, 0);
            EXPECT_NEAR(half[0], 100, 1);
            EXPECT_NEAR(half[1], 50, 1);
            EXPECT_NEAR(half[2], 25, 1);
            EXPECT_EQ(half[3], 128);
        }
        if (format.alpha != Alpha::dropped) {
            EXPECT_EQ(std::vector<uint8_t>(image->pixel(4, 2), image->pixel(4, 2) + 4),
                      std::vector<uint8_t>(4, 0));
        }

        std::optional<Image> flipped = ImageDecoder::decode(bytes, true);
        ASSERT_TRUE(flipped);
        // Row 0 of the flipped image must equal row 3 of the other. Comparing two decodes of the
        // same bytes, not the source, allows an exact match even for the lossy formats.
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(0, std::memcmp(flipped->pixel(0, y), image->pixel(0, 3 - y), image->bytesPerRow()))
                << y;
    }
}

TEST(ImageDecoderTest, FirstByteSelectsTheFormat) {
    struct Case {
        std::vector<uint8_t> data;
        bool isImage;
    };
    // A lone 0x89 counts as an image, but RIFF data needs WEBP at byte 8, because other kinds such
    // as WAVE share the container.
    const Case cases[] = {
        {{}, false},
        {{0x89}, true},
        {{0xFF, 0xD8}, true},
        {{'G', 'I', 'F'}, true},
        {{'I', 'I'}, true},
        {{'M', 'M'}, true},
        {{0x34, 0x00}, false},
        {{'P', 'V', 'R'}, false},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, true},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.data));
        EXPECT_EQ(ImageDecoder::isImageData(c.data), c.isImage);
    }
    EXPECT_FALSE(ImageDecoder::decode(std::vector<uint8_t>{0x34, 0, 0, 0}, false));

    // The first byte alone decides: PNG bytes behind a JPEG or TIFF first byte are no image.
    std::vector<uint8_t> png = ImageEncoder::encodePNG(makeFixture());
    std::vector<uint8_t> notPNG = png;
    // The first byte still says PNG, so it is the broken signature that has to make decoding fail.
    notPNG[1] = 'X';
    EXPECT_FALSE(ImageDecoder::decode(notPNG, false));
    for (uint8_t first : {uint8_t(0xFF), uint8_t('I'), uint8_t('G')}) {
        std::vector<uint8_t> data = png;
        data[0] = first;
        EXPECT_FALSE(ImageDecoder::decode(data, false)) << int(first);
    }
}

uint32_t crc32(const uint8_t *data, std::size_t length) {
    uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // Bits go lowest first. 0u - (crc & 1) is all ones when bit 0 is set and zero otherwise,
        // so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void putBE32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

TEST(ImageDecoderTest, HostileDataGivesNone) {
    const Image fixture = makeFixture();
    struct Case {
        const char *name;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    for (const Format &format : FORMATS) {
        std::vector<uint8_t> bytes = format.encode(fixture);
        // The subtraction is unsigned, so every encoder must give at least 20 bytes; a shorter
        // result would wrap to a huge length.
        for (std::size_t length : {std::size_t(1), std::size_t(8), bytes.size() / 2, bytes.size() - 20})
            cases.push_back({format.name, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length))});
        std::vector<uint8_t> garbage(bytes.size());
        // The fixed formula gives the same bytes on every run. The real first byte is put back
        // afterwards so that the data is still taken for this format.
        for (std::size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = uint8_t(i * 7919 + 13);
        garbage[0] = bytes[0];
        cases.push_back({format.name, garbage});
    }

    // Headers that claim more pixels than any texture may have.
    std::vector<uint8_t> png = ImageEncoder::encodePNG(fixture);
    // Width is at byte 16 and height at 20 of a PNG. The checksum at 29 covers the 4 type bytes
    // from 12 and the 13 data bytes, 17 in all. It is computed last, or the header could be
    // refused for its checksum and not for its size.
    putBE32(&png[16], 100000);
    putBE32(&png[20], 100000);
    putBE32(&png[29], crc32(&png[12], 17));
    cases.push_back({"huge PNG", png});
    std::vector<uint8_t> gif = ImageEncoder::encodeGIF(fixture);
    // Width and height are two-byte fields at 6 and 8, so both become 65535.
    gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
    cases.push_back({"huge GIF", gif});
    std::vector<uint8_t> jpeg = ImageEncoder::encodeJPEG(fixture, 90);
    // Starts after the two-byte start marker and looks for a baseline frame header, FF C0. Height
    // lies 5 bytes and width 7 bytes from the marker. If the encoder wrote another frame type,
    // nothing would be patched and the checks below would fail on a valid file.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = jpeg[i + 6] = jpeg[i + 7] = jpeg[i + 8] = 0xFF;
            break;
        }
    cases.push_back({"huge JPEG", jpeg});

    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.data.size()) + " bytes");
        EXPECT_FALSE(ImageDecoder::decode(c.data, false));
        EXPECT_FALSE(ImageDecoder::decode(c.data, true));
    }
}

TEST(ImageEncoderTest, RefusesInconsistentImages) {
    // An empty image, one with 15 bytes where 2 x 2 x 4 = 16 are needed, and one with a negative
    // width.
    const Image cases[] = {{}, {2, 2, std::vector<uint8_t>(15)}, {-1, 4, {}}};
    for (const Image &image : cases) {
        EXPECT_TRUE(ImageEncoder::encodePNG(image).empty());
        EXPECT_TRUE(ImageEncoder::encodeJPEG(image, 80).empty());
        EXPECT_TRUE(ImageEncoder::encodeGIF(image).empty());
        EXPECT_TRUE(ImageEncoder::encodeTIFF(image).empty());
    }
}

} // namespace
} // namespace qz
