/*
 * Turns encoded PNG, JPEG, GIF, WebP or TIFF bytes held in memory into a top-down RGBA8 image with
 * premultiplied alpha. decode() picks a format from the leading bytes and hands over to that
 * format's function, which sets up the library and checks the size before allocating pixels. PNG,
 * GIF and TIFF read through callbacks that keep an offset into the caller's span, so the bytes
 * must stay valid during the call. Failure is passed up as false and becomes an empty optional,
 * and an optional row flip comes last.
 */
#include "Platform/Image/ImageDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

namespace qz {
namespace {

// Every libpng and libjpeg error unwinds with longjmp to the frame that called setjmp. Those frames
// keep their state in structs owned by the caller and hold no C++ objects of their own, so a jump
// never skips a destructor.

// ---- PNG

struct PNGReader {
    std::span<const uint8_t> data;
    // Stays at or below data.size(), which keeps the remaining-byte subtraction in readPNGBytes()
    // from wrapping round.
    std::size_t offset = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void readPNGBytes(png_structp png, png_bytep out, png_size_t length) {
    auto *reader = static_cast<PNGReader *>(png_get_io_ptr(png));
    // png_error() does not return, so the copy below is reached only when the full length is
    // available.
    if (length > reader->data.size() - reader->offset)
        png_error(png, "truncated");
    std::memcpy(out, reader->data.data() + reader->offset, length);
    reader->offset += length;
}

void pngError(png_structp png, png_const_charp) {
    // libpng requires its error handler not to return; during reading this lands in the setjmp
    // branch of readPNG().
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

bool readPNG(PNGReader &reader, Image &out) {
    png_structp png = reader.png;
    png_infop info = reader.info;
    // Has to precede the reading calls, because an error in them jumps back here with a non-zero
    // result.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &reader, readPNGBytes);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!isAcceptableImageSize(width, height))
        return false;
    // Raw sample values, no gamma or colour-space conversion: terrain tiles carry heights in RGB.
    png_set_expand(png);
    // Expansion has already turned palettes into RGB and small grey samples into 8 bits; this
    // reduces 16-bit samples and the next call widens grey to three channels.
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_byte colorType = png_get_color_type(png, info);
    // A tRNS chunk has already become an alpha channel through the expansion, so filler is added
    // only when there is neither. Opaque files thus end up with four channels too.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Interlaced files need several passes over the rows and others need one. The passes refine
    // the same buffer, so it must keep its contents between them.
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows are written straight into the image, so a row size other than four bytes per pixel
    // would not fit its layout.
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
        return false;
    out.width = int(width);
    out.height = int(height);
    out.pixels.assign(std::size_t(width) * height * 4, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, out.pixel(0, int(y)), nullptr);
    return true;
}

void premultiply(Image &image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        unsigned a = image.pixels[i + 3];
        if (a == 255)
            continue;
        // Adding 127 rounds to the nearest integer: a sample of 200 at alpha 128 gives (25600 +
        // 127) / 255 = 100. Alpha 0 clears the colour.
        for (int c = 0; c < 3; ++c)
            image.pixels[i + c] = uint8_t((image.pixels[i + c] * a + 127) / 255);
    }
}

bool decodePNG(std::span<const uint8_t> data, Image &out) {
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0)
        return false;
    PNGReader reader{data};
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!reader.png)
        return false;
    reader.info = png_create_info_struct(reader.png);
    // The info struct can be null here, in which case reading is skipped and the destroy call
    // below still releases the read struct.
    bool ok = reader.info && readPNG(reader, out);
    png_destroy_read_struct(&reader.png, &reader.info, nullptr);
    // Premultiplying waits until the last pass is done, since interlaced passes work on the
    // unmodified samples.
    if (ok)
        premultiply(out);
    return ok;
}

// ---- JPEG

// A hostile progressive file can hold thousands of tiny scans that each cost a full pass.
constexpr int MAX_JPEG_SCANS = 1000;

struct JPEGReader {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errorManager{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    // info is the first member of JPEGReader.
    std::longjmp(reinterpret_cast<JPEGReader *>(info)->jump, 1);
}

void jpegEmitMessage(j_common_ptr info, int level) {
    // Data that ends early decodes as grey; a truncated download is not an image.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        jpegFail(info);
}

void jpegOutputMessage(j_common_ptr) {}

void jpegProgress(j_common_ptr info) {
    // libjpeg calls this as it works through the input. Scan 1000 is still accepted, and scan 1001
    // aborts the decode.
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MAX_JPEG_SCANS)
        jpegFail(info);
}

// Converts CMYK samples in place to opaque RGB, reading the fourth byte as black before it is
// overwritten with alpha. Inverted data already stores 255 minus the ink: samples 200 and 128 give
// 200 * 128 / 255, about 100. Without inversion, inks 55 and 127 are first turned into the same
// 200 and 128.
void convertAdobeCMYK(Image &image, bool inverted) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        unsigned k = inverted ? image.pixels[i + 3] : 255 - image.pixels[i + 3];
        for (int c = 0; c < 3; ++c) {
            unsigned v = inverted ? image.pixels[i + c] : 255 - image.pixels[i + c];
            image.pixels[i + c] = uint8_t((v * k + 127) / 255);
        }
        image.pixels[i + 3] = 255;
    }
}

bool readJPEG(JPEGReader &reader, std::span<const uint8_t> data, Image &out, bool &cmyk) {
    j_decompress_ptr info = &reader.info;
    if (setjmp(reader.jump))
        return false;
    jpeg_create_decompress(info);
    info->mem->max_memory_to_use = long(2 * MAX_IMAGE_BYTES);
    // Creating the decompressor clears most of the struct, so the memory limit and progress hook
    // are set after it, while the error manager has to be in place before it.
    info->progress = &reader.progress;
    jpeg_mem_src(info, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!isAcceptableImageSize(info->image_width, info->image_height))
        return false;
    cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    // libjpeg does not convert CMYK to RGB, so those files are fetched as four raw channels and
    // converted by the caller. For the rest, the RGBA output fills alpha with 255.
    info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(info);
    // Confirms that the output rows have the checked dimensions and four bytes per pixel before
    // they are written into the image.
    if (info->output_components != 4 || info->output_width != info->image_width ||
        info->output_height != info->image_height)
        return false;
    out.width = int(info->output_width);
    out.height = int(info->output_height);
    out.pixels.assign(std::size_t(out.width) * out.height * 4, 0);
    // libjpeg advances output_scanline with each row read, so it serves as both loop counter and
    // destination row.
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = out.pixel(0, int(info->output_scanline));
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
    }
    return true;
}

bool decodeJPEG(std::span<const uint8_t> data, Image &out) {
    JPEGReader reader;
    reader.info.err = jpeg_std_error(&reader.errorManager);
    reader.errorManager.error_exit = jpegFail;
    reader.errorManager.emit_message = jpegEmitMessage;
    reader.errorManager.output_message = jpegOutputMessage;
    reader.progress.progress_monitor = jpegProgress;
    bool cmyk = false;
    bool ok = readJPEG(reader, data, out, cmyk);
    // The marker flag tells which way the CMYK samples are stored, and it is read while the
    // decompressor still exists.
    bool adobe = reader.info.saw_Adobe_marker;
    jpeg_destroy_decompress(&reader.info);
    if (ok && cmyk)
        convertAdobeCMYK(out, adobe);
    return ok;
}

// ---- GIF

struct GIFReader {
    std::span<const uint8_t> data;
    std::size_t offset = 0;
};

int readGIFBytes(GifFileType *gif, GifByteType *out, int length) {
    auto *reader = static_cast<GIFReader *>(gif->UserData);
    // A request past the end is shortened to what remains, and giflib treats the short count as a
    // read failure. A negative length becomes zero.
    std::size_t count =
        std::min<std::size_t>(std::size_t(std::max(length, 0)), reader->data.size() - reader->offset);
    std::memcpy(out, reader->data.data() + reader->offset, count);
    reader->offset += count;
    return int(count);
}

bool readGIFFrame(GifFileType *gif, int transparentIndex, Image &out) {
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return false;
    const GifImageDesc &desc = gif->Image;
    const ColorMapObject *colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    // A frame's own palette takes precedence over the global one; with neither, the indices have
    // no colours. Refusing negative offsets keeps the row pointers inside the canvas.
    if (!colors || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
        return false;
    // The frame is drawn onto the logical screen; a frame reaching past it widens the canvas.
    long width = std::max<long>(gif->SWidth, long(desc.Left) + desc.Width);
    // For example, a screen 100 wide with a frame 40 wide at left offset 80 gives a canvas 120
    // wide.
    long height = std::max<long>(gif->SHeight, long(desc.Top) + desc.Height);
    if (!isAcceptableImageSize(uint64_t(width), uint64_t(height)))
        return false;
    out.width = int(width);
    out.height = int(height);
    // Zero bytes are transparent black, so whatever the frame leaves uncovered stays transparent.
    out.pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0);

    std::vector<GifPixelType> line(std::size_t(desc.Width));
    auto readRow = [&](int y) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
            return false;
        uint8_t *pixel = out.pixel(desc.Left, desc.Top + y);
        for (GifPixelType index : line) {
            // Transparent indices and those beyond the palette leave the pixel transparent. Alpha
            // is therefore 0 or 255, and no premultiplying is needed.
            if (int(index) != transparentIndex && int(index) < colors->ColorCount) {
                const GifColorType &color = colors->Colors[index];
                pixel[0] = color.Red;
                pixel[1] = color.Green;
                pixel[2] = color.Blue;
                pixel[3] = 255;
            }
            pixel += 4;
        }
        return true;
    };
    if (desc.Interlace) {
        // Interlaced rows arrive in four passes. A frame 10 rows high sends 0 and 8, then 4, then
        // 2 and 6, then 1, 3, 5, 7 and 9.
        const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < desc.Height; y += steps[pass])
                if (!readRow(y))
                    return false;
    } else {
        for (int y = 0; y < desc.Height; ++y)
            if (!readRow(y))
                return false;
    }
    return true;
}

bool readGIF(GifFileType *gif, Image &out) {
    // This value matches no palette index, so a frame without a graphics control block has no
    // transparent colour.
    int transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        // Only the first frame is decoded. The transparent index must come from an extension ahead
        // of it, which is why the records are walked in order.
        if (type == IMAGE_DESC_RECORD_TYPE)
            return readGIFFrame(gif, transparentIndex, out);
        if (type != EXTENSION_RECORD_TYPE)
            return false;
        int code = 0;
        GifByteType *extension = nullptr;
        if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR)
            return false;
        // The first byte of an extension block is its length, and a graphics control block holds
        // four bytes after it.
        if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] == 4) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(extension[0], extension + 1, &control) == GIF_OK)
                transparentIndex = control.TransparentColor;
        }
        // The remaining sub-blocks have to be consumed until giflib returns null, or the next
        // record would be read from the middle of this one.
        while (extension)
            if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR)
                return false;
    }
}

bool isWebP(std::span<const uint8_t> data) {
    // The length test comes first because the second tag occupies bytes 8 to 11.
    return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 &&
           std::memcmp(data.data() + 8, "WEBP", 4) == 0;
}

bool decodeWebP(std::span<const uint8_t> data, Image &out) {
    int width = 0, height = 0;
    if (!WebPGetInfo(data.data(), data.size(), &width, &height) || !isAcceptableImageSize(width, height))
        return false;
    // The buffer is sized from the header before decoding, and its size and row stride are passed
    // on so libwebp can check that the output fits.
    out = {width, height, std::vector<uint8_t>(std::size_t(width) * height * 4)};
    if (!WebPDecodeRGBAInto(data.data(), data.size(), out.pixels.data(), out.pixels.size(),
                            int(out.bytesPerRow())))
        return false;
    // This libwebp call gives straight alpha, unlike the form the other decoders return.
    premultiply(out);
    return true;
}

bool decodeGIF(std::span<const uint8_t> data, Image &out) {
    GIFReader reader{data};
    int error = 0;
    GifFileType *gif = DGifOpen(&reader, readGIFBytes, &error);
    if (!gif)
        return false;
    bool ok = readGIF(gif, out);
    DGifCloseFile(gif, &error);
    return ok;
}

// ---- TIFF

struct TIFFReader {
    std::span<const uint8_t> data;
    uint64_t offset = 0;
};

tmsize_t readTIFFBytes(thandle_t handle, void *out, tmsize_t length) {
    auto *reader = static_cast<TIFFReader *>(handle);
    // Seeking may leave the offset beyond the end; testing that here keeps the subtraction below
    // from wrapping.
    if (length <= 0 || reader->offset >= reader->data.size())
        return 0;
    std::size_t count = std::min<uint64_t>(uint64_t(length), reader->data.size() - reader->offset);
    std::memcpy(out, reader->data.data() + reader->offset, count);
    reader->offset += count;
    return tmsize_t(count);
}

tmsize_t writeTIFFBytes(thandle_t, void *, tmsize_t) {
    return 0;
}

toff_t seekTIFF(thandle_t handle, toff_t offset, int whence) {
    auto *reader = static_cast<TIFFReader *>(handle);
    uint64_t base = whence == SEEK_CUR ? reader->offset : whence == SEEK_END ? reader->data.size() : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return toff_t(-1);
    // The arithmetic is unsigned, so a backward seek, passed as a huge offset, wraps to the right
    // place: from 100, an offset of -20 lands on 80.
    reader->offset = base + offset;
    return reader->offset;
}

int closeTIFF(thandle_t) {
    return 0;
}
toff_t sizeTIFF(thandle_t handle) {
    return static_cast<TIFFReader *>(handle)->data.size();
}
int mapTIFF(thandle_t, void **, toff_t *) {
    // Zero reports that no mapping is available, so libtiff uses the read and seek callbacks.
    return 0;
}
void unmapTIFF(thandle_t, void *, toff_t) {}
int silentTIFFHandler(TIFF *, void *, const char *, const char *, va_list) {
    // A non-zero result tells libtiff the message is dealt with, so its global handler is not
    // called.
    return 1;
}

bool readTIFF(TIFF *tiff, Image &out) {
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        return false;
    if (!isAcceptableImageSize(width, height))
        return false;
    // libtiff writes the reason for a refusal here and expects room for 1024 characters. The text
    // is dropped.
    char message[1024];
    if (!TIFFRGBAImageOK(tiff, message))
        return false;
    // Packed ABGR words, alpha already associated as the texture wants it.
    std::vector<uint32_t> raster(std::size_t(width) * height);
    // Asking for a top-left origin gives rows from top to bottom, where libtiff's plain RGBA call
    // would start at the bottom. The final 1 stops at the first read error.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
        return false;
    out.width = int(width);
    out.height = int(height);
    out.pixels.resize(raster.size() * 4);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        // The accessors pick channels by shifting the word, so the byte order in the image does
        // not depend on the machine.
        out.pixels[i * 4 + 0] = uint8_t(TIFFGetR(raster[i]));
        out.pixels[i * 4 + 1] = uint8_t(TIFFGetG(raster[i]));
        out.pixels[i * 4 + 2] = uint8_t(TIFFGetB(raster[i]));
        out.pixels[i * 4 + 3] = uint8_t(TIFFGetA(raster[i]));
    }
    return true;
}

bool decodeTIFF(std::span<const uint8_t> data, Image &out) {
    TIFFReader reader{data};
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, silentTIFFHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, silentTIFFHandler, nullptr);
    // Limits each single libtiff allocation, since sizes in the file's tags can demand far more
    // than the pixels need.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(MAX_IMAGE_BYTES));
    TIFF *tiff = TIFFClientOpenExt("memory", "rm", &reader, readTIFFBytes, writeTIFFBytes, seekTIFF,
                                   closeTIFF, sizeTIFF, mapTIFF, unmapTIFF, options);
    // libtiff copies the settings while opening, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return false;
    bool ok = readTIFF(tiff, out);
    TIFFClose(tiff);
    return ok;
}

void flipRows(Image &image) {
    std::size_t stride = image.bytesPerRow();
    // The indices meet in the middle: with 5 rows, 0 swaps with 4 and 1 with 3, and row 2 stays.
    // Images of one row are unchanged.
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.pixel(0, top), image.pixel(0, top) + stride, image.pixel(0, bottom));
}

} // namespace

bool ImageDecoder::isImageData(std::span<const uint8_t> data) {
    if (data.empty())
        return false;
    // A quick test that promises no successful decode: apart from the RIFF case, only the first
    // byte is examined.
    switch (data[0]) {
    case 0x89:
    case 0xFF:
    case 'G':
    case 'I':
    case 'M':
        return true;
    case 'R':
        return isWebP(data);
    default:
        return false;
    }
}

std::optional<Image> ImageDecoder::decode(std::span<const uint8_t> data, bool flipVertically) {
    if (!isImageData(data))
        return std::nullopt;
    Image image;
    bool ok = false;
    try {
        // isImageData() has already refused empty input, so the first byte exists and the default
        // branch is reached only for 'I' or 'M', the TIFF byte-order marks.
        switch (data[0]) {
        case 0x89:
            ok = decodePNG(data, image);
            break;
        case 0xFF:
            ok = decodeJPEG(data, image);
            break;
        case 'G':
            ok = decodeGIF(data, image);
            break;
        case 'R':
            ok = decodeWebP(data, image);
            break;
        default:
            ok = decodeTIFF(data, image);
            break;
        }
    } catch (const std::bad_alloc &) {
        // Running out of memory for the pixels is reported like undecodable data, so callers see
        // an empty result, not this exception.
        ok = false;
    }
    if (!ok)
        return std::nullopt;
    if (flipVertically)
        flipRows(image);
    return image;
}

} // namespace qz
