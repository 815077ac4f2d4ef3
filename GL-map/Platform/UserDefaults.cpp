#include "Platform/UserDefaults.h"

#include "Platform/JSONValue.h"
#include "Support/Log.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace qz {

using Json = nlohmann::json;

struct UserDefaults::Domains {
    Json volatileValues = Json::object();
    Json persistent = Json::object();
    Json registered = Json::object();
};

namespace {

std::filesystem::path homeDirectory() {
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd *entry = getpwuid(getuid()))
        return entry->pw_dir;
    return std::filesystem::temp_directory_path();
}

// Per the XDG base directory rules a relative path in the variable is ignored.
std::filesystem::path configHome() {
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return config;
    return homeDirectory() / ".config";
}

Json toJson(const UserDefaults::Value &value) {
    return std::visit([](const auto &v) { return Json(v); }, value);
}

std::optional<UserDefaults::Value> fromJson(const Json &json) {
    switch (json.type()) {
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return json.get<std::int64_t>();
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::string:
        return json.get<std::string>();
    default:
        return std::nullopt;
    }
}

// A file bigger than this is no settings file (a mistaken path, a device).
constexpr std::uintmax_t MAX_FILE_BYTES = 1 << 20;

std::optional<double> parseNumber(const std::string &text) {
    char *end = nullptr;
    errno = 0;
    double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE)
        return std::nullopt;
    return number;
}

std::string lowercase(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether a stored value means a Boolean or a number; text that means neither reads as the default.
bool readsAsBool(const UserDefaults::Value &value) {
    const auto *text = std::get_if<std::string>(&value);
    if (!text)
        return true;
    const std::string lower = lowercase(*text);
    return lower == "true" || lower == "yes" || lower == "false" || lower == "no" || parseNumber(*text);
}

bool readsAsNumber(const UserDefaults::Value &value) {
    const auto *text = std::get_if<std::string>(&value);
    return !text || parseNumber(*text);
}

double toDouble(const UserDefaults::Value &value) {
    if (auto *text = std::get_if<std::string>(&value))
        return parseNumber(*text).value_or(0.0);
    return std::visit(
        [](const auto &v) -> double {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                return 0.0;
            else
                return static_cast<double>(v);
        },
        value);
}

bool readsAsAnything(const UserDefaults::Value &) {
    return true;
}

// The members of a torn or damaged object that come whole before the damage: the text is cut
// after the object's end or at a comma between its members, before the point where parsing
// failed, the longest cut that parses winning.
Json salvage(const std::string &text) {
    std::size_t failedAt = text.size();
    try {
        [[maybe_unused]] const Json whole = Json::parse(text);
    } catch (const Json::parse_error &error) {
        failedAt = std::min<std::size_t>(error.byte, text.size());
    } catch (const Json::exception &) {
        // A number out of range names no place: every cut is tried.
    }
    std::vector<std::string> cuts;
    forEachJSONStructuralCharacter(std::string_view(text).substr(0, failedAt),
                                   [&](std::size_t i, char c, int depth) {
                                       if ((c == '}' || c == ']') && depth == 0)
                                           cuts.push_back(text.substr(0, i + 1));
                                       else if (c == ',' && depth == 1)
                                           cuts.push_back(text.substr(0, i) + "}");
                                       return true;
                                   });
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        Json json = Json::parse(*cut, nullptr, false);
        if (json.is_object())
            return json;
    }
    return Json::object();
}

// The file's text; none when it cannot be read or is too big to be a settings file.
std::optional<std::string> readSettingsFile(const std::filesystem::path &path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > MAX_FILE_BYTES)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    if (!file)
        return std::nullopt;
    return contents.str();
}

bool writeAll(int fd, const std::string &contents) {
    std::size_t written = 0;
    while (written < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Readers see the old file or the new one, never a part: the contents go to a temporary file
// that is flushed to disk and then renamed over the old one.
bool writeAtomically(const std::filesystem::path &path, const std::string &contents) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + std::to_string(getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    int directory = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return true;
}

} // namespace

std::filesystem::path UserDefaults::standardFilePath(const std::string &applicationName) {
    return configHome() / applicationName / "settings.json";
}

UserDefaults::UserDefaults(std::filesystem::path filePath)
    : filePath_(std::move(filePath)), domains_(std::make_unique<Domains>()) {
    load();
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::load() {
    std::error_code error;
    if (!std::filesystem::exists(filePath_, error))
        return;
    const auto text = readSettingsFile(filePath_);
    Json json = text ? Json::parse(*text, nullptr, false) : Json();
    if (json.is_object()) {
        domains_->persistent = std::move(json);
        reportValuesOfNoType();
        return;
    }
    // Settings read whole before the damage are kept; the damaged file stays for a look.
    domains_->persistent = text ? salvage(*text) : Json::object();
    std::filesystem::path aside = filePath_;
    aside += ".corrupt";
    std::filesystem::rename(filePath_, aside, error);
    const std::size_t kept = domains_->persistent.size();
    qzLog("UserDefaults: " + filePath_.string() +
          (kept ? " is damaged; kept the " + std::to_string(kept) +
                      " settings before the damage, the rest read as defaults"
                : " is not a settings file; using defaults") +
          "; the file is kept as " + aside.filename().string());
    if (kept)
        save();
}

// Values that are no Boolean, number or text read as their defaults; they stay in the file.
void UserDefaults::reportValuesOfNoType() const {
    std::string keys;
    for (const auto &[key, value] : domains_->persistent.items())
        if (!fromJson(value))
            keys += (keys.empty() ? "" : ", ") + key;
    if (!keys.empty())
        qzLog("UserDefaults: " + filePath_.string() + ": " + keys +
              " hold no setting's type and read as their defaults");
}

std::optional<UserDefaults::Value> UserDefaults::firstValue(std::string_view key,
                                                            bool (*readable)(const Value &)) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Json *domain : {&domains_->volatileValues, &domains_->persistent, &domains_->registered}) {
        auto found = domain->find(key);
        if (found == domain->end())
            continue;
        if (auto value = fromJson(*found); value && readable(*value))
            return value;
    }
    return std::nullopt;
}

std::optional<UserDefaults::Value> UserDefaults::objectForKey(std::string_view key) const {
    return firstValue(key, readsAsAnything);
}

bool UserDefaults::boolForKey(std::string_view key) const {
    auto value = firstValue(key, readsAsBool);
    if (!value)
        return false;
    if (auto *text = std::get_if<std::string>(&*value)) {
        const std::string lower = lowercase(*text);
        if (lower == "true" || lower == "yes")
            return true;
        auto number = parseNumber(*text);
        return number && *number != 0.0;
    }
    return std::visit(
        [](const auto &v) -> bool {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                return false;
            else
                return v != 0;
        },
        *value);
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    auto value = firstValue(key, readsAsNumber);
    if (!value)
        return 0;
    // Integers are read as they are: through a double, large ones would lose digits.
    if (auto *integer = std::get_if<std::int64_t>(&*value))
        return *integer;
    return static_cast<std::int64_t>(toDouble(*value));
}

double UserDefaults::doubleForKey(std::string_view key) const {
    auto value = firstValue(key, readsAsNumber);
    return value ? toDouble(*value) : 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    auto value = objectForKey(key);
    if (!value)
        return std::nullopt;
    if (auto *text = std::get_if<std::string>(&*value))
        return *text;
    return toJson(*value).dump();
}

void UserDefaults::setBool(bool value, std::string_view key) {
    set(value, key);
}

void UserDefaults::setInteger(std::int64_t value, std::string_view key) {
    set(value, key);
}

void UserDefaults::setDouble(double value, std::string_view key) {
    set(value, key);
}

void UserDefaults::setString(std::string_view value, std::string_view key) {
    set(std::string(value), key);
}

void UserDefaults::set(Value value, std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    Json json = toJson(value);
    auto found = domains_->persistent.find(key);
    // Some keys are written after every network reply; an unchanged value costs no disk write.
    if (found != domains_->persistent.end() && *found == json && found->type() == json.type())
        return;
    domains_->persistent[std::string(key)] = std::move(json);
    save();
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = domains_->persistent.find(key);
    if (found == domains_->persistent.end())
        return;
    domains_->persistent.erase(found);
    save();
}

void UserDefaults::registerDefaults(const std::map<std::string, Value> &defaults) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &[key, value] : defaults)
        domains_->registered[key] = toJson(value);
}

void UserDefaults::setVolatileValue(Value value, std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    domains_->volatileValues[std::string(key)] = toJson(value);
}

void UserDefaults::removeVolatileValue(std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = domains_->volatileValues.find(key);
    if (found != domains_->volatileValues.end())
        domains_->volatileValues.erase(found);
}

// Called with the mutex held, so that writes reach the file in the order they were made.
void UserDefaults::save() {
    if (writeAtomically(filePath_, domains_->persistent.dump(2) + "\n")) {
        saveFailing_ = false;
    } else if (!saveFailing_) {
        // Said once until a write succeeds again: a full disk fails every change.
        saveFailing_ = true;
        qzLog("UserDefaults: could not write " + filePath_.string() + ": " + std::strerror(errno) +
              "; changes last until the program quits");
    }
}

} // namespace qz
