#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// A reader for netCDF classic and 64-bit-offset files (the format of the elevation grids): the
// header's dimensions, attributes and variables, and the values of fixed-size variables. Record
// (unlimited) variables are listed but not read. Broken files give none, never a crash.
class NetCDFFile {
public:
    enum class Type {
        byte = 1,
        character = 2,
        shortInteger = 3,
        integer = 4,
        floatingPoint = 5,
        doublePrecision = 6
    };

    struct Dimension {
        std::string name;
        uint64_t length = 0; // 0 for the unlimited dimension
    };

    struct Attribute {
        std::string name;
        Type type = Type::character;
        std::vector<uint8_t> bytes; // big-endian values as stored

        std::string text() const;
        // The first value of a numeric attribute.
        std::optional<double> number() const;
    };

    struct Variable {
        std::string name;
        std::vector<uint32_t> dimensions; // indices into dimensions(), slowest-varying first
        std::vector<Attribute> attributes;
        Type type = Type::floatingPoint;
        uint64_t begin = 0;
        bool isRecord = false;

        const Attribute *attribute(std::string_view name) const;
    };

    static std::optional<NetCDFFile> parse(std::vector<uint8_t> bytes);

    const std::vector<Dimension> &dimensions() const { return dimensions_; }
    const std::vector<Attribute> &attributes() const { return attributes_; }
    const std::vector<Variable> &variables() const { return variables_; }
    const Variable *variable(std::string_view name) const;

    // Product of the variable's dimension lengths.
    uint64_t valueCount(const Variable &variable) const;

    // Every value of a fixed-size variable, converted; none for a record variable or values that
    // lie past the end of the file.
    std::optional<std::vector<double>> readDoubles(const Variable &variable) const;
    std::optional<std::vector<float>> readFloats(const Variable &variable) const;

private:
    std::vector<uint8_t> bytes_;
    std::vector<Dimension> dimensions_;
    std::vector<Attribute> attributes_;
    std::vector<Variable> variables_;

    template <typename T>
    std::optional<std::vector<T>> read(const Variable &variable) const;
};

} // namespace qz
