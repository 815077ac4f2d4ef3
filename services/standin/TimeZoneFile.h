#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace qz {

// A zone of the system's time-zone database (a TZif file): its offset from UTC at any moment.
class TimeZoneFile {
public:
    // None for a file that is missing or not TZif.
    static std::optional<TimeZoneFile> load(const std::filesystem::path &path);
    static std::optional<TimeZoneFile> parse(std::span<const std::uint8_t> bytes);
    // "Europe/London" from /usr/share/zoneinfo; none for names that leave the folder.
    static std::optional<TimeZoneFile> named(const std::string &zone);

    // Seconds east of UTC at `time` (seconds since 1970); past the last transition the last one
    // holds.
    std::int32_t offsetAt(double time) const;

private:
    std::vector<std::int64_t> transitions_;
    // The offset that starts at each transition.
    std::vector<std::int32_t> offsets_;
    // Before the first transition.
    std::int32_t initialOffset_ = 0;
};

} // namespace qz
