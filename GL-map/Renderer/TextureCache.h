#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qz {

class MapRenderer;
class Texture;

// Shares textures by name. Names are file URLs. The least recently used textures are dropped
// once the cached pixels pass the byte limit.
class TextureCache {
public:
    static constexpr std::size_t DEFAULT_BYTE_LIMIT = 128u << 20;

    explicit TextureCache(MapRenderer *renderer, std::size_t byteLimit = DEFAULT_BYTE_LIMIT);

    // The cached texture, or one made from the file the name spells (cached when that worked).
    // A name that is not a URL is a programming error; a file that cannot be read gives none and
    // its reason in `readError`.
    std::shared_ptr<Texture> texture(const std::string &name, std::string *readError = nullptr);
    std::size_t count() const;
    MapRenderer *renderer() const { return renderer_; }

private:
    struct Entry {
        std::shared_ptr<Texture> texture;
        std::size_t bytes;
        std::list<std::string>::iterator recency;
    };

    void insert(const std::string &name, std::shared_ptr<Texture> texture);

    MapRenderer *renderer_;
    std::size_t byteLimit_;
    std::size_t bytes_ = 0;
    mutable std::mutex mutex_;
    std::list<std::string> recency_;
    std::unordered_map<std::string, Entry> cache_;
};

} // namespace qz
