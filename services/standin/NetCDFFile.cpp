/*
 * Parses a netCDF header into dimensions, attributes and variables, then decodes variable values
 * on request from the file bytes it keeps. Parsing walks the header once in file order with
 * HeaderReader, whose failure flag is sticky: a short read returns zeros and the loops stop on the
 * flag. Dimension indices are checked while parsing, so later size calculations index without
 * checks. Reads bound the whole value range against the file before decoding one big-endian value
 * at a time.
 */
#include "NetCDFFile.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace qz {
namespace {

constexpr uint32_t TAG_DIMENSION = 0x0A;
constexpr uint32_t TAG_VARIABLE = 0x0B;
constexpr uint32_t TAG_ATTRIBUTE = 0x0C;

// Every count in a header is checked against what is left of the file before anything is
// allocated for it.
class HeaderReader {
public:
    HeaderReader(const std::vector<uint8_t> &bytes, bool wideOffsets)
        : bytes_(bytes), wideOffsets_(wideOffsets) {}

    std::size_t remaining() const { return bytes_.size() - position_; }
    bool failed() const { return failed_; }

    void skip(std::size_t count) {
        if (count > remaining())
            failed_ = true;
        else
            position_ += count;
    }

    // Big-endian. A short read returns 0 without advancing, so a zero means something only while
    // failed() is false.
    uint32_t u32() {
        if (remaining() < 4) {
            failed_ = true;
            return 0;
        }
        const uint8_t *p = bytes_.data() + position_;
        position_ += 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    uint64_t offset() {
        if (!wideOffsets_)
            return u32();
        // The high word is read in its own statement because the operands of | have no fixed
        // evaluation order.
        uint64_t high = u32();
        return high << 32 | u32();
    }

    void fail() { failed_ = true; }

    // count bytes, then the padding to the next multiple of four.
    std::vector<uint8_t> padded(std::size_t count) {
        // The padding is (4 - count % 4) % 4: 5 bytes take 3 more, 8 take none. The first test
        // keeps remaining() - count from wrapping in the second.
        if (count > remaining() || (4 - count % 4) % 4 > remaining() - count) {
            failed_ = true;
            return {};
        }
        auto start = bytes_.begin() + std::ptrdiff_t(position_);
        std::vector<uint8_t> data(start, start + std::ptrdiff_t(count));
        position_ += count + (4 - count % 4) % 4;
        return data;
    }

    std::string name() {
        std::vector<uint8_t> data = padded(u32());
        return std::string(data.begin(), data.end());
    }

    // The list's count, or 0 for an absent list; a wrong tag or an impossible count fails.
    uint32_t listHeader(uint32_t expectedTag, std::size_t minimumItemBytes) {
        uint32_t tag = u32(), count = u32();
        if (tag == 0 && count == 0)
            return 0;
        // With 100 bytes left and items of at least 12, a count above 8 is impossible.
        if (tag != expectedTag || count > remaining() / minimumItemBytes)
            failed_ = true;
        return failed_ ? 0 : count;
    }

private:
    const std::vector<uint8_t> &bytes_;
    bool wideOffsets_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

std::size_t typeSize(NetCDFFile::Type type) {
    switch (type) {
    case NetCDFFile::Type::byte:
    case NetCDFFile::Type::character:
        return 1;
    case NetCDFFile::Type::shortInteger:
        return 2;
    case NetCDFFile::Type::integer:
    case NetCDFFile::Type::floatingPoint:
        return 4;
    case NetCDFFile::Type::doublePrecision:
        return 8;
    }
    return 0;
}

std::optional<NetCDFFile::Type> typeFromCode(uint32_t code) {
    if (code < 1 || code > 6)
        return std::nullopt;
    return NetCDFFile::Type(code);
}

// Gathers the big-endian bytes into the low end of an integer, then reinterprets them at the
// type's width: a short stored as FF FE gives 65534 and then -2.
double valueAt(const uint8_t *p, NetCDFFile::Type type) {
    uint64_t bits = 0;
    for (std::size_t i = 0; i < typeSize(type); ++i)
        bits = bits << 8 | p[i];
    switch (type) {
    case NetCDFFile::Type::byte:
        return double(int8_t(bits));
    case NetCDFFile::Type::character:
        return double(bits);
    case NetCDFFile::Type::shortInteger:
        return double(int16_t(bits));
    case NetCDFFile::Type::integer:
        return double(int32_t(bits));
    case NetCDFFile::Type::floatingPoint:
        return double(std::bit_cast<float>(uint32_t(bits)));
    case NetCDFFile::Type::doublePrecision:
        return std::bit_cast<double>(bits);
    }
    return 0;
}

std::vector<NetCDFFile::Attribute> readAttributes(HeaderReader &reader) {
    std::vector<NetCDFFile::Attribute> attributes;
    uint32_t count = reader.listHeader(TAG_ATTRIBUTE, 12);
    for (uint32_t i = 0; i < count && !reader.failed(); ++i) {
        NetCDFFile::Attribute attribute;
        attribute.name = reader.name();
        auto type = typeFromCode(reader.u32());
        uint32_t valueCount = reader.u32();
        // Bounding the count first keeps the multiplication below small; padded() then checks the
        // real byte size.
        if (!type || valueCount > reader.remaining()) {
            reader.fail();
            break;
        }
        attribute.type = *type;
        attribute.bytes = reader.padded(std::size_t(valueCount) * typeSize(*type));
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

// Doubles beyond float's range would be undefined as floats.
template <typename T>
T convert(double value) {
    // Infinities are clamped to FLT_MAX of their sign as well; NaN stays NaN.
    if constexpr (std::is_same_v<T, float>)
        return std::isnan(value) ? float(value) : float(std::clamp(value, -double(FLT_MAX), double(FLT_MAX)));
    else
        return value;
}

} // namespace

std::string NetCDFFile::Attribute::text() const {
    std::string text(bytes.begin(), bytes.end());
    // Writers often store C strings with their terminator.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::optional<double> NetCDFFile::Attribute::number() const {
    // An attribute with zero values has too few bytes and gives none; values after the first are
    // ignored.
    if (type == Type::character || bytes.size() < typeSize(type))
        return std::nullopt;
    return valueAt(bytes.data(), type);
}

const NetCDFFile::Attribute *NetCDFFile::Variable::attribute(std::string_view name) const {
    for (const Attribute &attribute : attributes)
        if (attribute.name == name)
            return &attribute;
    return nullptr;
}

std::optional<NetCDFFile> NetCDFFile::parse(std::vector<uint8_t> bytes) {
    // The fourth byte is the format version: 1 has 32-bit offsets, 2 has 64-bit ones. The size
    // test comes first so that four bytes exist to compare.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "CDF", 3) != 0 || (bytes[3] != 1 && bytes[3] != 2))
        return std::nullopt;
    NetCDFFile file;
    HeaderReader reader(bytes, bytes[3] == 2);
    reader.skip(4);
    reader.u32(); // number of records: record variables are not read

    uint32_t dimensionCount = reader.listHeader(TAG_DIMENSION, 8);
    for (uint32_t i = 0; i < dimensionCount && !reader.failed(); ++i) {
        Dimension dimension;
        dimension.name = reader.name();
        dimension.length = reader.u32();
        file.dimensions_.push_back(std::move(dimension));
    }
    file.attributes_ = readAttributes(reader);

    uint32_t variableCount = reader.listHeader(TAG_VARIABLE, 16);
    for (uint32_t i = 0; i < variableCount && !reader.failed(); ++i) {
        Variable variable;
        variable.name = reader.name();
        uint32_t rank = reader.u32();
        // Each index takes four bytes, so a rank the rest of the file cannot hold is refused
        // before the loop grows the vector.
        if (rank > reader.remaining() / 4)
            return std::nullopt;
        for (uint32_t d = 0; d < rank; ++d) {
            uint32_t index = reader.u32();
            // Dimensions precede variables in the header, so the list is complete here.
            // valueCount() and the isRecord test below rely on this check.
            if (index >= file.dimensions_.size())
                return std::nullopt;
            variable.dimensions.push_back(index);
        }
        // In these formats the unlimited dimension can only come first, so the front index
        // decides.
        variable.isRecord = rank > 0 && file.dimensions_[variable.dimensions.front()].length == 0;
        variable.attributes = readAttributes(reader);
        auto type = typeFromCode(reader.u32());
        if (!type)
            return std::nullopt;
        variable.type = *type;
        reader.u32(); // vsize: recomputed from the dimensions, it overflows for large variables
        variable.begin = reader.offset();
        file.variables_.push_back(std::move(variable));
    }
    if (reader.failed())
        return std::nullopt;
    // Moved only now, since the reader refers to bytes until the header is done.
    file.bytes_ = std::move(bytes);
    return file;
}

const NetCDFFile::Variable *NetCDFFile::variable(std::string_view name) const {
    for (const Variable &variable : variables_)
        if (variable.name == name)
            return &variable;
    return nullptr;
}

uint64_t NetCDFFile::valueCount(const Variable &variable) const {
    // Starts at 1, so a variable without dimensions counts as one value.
    uint64_t count = 1;
    for (uint32_t index : variable.dimensions) {
        uint64_t length = dimensions_[index].length;
        // Saturates instead of wrapping, since a wrapped small product could pass the range check
        // in read().
        if (length != 0 && count > UINT64_MAX / length)
            return UINT64_MAX;
        count *= length;
    }
    return count;
}

template <typename T>
std::optional<std::vector<T>> NetCDFFile::read(const Variable &variable) const {
    uint64_t count = valueCount(variable);
    std::size_t size = typeSize(variable.type);
    // Order matters: count is bounded by division first, so count * size cannot overflow and the
    // subtraction cannot wrap. For 100 doubles in a 1000-byte file the data takes 800 bytes, so
    // begin may be at most 200.
    if (variable.isRecord || count > bytes_.size() / size || variable.begin > bytes_.size() - count * size)
        return std::nullopt;
    std::vector<T> values(count);
    const uint8_t *p = bytes_.data() + variable.begin;
    for (uint64_t i = 0; i < count; ++i, p += size)
        values[i] = convert<T>(valueAt(p, variable.type));
    return values;
}

std::optional<std::vector<double>> NetCDFFile::readDoubles(const Variable &variable) const {
    return read<double>(variable);
}

std::optional<std::vector<float>> NetCDFFile::readFloats(const Variable &variable) const {
    return read<float>(variable);
}

} // namespace qz
