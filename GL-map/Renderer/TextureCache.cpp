/*
 * Looks textures up by name and loads them from disk on a miss, evicting the stalest when over
 * budget. The map holds the entries and the list holds the names, newest first; both and the byte
 * total change together under the mutex.
 */
#include "Renderer/TextureCache.h"

#include "Renderer/Texture.h"
#include "Support/Log.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace qz {

TextureCache::TextureCache(MapRenderer *renderer, std::size_t byteLimit)
    : renderer_(renderer), byteLimit_(byteLimit) {}

std::shared_ptr<Texture> TextureCache::texture(const std::string &name, std::string *readError) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto found = cache_.find(name); found != cache_.end()) {
            // splice moves the list node without invalidating iterators, so the one stored in the
            // entry stays valid.
            recency_.splice(recency_.begin(), recency_, found->second.recency);
            return found->second.texture;
        }
    }
    if (name.find("://") == std::string::npos)
        qzFatalError("TextureCache: texture name is not a URL: " + name);
    // Reading and decoding run without the lock, so two threads may load the same name at once;
    // insert keeps the first.
    std::vector<std::uint8_t> bytes;
    if (!Texture::readFile(name, bytes)) {
        if (readError)
            *readError = "cannot read " + name + ": " + std::strerror(errno);
        return nullptr;
    }
    auto texture = Texture::make(renderer_, bytes, false, false);
    if (texture)
        insert(name, texture);
    return texture;
}

void TextureCache::insert(const std::string &name, std::shared_ptr<Texture> texture) {
    // A 1024x1024 texture counts as 4 MiB, so 32 of them exactly fill the default limit and the
    // 33rd evicts one.
    const std::size_t bytes = static_cast<std::size_t>(texture->size().x * texture->size().y * 4);
    std::lock_guard<std::mutex> lock(mutex_);
    if (cache_.count(name))
        return;
    recency_.push_front(name);
    cache_.emplace(name, Entry{std::move(texture), bytes, recency_.begin()});
    bytes_ += bytes;
    // Keep at least the newest texture, however large.
    while (bytes_ > byteLimit_ && recency_.size() > 1) {
        auto stalest = cache_.find(recency_.back());
        bytes_ -= stalest->second.bytes;
        cache_.erase(stalest);
        // Popped last, because the lookup above needs the name.
        recency_.pop_back();
    }
}

std::size_t TextureCache::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.size();
}

} // namespace qz
