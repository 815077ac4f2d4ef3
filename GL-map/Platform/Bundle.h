#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// A folder of resources found by name and extension.
// The engine bundle is searched in: the folders of QZ_RESOURCE_PATH (colon-separated), then
// "Resources" beside libQZMapKit (the build tree), then "../share/QZMapKit" from it (an install).
class Bundle {
public:
    explicit Bundle(std::vector<std::filesystem::path> searchPath);

    static const Bundle &engine();
    // The program's own resources: QZ_RESOURCE_PATH, then "Resources" beside the executable,
    // then "../share/quorza3d" from it.
    static const Bundle &main();

    // The file `name.extension` in the first folder that has it.
    std::optional<std::filesystem::path> url(const std::string &name, const std::string &extension) const;
    const std::vector<std::filesystem::path> &searchPath() const { return searchPath_; }

private:
    std::vector<std::filesystem::path> searchPath_;
};

} // namespace qz
