/*
 * Writes an image through libpng into a byte vector in memory. The encoder checks the image and
 * owns the libpng structures, while a helper does the writing under a setjmp. Any libpng error
 * there jumps back to it and ends as an empty result.
 */
#include "FastPNGEncoder.h"

#include <png.h>

namespace qz {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *bytes = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Needed although empty: given null, libpng would use its default flush, which takes the io
// pointer for a FILE.
void flush(png_structp) {}

// libpng requires that an error handler does not return.
[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Apart from the caller so that nothing with a destructor lives across the longjmp.
bool writeRows(png_structp png, png_infop info, const Image &image, std::vector<uint8_t> &bytes) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &bytes, appendBytes, flush);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.pixel(0, y));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::vector<uint8_t> FastPNGEncoder::encode(const Image &image) {
    // libpng reads width * 4 bytes from each row, so a 256 x 256 image must hold exactly 262144
    // bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> bytes;
    bool ok = info && writeRows(png, info, image, bytes);
    png_destroy_write_struct(&png, &info);
    // After an error the vector may hold part of a file, so it is dropped.
    return ok ? bytes : std::vector<uint8_t>();
}

} // namespace qz
