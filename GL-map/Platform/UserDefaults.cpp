#include "Platform/UserDefaults.h"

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

std::optional<double> parseNumber(const std::string &text) {
    char *end = nullptr;
    errno = 0;
    double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE)
        return std::nullopt;
    return number;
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
    std::ifstream file(filePath_, std::ios::binary);
    if (!file)
        return;
    std::stringstream contents;
    contents << file.rdbuf();
    file.close();
    Json json = Json::parse(contents.str(), nullptr, false);
    if (json.is_object()) {
        domains_->persistent = std::move(json);
        return;
    }
    std::filesystem::path aside = filePath_;
    aside += ".corrupt";
    std::error_code error;
    std::filesystem::rename(filePath_, aside, error);
    qzLog("UserDefaults: " + filePath_.string() + " is not a settings file; using defaults, kept it as " +
          aside.filename().string());
}

std::optional<UserDefaults::Value> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Json *domain : {&domains_->volatileValues, &domains_->persistent, &domains_->registered}) {
        auto found = domain->find(key);
        if (found != domain->end())
            return fromJson(*found);
    }
    return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    auto value = objectForKey(key);
    if (!value)
        return false;
    if (auto *text = std::get_if<std::string>(&*value)) {
        std::string lower = *text;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
    auto value = objectForKey(key);
    if (!value)
        return 0;
    // Integers are read as they are: through a double, large ones would lose digits.
    if (auto *integer = std::get_if<std::int64_t>(&*value))
        return *integer;
    return static_cast<std::int64_t>(doubleForKey(key));
}

double UserDefaults::doubleForKey(std::string_view key) const {
    auto value = objectForKey(key);
    if (!value)
        return 0.0;
    if (auto *text = std::get_if<std::string>(&*value))
        return parseNumber(*text).value_or(0.0);
    return std::visit(
        [](const auto &v) -> double {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                return 0.0;
            else
                return static_cast<double>(v);
        },
        *value);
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
    if (!writeAtomically(filePath_, domains_->persistent.dump(2) + "\n"))
        qzLog("UserDefaults: could not write " + filePath_.string() + ": " + std::strerror(errno));
}

} // namespace qz
