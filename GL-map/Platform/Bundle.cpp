/*
 * Turns a resource name into a file path by trying a list of folders in order, so a file in an
 * earlier folder hides one of the same name further on. Two shared bundles are built on first use,
 * around the library's folder and the executable's, and both put the environment's folders first.
 * Their lists are fixed from then on, while the disk is looked at anew in each lookup.
 */
#include "Platform/Bundle.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sstream>

namespace qz {

namespace {

// Empty parts are dropped: "/a::/b" gives /a and /b. An unset variable gives no folders.
std::vector<std::filesystem::path> environmentFolders() {
    std::vector<std::filesystem::path> folders;
    if (const char *path = std::getenv("QZ_RESOURCE_PATH")) {
        std::stringstream list(path);
        std::string folder;
        while (std::getline(list, folder, ':'))
            if (!folder.empty())
                folders.emplace_back(folder);
    }
    return folders;
}

// Asks the loader which binary holds a function of this file, so the result follows the library
// this code is linked into, not the program that loaded it.
std::filesystem::path libraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&environmentFolders), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path();
    return {};
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    // With the error code a link that cannot be read gives an empty path instead of an exception.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : executable.parent_path();
}

} // namespace

Bundle::Bundle(std::vector<std::filesystem::path> searchPath) : searchPath_(std::move(searchPath)) {}

const Bundle &Bundle::engine() {
    static const Bundle bundle = [] {
        auto folders = environmentFolders();
        const auto library = libraryFolder();
        folders.push_back(library / "Resources");
        folders.push_back(library / ".." / "share" / "QZMapKit");
        return Bundle(std::move(folders));
    }();
    return bundle;
}

const Bundle &Bundle::main() {
    static const Bundle bundle = [] {
        auto folders = environmentFolders();
        const auto executable = executableFolder();
        folders.push_back(executable / "Resources");
        folders.push_back(executable / ".." / "share" / "quorza3d");
        return Bundle(std::move(folders));
    }();
    return bundle;
}

std::optional<std::filesystem::path> Bundle::url(const std::string &name,
                                                 const std::string &extension) const {
    // Names are resource names, never paths: nothing outside the bundle folders is reachable.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    // "map" with "png" gives "map.png"; without an extension no dot is added.
    const std::string file = extension.empty() ? name : name + "." + extension;
    for (const auto &folder : searchPath_) {
        // A missing or unreadable folder counts as not having the file, and the search goes on.
        std::error_code ec;
        const auto candidate = folder / file;
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return std::nullopt;
}

} // namespace qz
