#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qz {

// The T read from the file at `path` with `read` (bytes -> optional T), once per process and
// shared while anyone holds it: every tile service of every server in the process uses the same
// copy of its large source data. None when the file is missing or `read` refuses it.
template <class T, class Read>
std::shared_ptr<const T> loadSharedSourceFile(const std::filesystem::path &path, Read &&read) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::weak_ptr<const T>> loaded;
    std::lock_guard lock(mutex);
    if (auto data = loaded[path].lock())
        return data;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    std::optional<T> parsed =
        read(std::vector<uint8_t>{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
    if (!parsed)
        return nullptr;
    auto data = std::make_shared<const T>(std::move(*parsed));
    loaded[path] = data;
    return data;
}

} // namespace qz
