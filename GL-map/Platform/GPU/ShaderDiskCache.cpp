#include "Platform/GPU/ShaderDiskCache.h"

#include <cstdlib>
#include <filesystem>
#include <sys/statvfs.h>

namespace qz {

namespace {

// Where Mesa puts its cache: its own variable, else the XDG cache home, else ~/.cache.
std::filesystem::path shaderCacheFolder() {
    if (const char *folder = std::getenv("MESA_SHADER_CACHE_DIR"); folder && *folder)
        return folder;
    if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return cache;
    const char *home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".cache";
}

} // namespace

void disableShaderDiskCacheWhenDiskIsFull(std::string &message, std::uintmax_t minimumFreeBytes) {
    message.clear();
    if (std::getenv("MESA_SHADER_CACHE_DISABLE"))
        return;
    // The folder may not exist yet: the disk that will hold it is its nearest existing parent's.
    std::filesystem::path folder = shaderCacheFolder();
    std::error_code error;
    while (!std::filesystem::exists(folder, error) && folder.has_relative_path())
        folder = folder.parent_path();
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0)
        return;
    const std::uintmax_t freeBytes = std::uintmax_t(disk.f_bavail) * disk.f_frsize;
    if (freeBytes >= minimumFreeBytes)
        return;
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    message = "the disk holding " + shaderCacheFolder().string() + " has " + std::to_string(freeBytes >> 20) +
              " MB free; compiled shaders are not cached this run";
}

} // namespace qz
