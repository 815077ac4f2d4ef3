/*
 * Turns RGBA8 pixels in memory into PNG, JPEG, GIF or TIFF bytes by driving each format's C
 * library with memory output. An encoder checks the image, opens the library's handle, passes it
 * to a helper that sets the header and writes the rows from the top, then closes the handle
 * whether or not the helper succeeded. Output buffers and handles belong to the encoder rather
 * than to the helper, because the PNG and JPEG libraries report errors by longjmp out of the
 * helper. When a step fails the partial output is dropped and the result is empty.
 */
#include "Platform/Image/ImageEncoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace qz {
namespace {

bool isConsistent(const Image &image) {
    // Negative sizes are clamped to 0 first, since the cast alone would turn -1 into a huge
    // unsigned number. The byte count must match exactly because the row writers hand bare row
    // pointers to the libraries, with no bounds: a 2 x 3 image needs 24 bytes.
    return isAcceptableImageSize(uint64_t(std::max(image.width, 0)), uint64_t(std::max(image.height, 0))) &&
           image.pixels.size() == std::size_t(image.width) * image.height * 4;
}

// ---- PNG

struct PNGWriter {
    // Lives in the caller of the function that calls setjmp, so the vector and both handles are
    // still valid after an error jump.
    std::vector<uint8_t> bytes;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void writePNGBytes(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the PNGWriter that writePNGRows registers with png_set_write_fn.
    auto *writer = static_cast<PNGWriter *>(png_get_io_ptr(png));
    writer->bytes.insert(writer->bytes.end(), data, data + length);
}

// Memory needs no flushing, but a null callback would make libpng fall back on its stdio flush,
// which takes the io pointer for a FILE.
void flushPNG(png_structp) {}
// libpng does not allow its error callback to return, so this jumps back to the setjmp in
// writePNGRows.
void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

bool writePNGRows(PNGWriter &writer, const Image &image, bool fast) {
    png_structp png = writer.png;
    png_infop info = writer.info;
    // An error in any later libpng call arrives here as a non-zero result. Keep objects with
    // destructors out of this frame, as the jump would skip them.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &writer, writePNGBytes, flushPNG);
    // Level 1 is zlib's quickest, and naming a single filter spares libpng from trying several on
    // each row. Both must be set before the first row is written.
    if (fast) {
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.pixel(0, y));
    // Writes out the remaining compressed data and the end chunk; without it the file is
    // truncated.
    png_write_end(png, nullptr);
    return true;
}

// ---- JPEG

struct JPEGWriter {
    jpeg_compress_struct info{};
    jpeg_error_mgr errorManager{};
    std::jmp_buf jump;
    // Null with size 0 makes jpeg_mem_dest allocate the buffer itself. The final address and size
    // are stored here by jpeg_finish_compress.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
};

// libjpeg's default error_exit ends the process; this one returns control to writeJPEGRows
// instead, and like the default it must not return to the library.
[[noreturn]] void jpegFail(j_common_ptr info) {
    // info is the first member of JPEGWriter.
    std::longjmp(reinterpret_cast<JPEGWriter *>(info)->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}

bool writeJPEGRows(JPEGWriter &writer, const Image &image, int quality) {
    j_compress_ptr info = &writer.info;
    // Set before jpeg_create_compress, which can already report an error through jpegFail.
    if (setjmp(writer.jump))
        return false;
    jpeg_create_compress(info);
    jpeg_mem_dest(info, &writer.buffer, &writer.size);
    info->image_width = JDIMENSION(image.width);
    info->image_height = JDIMENSION(image.height);
    info->input_components = 4;
    // A libjpeg-turbo colour space: four bytes per pixel with the fourth ignored, so rows go in
    // without repacking.
    info->in_color_space = JCS_EXT_RGBA;
    // Needs in_color_space to be set, and resets quality and sampling, so those two are chosen
    // after it.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, std::clamp(quality, 1, 100), TRUE);
    // Full-resolution chroma: fixtures are small and sharp.
    for (int i = 0; i < info->num_components; ++i)
        info->comp_info[i].h_samp_factor = info->comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(info, TRUE);
    // The library advances next_scanline itself. The const_cast is needed for its signature,
    // though the row is only read.
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixel(0, int(info->next_scanline)));
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

// ---- GIF

constexpr int GIF_TRANSPARENT_INDEX = 6 * 7 * 6;

// giflib takes any count other than the requested length as a write error.
int writeGIFBytes(GifFileType *gif, const GifByteType *data, int length) {
    auto *bytes = static_cast<std::vector<uint8_t> *>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

// Rounds each channel to its nearest cube level and packs the levels with red as the most
// significant. For (255, 128, 0) the levels are 5, 3 and 0, giving (5 * 7 + 3) * 6 + 0 = 228.
// Visible colours use 0 to 251, so the transparent index 252 never collides with one.
GifByteType gifColorIndex(const uint8_t *pixel) {
    if (pixel[3] < 128)
        return GIF_TRANSPARENT_INDEX;
    int r = (pixel[0] * 5 + 127) / 255, g = (pixel[1] * 6 + 127) / 255, b = (pixel[2] * 5 + 127) / 255;
    return GifByteType((r * 7 + g) * 6 + b);
}

bool writeGIFImage(GifFileType *gif, const Image &image) {
    // The cube and the transparent index need 253 entries, and giflib accepts only powers of two.
    ColorMapObject *colors = GifMakeMapObject(256, nullptr);
    if (!colors)
        return false;
    // The index formula must stay the same as in gifColorIndex. Levels are spread over 0 to 255
    // with rounding: green level 3 becomes (765 + 3) / 6 = 128.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                colors->Colors[(r * 7 + g) * 6 + b] = {GifByteType((r * 255 + 2) / 5),
                                                       GifByteType((g * 255 + 3) / 6),
                                                       GifByteType((b * 255 + 2) / 5)};
    // Selects GIF89a, which the transparency extension requires. The screen descriptor call writes
    // the signature, so this comes first.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, image.width, image.height, 8, 0, colors) == GIF_OK;
    // giflib keeps its own copy of the map, so this one is freed whatever the result.
    GifFreeMapObject(colors);
    if (!ok)
        return false;

    bool transparent = false;
    // Looks at alpha bytes only, with the same threshold as gifColorIndex, and stops at the first
    // match. Opaque images get no extension.
    for (std::size_t i = 3; i < image.pixels.size() && !transparent; i += 4)
        transparent = image.pixels[i] < 128;
    if (transparent) {
        // A graphics control extension applies to the image that follows it, so it is written
        // before the image descriptor.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, GIF_TRANSPARENT_INDEX};
        GifByteType extension[4];
        std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR)
            return false;
    }
    if (EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_ERROR)
        return false;
    std::vector<GifPixelType> line(std::size_t(image.width));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            line[std::size_t(x)] = gifColorIndex(image.pixel(x, y));
        if (EGifPutLine(gif, line.data(), image.width) == GIF_ERROR)
            return false;
    }
    return true;
}

// ---- TIFF

struct TIFFWriter {
    // A file in memory with a read and write position. libtiff seeks back to patch offsets after
    // writing data, so appending alone would not do.
    std::vector<uint8_t> bytes;
    uint64_t offset = 0;
};

tmsize_t readTIFFBytes(thandle_t handle, void *out, tmsize_t length) {
    auto *writer = static_cast<TIFFWriter *>(handle);
    if (length <= 0 || writer->offset >= writer->bytes.size())
        return 0;
    // Reads are cut at the end: with 10 bytes and the position at 8, asking for 4 gives 2.
    std::size_t count = std::min<uint64_t>(uint64_t(length), writer->bytes.size() - writer->offset);
    std::memcpy(out, writer->bytes.data() + writer->offset, count);
    writer->offset += count;
    return tmsize_t(count);
}

tmsize_t writeTIFFBytes(thandle_t handle, void *data, tmsize_t length) {
    auto *writer = static_cast<TIFFWriter *>(handle);
    if (length <= 0)
        return 0;
    // Grows only when the write passes the end, so patching earlier bytes keeps the size. A gap
    // left by seeking past the end is filled with zeros.
    if (writer->bytes.size() < writer->offset + uint64_t(length))
        writer->bytes.resize(writer->offset + uint64_t(length));
    std::memcpy(writer->bytes.data() + writer->offset, data, std::size_t(length));
    writer->offset += uint64_t(length);
    return length;
}

toff_t seekTIFF(thandle_t handle, toff_t offset, int whence) {
    auto *writer = static_cast<TIFFWriter *>(handle);
    // Offsets are unsigned, so a backward seek relies on wrap-around: base 10 plus 2^64 - 4 gives
    // 6.
    uint64_t base = whence == SEEK_CUR ? writer->offset : whence == SEEK_END ? writer->bytes.size() : 0;
    writer->offset = base + offset;
    return writer->offset;
}

int closeTIFF(thandle_t) {
    return 0;
}
toff_t sizeTIFF(thandle_t handle) {
    return static_cast<TIFFWriter *>(handle)->bytes.size();
}
// Zero says that mapping is unavailable, and libtiff uses the read callback instead.
int mapTIFF(thandle_t, void **, toff_t *) {
    return 0;
}
void unmapTIFF(thandle_t, void *, toff_t) {}
// A non-zero result stops libtiff from going on to its global handlers, which print to stderr.
int silentTIFFHandler(TIFF *, void *, const char *, const char *, va_list) {
    return 1;
}

bool writeTIFFImage(TIFF *tiff, const Image &image) {
    // RGB accounts for three of the four samples, so the fourth has to be declared, here as
    // straight alpha. The strip size is set last because its default is computed from the width,
    // depth and sample count.
    uint16_t extraSamples[] = {EXTRASAMPLE_UNASSALPHA};
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width)) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height)) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extraSamples) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    // libtiff may modify the buffer it is given while encoding, so each row is copied out of the
    // const image.
    std::vector<uint8_t> row(image.bytesPerRow());
    for (int y = 0; ok && y < image.height; ++y) {
        std::memcpy(row.data(), image.pixel(0, y), row.size());
        ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
    }
    // TIFFClose returns nothing, so the flush is where a late write error can still be seen.
    return ok && TIFFFlush(tiff);
}

} // namespace

namespace {
std::vector<uint8_t> encodePNGImage(const Image &image, bool fast) {
    if (!isConsistent(image))
        return {};
    PNGWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!writer.png)
        return {};
    writer.info = png_create_info_struct(writer.png);
    bool ok = writer.info && writePNGRows(writer, image, fast);
    // Runs after an error jump too, and accepts a null info.
    png_destroy_write_struct(&writer.png, &writer.info);
    return ok ? std::move(writer.bytes) : std::vector<uint8_t>();
}
} // namespace

std::vector<uint8_t> ImageEncoder::encodePNG(const Image &image) {
    return encodePNGImage(image, false);
}

std::vector<uint8_t> ImageEncoder::encodeFastPNG(const Image &image) {
    return encodePNGImage(image, true);
}

bool ImageEncoder::writePNG(const Image &image, const std::string &path) {
    // Encoding comes before opening, so an image that cannot be encoded does not truncate an
    // existing file.
    std::vector<uint8_t> bytes = encodePNG(image);
    if (bytes.empty())
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing brings out errors held back by buffering. A stream that failed to open also ends up
    // false here.
    return bool(file.flush());
}

std::vector<uint8_t> ImageEncoder::encodeJPEG(const Image &image, int quality) {
    if (!isConsistent(image) || image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION)
        return {};
    JPEGWriter writer;
    // Fills in the default handlers, so the two overrides must follow it, and all of this must
    // precede jpeg_create_compress.
    writer.info.err = jpeg_std_error(&writer.errorManager);
    writer.errorManager.error_exit = jpegFail;
    writer.errorManager.output_message = jpegOutputMessage;
    bool ok = writeJPEGRows(writer, image, quality);
    std::vector<uint8_t> bytes;
    if (ok && writer.buffer)
        bytes.assign(writer.buffer, writer.buffer + writer.size);
    jpeg_destroy_compress(&writer.info);
    std::free(writer.buffer);
    return bytes;
}

std::vector<uint8_t> ImageEncoder::encodeGIF(const Image &image) {
    // GIF stores width and height in 16 bits each.
    if (!isConsistent(image) || image.width > 0xFFFF || image.height > 0xFFFF)
        return {};
    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, writeGIFBytes, &error);
    if (!gif)
        return {};
    bool ok = writeGIFImage(gif, image);
    // Closing writes the trailer and frees the handle, so it stands first in the expression to run
    // even when the image failed.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    return ok ? bytes : std::vector<uint8_t>();
}

std::vector<uint8_t> ImageEncoder::encodeTIFF(const Image &image) {
    if (!isConsistent(image))
        return {};
    TIFFWriter writer;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return {};
    TIFFOpenOptionsSetErrorHandlerExtR(options, silentTIFFHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, silentTIFFHandler, nullptr);
    TIFF *tiff = TIFFClientOpenExt("memory", "w", &writer, readTIFFBytes, writeTIFFBytes, seekTIFF, closeTIFF,
                                   sizeTIFF, mapTIFF, unmapTIFF, options);
    // The open call has copied the handlers, so the options can go before its result is checked.
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return {};
    bool ok = writeTIFFImage(tiff, image);
    // Closing may still call back into the writer, so the bytes are moved out only afterwards.
    TIFFClose(tiff);
    return ok ? std::move(writer.bytes) : std::vector<uint8_t>();
}

} // namespace qz
