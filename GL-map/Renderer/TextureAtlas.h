#pragma once

#include "Math/Rect.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class Map;
class Texture;

// Named sub-rectangles of one texture: an engine resource pair `name.png` + `name.json`, where
// each member of the JSON object that is an object of number arrays gives its "uv" rectangle.
class TextureAtlas {
public:
    // None when a file is missing, the PNG does not decode or the JSON is not an object. A member
    // without a "uv" of at least four numbers is a programming error.
    static std::shared_ptr<TextureAtlas> make(Map &map, const std::string &name);
    // The same from the two files' contents.
    static std::shared_ptr<TextureAtlas> make(Map &map, const std::string &png, const std::string &json);

    const std::shared_ptr<Texture> &texture() const { return texture_; }
    const std::map<std::string, Rect> &metadata() const { return metadata_; }
    std::optional<Rect> uv(const std::string &name) const;

private:
    std::shared_ptr<Texture> texture_;
    std::map<std::string, Rect> metadata_;
};

} // namespace qz
