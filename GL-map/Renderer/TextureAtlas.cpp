/*
 * Loads a PNG and a JSON description into one texture plus a table from member name to rectangle.
 * The overload taking a resource name finds and reads both files, then hands their contents to the
 * other overload, which does the parsing. Lookups with uv() afterwards touch the table alone.
 */
#include "Renderer/TextureAtlas.h"

#include "Map.h"
#include "Platform/Bundle.h"
#include "Renderer/Texture.h"
#include "Support/Log.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

namespace qz {

namespace {

// A member whose value is an object whose values are all arrays of numbers.
bool isObjectOfNumberArrays(const nlohmann::json &value) {
    // An empty object passes, since there is no value to reject; make() then stops on it for
    // lacking "uv".
    if (!value.is_object())
        return false;
    for (const auto &item : value)
        if (!item.is_array() ||
            !std::all_of(item.begin(), item.end(), [](const auto &n) { return n.is_number(); }))
            return false;
    return true;
}

} // namespace

std::shared_ptr<TextureAtlas> TextureAtlas::make(Map &map, const std::string &name) {
    const auto pngURL = Bundle::engine().url(name, "png");
    const auto jsonURL = Bundle::engine().url(name, "json");
    if (!pngURL || !jsonURL)
        return nullptr;
    std::vector<std::uint8_t> png, json;
    if (!Texture::readFile(pngURL->string(), png) || !Texture::readFile(jsonURL->string(), json))
        return nullptr;
    return make(map, std::string(png.begin(), png.end()), std::string(json.begin(), json.end()));
}

std::shared_ptr<TextureAtlas> TextureAtlas::make(Map &map, const std::string &png, const std::string &json) {
    // The `false` turns exceptions off, so malformed JSON comes back as a discarded value. Parsing
    // before the texture is made means bad JSON costs no GPU upload.
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return nullptr;
    auto atlas = std::make_shared<TextureAtlas>();
    // The string is used as a byte container: its size() is taken, so zero bytes inside the PNG do
    // not cut it short.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(png.data()), png.size());
    atlas->texture_ = Texture::make(map.renderer(), bytes, false, false);
    if (!atlas->texture_)
        return nullptr;
    for (const auto &[member, value] : document.items()) {
        // Members of another shape are skipped, so the JSON may hold other data beside the
        // rectangles.
        if (!isObjectOfNumberArrays(value))
            continue;
        const auto uv = value.find("uv");
        if (uv == value.end() || uv->size() < 4)
            qzFatalError("TextureAtlas: member \"" + member + "\" has no uv of four numbers");
        // isObjectOfNumberArrays has already established that these are numbers, so get<double>()
        // cannot throw. Numbers past the fourth are ignored.
        atlas->metadata_[member] = Rect((*uv)[0].get<double>(), (*uv)[1].get<double>(),
                                        (*uv)[2].get<double>(), (*uv)[3].get<double>());
    }
    return atlas;
}

std::optional<Rect> TextureAtlas::uv(const std::string &name) const {
    auto found = metadata_.find(name);
    if (found == metadata_.end())
        return std::nullopt;
    return found->second;
}

} // namespace qz
