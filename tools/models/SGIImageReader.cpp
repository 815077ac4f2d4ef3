/*
 * Decodes an SGI image held in memory into RGBA8 pixels. The header is checked first, then each
 * channel is unpacked into a plane of its own, and finally the planes are interleaved and flipped
 * vertically. Sizes and offsets taken from the data are compared with its length before they are
 * used for reading, and a failed check ends the decoding with no image.
 */
#include "SGIImageReader.h"

#include <algorithm>
#include <vector>

namespace qz::models {

namespace {

// Does no range check: callers make sure that offset + bytes lies inside the data. The bytes 1 and
// 218 give 474.
uint32_t bigEndian(std::span<const uint8_t> data, std::size_t offset, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | data[offset + std::size_t(i)];
    return value;
}

// One run-length encoded scanline of one channel; false when it runs outside the data or the row.
bool expandRow(std::span<const uint8_t> data, std::size_t offset, std::size_t length, uint8_t *row,
               int width) {
    // Subtracting instead of adding offset and length keeps the comparison free of overflow.
    if (offset > data.size() || length > data.size() - offset)
        return false;
    std::size_t in = offset, end = offset + length;
    int out = 0;
    while (in < end) {
        uint8_t code = data[in++];
        // The low seven bits count pixels and the top bit picks the kind: 0x83 copies the next
        // three bytes, while 0x03 repeats the next single byte three times.
        int run = code & 0x7F;
        // A zero count ends the row early; pixels not reached keep the zero they were created
        // with.
        if (run == 0)
            return true;
        if (out + run > width)
            return false;
        if (code & 0x80) {
            if (in + std::size_t(run) > end)
                return false;
            for (int i = 0; i < run; ++i)
                row[out++] = data[in++];
        } else {
            if (in >= end)
                return false;
            uint8_t value = data[in++];
            for (int i = 0; i < run; ++i)
                row[out++] = value;
        }
    }
    return true;
}

} // namespace

std::optional<Image> SGIImageReader::decode(std::span<const uint8_t> data) {
    constexpr std::size_t HEADER = 512;
    // The length test must stay first, as the others read header bytes. Only one byte per channel
    // is accepted.
    if (data.size() < HEADER || bigEndian(data, 0, 2) != 474 || data[3] != 1)
        return std::nullopt;
    bool rle = data[2] == 1;
    int width = int(bigEndian(data, 6, 2)), height = int(bigEndian(data, 8, 2));
    // With fewer than three dimensions the channel count in the header is ignored and one channel
    // is read.
    int channels = bigEndian(data, 4, 2) < 3 ? 1 : int(bigEndian(data, 10, 2));
    if (channels < 1 || channels > 4 || !isAcceptableImageSize(uint64_t(width), uint64_t(height)))
        return std::nullopt;
    // What the file cannot hold is refused before the planes are made: the row tables of a run-length
    // image, every byte of a plain one.
    const std::size_t rows = std::size_t(channels) * std::size_t(height);
    // A run-length image has two tables with 4 bytes per row and channel, hence 8 * rows: 3
    // channels of 64 rows need 1536 bytes after the header.
    if (HEADER + (rle ? 8 * rows : rows * std::size_t(width)) > data.size())
        return std::nullopt;
    std::vector<std::vector<uint8_t>> planes(std::size_t(channels),
                                             std::vector<uint8_t>(std::size_t(width) * std::size_t(height)));
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y) {
            uint8_t *row = planes[std::size_t(c)].data() + std::size_t(y) * std::size_t(width);
            // Rows are numbered channel by channel, so with a height of 64, row 0 of channel 1 is
            // entry 64.
            std::size_t table = std::size_t(c) * std::size_t(height) + std::size_t(y);
            if (rle) {
                std::size_t tableBytes = std::size_t(channels) * std::size_t(height) * 4;
                if (HEADER + 2 * tableBytes > data.size())
                    return std::nullopt;
                std::size_t start = bigEndian(data, HEADER + table * 4, 4);
                // The table of lengths follows directly after the whole table of starts.
                std::size_t length = bigEndian(data, HEADER + tableBytes + table * 4, 4);
                if (!expandRow(data, start, length, row, width))
                    return std::nullopt;
            } else {
                std::size_t start = HEADER + table * std::size_t(width);
                if (start + std::size_t(width) > data.size())
                    return std::nullopt;
                std::copy_n(data.begin() + long(start), width, row);
            }
        }
    Image image{width, height, std::vector<uint8_t>(std::size_t(width) * std::size_t(height) * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // SGI rows run bottom to top.
            std::size_t source = std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x);
            uint8_t *pixel = image.pixel(x, y);
            for (int c = 0; c < 3; ++c)
                pixel[c] = planes[std::size_t(channels >= 3 ? c : 0)][source];
            // One or two channels mean grey, repeated into red, green and blue above; alpha is the
            // last plane when the count is even, and opaque otherwise.
            pixel[3] = channels == 2 || channels == 4 ? planes[std::size_t(channels - 1)][source] : 255;
        }
    return image;
}

} // namespace qz::models
