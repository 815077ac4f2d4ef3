/*
 * Reads TZif time-zone files into a sorted list of transitions with the UTC offset that starts at
 * each, and finds the offset for a moment by binary search. named() turns a zone name into a path,
 * load() reads the file, and parse() decodes it. Reader's number reads do no bounds check, so the
 * parsing code tests the length of a whole block before reading it.
 */
#include "TimeZoneFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace qz {

namespace {

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Compares with what remains instead of adding to at_, since a huge count could wrap the sum.
    // This relies on at_ never passing the end.
    bool has(std::size_t count) const { return count <= bytes_.size() - at_; }
    bool skip(std::size_t count) {
        if (!has(count))
            return false;
        at_ += count;
        return true;
    }
    // Reads a big-endian number of up to eight bytes: 0x01 0x02 gives 258. The caller must have
    // checked has(width).
    std::uint64_t big(std::size_t width) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = (value << 8) | bytes_[at_++];
        return value;
    }
    std::uint8_t byte() { return bytes_[at_++]; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

struct Header {
    std::uint8_t version = 0;
    std::uint32_t isutcnt = 0, isstdcnt = 0, leapcnt = 0, timecnt = 0, typecnt = 0, charcnt = 0;

    // Bytes in the block after a header. With 2 transitions, 2 types, 8 name characters and 4-byte
    // times that is 8 + 2 + 12 + 8 = 30. The widening to size_t comes before the multiplications
    // so they are not done in 32 bits.
    std::size_t dataSize(std::size_t timeWidth) const {
        return std::size_t(timecnt) * timeWidth + timecnt + std::size_t(typecnt) * 6 + charcnt +
               std::size_t(leapcnt) * (timeWidth + 4) + isstdcnt + isutcnt;
    }
};

std::optional<Header> readHeader(Reader &reader) {
    // The header is 44 bytes: 4 of magic, 1 of version, 15 reserved and six 4-byte counts.
    if (!reader.has(44) || reader.big(4) != 0x545A6966) // "TZif"
        return std::nullopt;
    Header header;
    header.version = reader.byte();
    reader.skip(15);
    header.isutcnt = std::uint32_t(reader.big(4));
    header.isstdcnt = std::uint32_t(reader.big(4));
    header.leapcnt = std::uint32_t(reader.big(4));
    header.timecnt = std::uint32_t(reader.big(4));
    header.typecnt = std::uint32_t(reader.big(4));
    header.charcnt = std::uint32_t(reader.big(4));
    // At least one type is needed for the initial offset, and a one-byte index cannot reach beyond
    // 256 types. The limit on transitions bounds the work a corrupt count can cause.
    if (header.typecnt == 0 || header.typecnt > 256 || header.timecnt > 100000)
        return std::nullopt;
    return header;
}

} // namespace

std::optional<TimeZoneFile> TimeZoneFile::parse(std::span<const std::uint8_t> bytes) {
    Reader reader(bytes);
    auto header = readHeader(reader);
    std::size_t timeWidth = 4;
    // Version 2 and later repeat the data with 64-bit times after the first block.
    if (header && header->version >= '2') {
        if (!reader.skip(header->dataSize(4)))
            return std::nullopt;
        header = readHeader(reader);
        timeWidth = 8;
    }
    if (!header || !reader.has(header->dataSize(timeWidth)))
        return std::nullopt;

    TimeZoneFile zone;
    for (std::uint32_t i = 0; i < header->timecnt; ++i) {
        std::uint64_t raw = reader.big(timeWidth);
        // A 32-bit time goes through int32_t to keep its sign: 0xFFFFFFFF is -1, one second before
        // 1970, not 4294967295.
        zone.transitions_.push_back(timeWidth == 8 ? std::int64_t(raw) : std::int64_t(std::int32_t(raw)));
    }
    std::vector<std::uint8_t> typeOfTransition;
    for (std::uint32_t i = 0; i < header->timecnt; ++i)
        typeOfTransition.push_back(reader.byte());
    std::vector<std::int32_t> typeOffsets;
    for (std::uint32_t i = 0; i < header->typecnt; ++i) {
        typeOffsets.push_back(std::int32_t(std::uint32_t(reader.big(4))));
        // Steps over the type's daylight flag and abbreviation index, which are not kept.
        reader.skip(2);
    }
    for (auto type : typeOfTransition) {
        if (type >= typeOffsets.size())
            return std::nullopt;
        zone.offsets_.push_back(typeOffsets[type]);
    }
    // offsetAt searches by halving, which needs the times in ascending order.
    if (!std::is_sorted(zone.transitions_.begin(), zone.transitions_.end()))
        return std::nullopt;
    zone.initialOffset_ = typeOffsets.front();
    return zone;
}

std::optional<TimeZoneFile> TimeZoneFile::load(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return parse(bytes);
}

std::optional<TimeZoneFile> TimeZoneFile::named(const std::string &zone) {
    // An absolute name must be refused too, because joining a path with an absolute one discards
    // the left side.
    if (zone.empty() || zone.find("..") != std::string::npos || zone.front() == '/')
        return std::nullopt;
    return load(std::filesystem::path("/usr/share/zoneinfo") / zone);
}

// Finds the first transition later than the time and uses the one before it. With transitions at
// 100 and 200, time 99 gives the initial offset, 100 the first entry and 200 the second.
std::int32_t TimeZoneFile::offsetAt(double time) const {
    auto after = std::upper_bound(transitions_.begin(), transitions_.end(), time,
                                  [](double t, std::int64_t transition) { return t < double(transition); });
    if (after == transitions_.begin())
        return initialOffset_;
    return offsets_[std::size_t(after - transitions_.begin() - 1)];
}

} // namespace qz
