#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qz {

// Small settings kept across runs: Booleans, integers, doubles and strings under string keys.
// Lookups see, first to last: volatile values (e.g. from the command line, never written), the
// values set and stored in the file, the registered defaults. Every method is thread-safe.
//
// The file is one JSON object, rewritten atomically on every change. A file that does not parse
// keeps the settings that come whole before the damage, the rest reading as defaults, and is
// kept beside it with a ".corrupt" suffix.
class UserDefaults {
public:
    using Value = std::variant<bool, std::int64_t, double, std::string>;

    // A program's settings file: $XDG_CONFIG_HOME/<applicationName>/settings.json (~/.config when
    // the variable is unset).
    static std::filesystem::path standardFilePath(const std::string &applicationName);

    explicit UserDefaults(std::filesystem::path filePath);
    ~UserDefaults();

    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    const std::filesystem::path &filePath() const { return filePath_; }

    // Values of another type are converted as far as they sensibly can be (1 and "true" read as
    // true, "12" as 12); an unconvertible value (a list, "miles" as a number) reads as the next
    // layer's value, and a missing one as false, 0, 0.0 or nothing.
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Value> objectForKey(std::string_view key) const;

    void setBool(bool value, std::string_view key);
    void setInteger(std::int64_t value, std::string_view key);
    void setDouble(double value, std::string_view key);
    void setString(std::string_view value, std::string_view key);
    void removeObjectForKey(std::string_view key);

    void registerDefaults(const std::map<std::string, Value> &defaults);

    // Layered over everything else for this process only.
    void setVolatileValue(Value value, std::string_view key);
    void removeVolatileValue(std::string_view key);

private:
    struct Domains;

    void load();
    void reportValuesOfNoType() const;
    // The first value for the key, volatile to registered, that `readable` accepts.
    std::optional<Value> firstValue(std::string_view key, bool (*readable)(const Value &)) const;
    void set(Value value, std::string_view key);
    void save();

    std::filesystem::path filePath_;
    mutable std::mutex mutex_;
    std::unique_ptr<Domains> domains_;
    bool saveFailing_ = false;
};

} // namespace qz
