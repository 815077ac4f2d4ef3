/*
 * Answers tile requests from a tile package, or from a disk cache with rendering behind it.
 * serveTile tries the cache first, asks for source data on a miss, then renders, stores and
 * returns the image. servePackagedTile reads the package and checks that the bytes decode before
 * it sends them.
 */
#include "TileService.h"

#include "Platform/Image/ImageDecoder.h"
#include "Support/Log.h"

namespace qz {
namespace {

// Returns null both when no path is given and when the package does not open; the log line is what
// tells the two apart.
std::shared_ptr<const MBTilesFile> openPackage(const std::filesystem::path &path, std::string_view kind) {
    if (path.empty())
        return nullptr;
    std::string error;
    auto package = MBTilesFile::open(path, error);
    if (!package) {
        qzLog("standin: " + std::string(kind) + " tile package " + path.string() + ": " + error +
              "; the tiles are made instead");
        return nullptr;
    }
    qzLog("standin: " + std::string(kind) + " tiles from " + path.string() +
          (package->attribution().empty() ? "" : " (" + package->attribution() + ")"));
    return package;
}

// Goes by the first byte alone: 0x89 starts a PNG, 0xFF a JPEG, and R the RIFF header of a WebP.
// The bytes must not be empty, because front() is undefined then.
const char *imageContentType(const std::vector<uint8_t> &bytes) {
    switch (bytes.front()) {
    case 0x89:
        return "image/png";
    case 0xFF:
        return "image/jpeg";
    case 'R':
        return "image/webp";
    default:
        return "application/octet-stream";
    }
}

} // namespace

TileService::TileService(std::filesystem::path cacheDirectory, std::string contentType, std::string extension,
                         const std::filesystem::path &package, std::string_view kind)
    : package_(openPackage(package, kind)), diskCache_(std::move(cacheDirectory)),
      contentType_(std::move(contentType)), extension_(std::move(extension)) {}

// Dereferences package_ without a test, so a caller must know that tilePackage() is not null.
StandinResponse TileService::servePackagedTile(const TileAddress &tile) const {
    const std::string name =
        std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" + std::to_string(tile.y);
    auto bytes = package_->tile(tile);
    if (!bytes)
        return StandinResponse::text(404, "the tile package has no tile " + name);
    // A damaged tile is refused here, where it can be said, rather than left to the client.
    if (!ImageDecoder::decode(*bytes, false)) {
        // exchange returns the previous value, so when several threads meet bad tiles at once just
        // one of them logs.
        if (!hasLoggedBadTile_.exchange(true))
            qzLog("standin: tile " + name + " of " + package_->path().string() + " is no image (said once)");
        return StandinResponse::text(404, "the tile package's tile " + name + " is no image");
    }
    StandinResponse response;
    response.contentType = imageContentType(*bytes);
    response.headers.emplace_back("Cache-Control", TILE_CACHE_CONTROL);
    response.body.assign(bytes->begin(), bytes->end());
    return response;
}

std::optional<StandinResponse> TileService::refuseMethod(const StandinRequest &request) {
    if (request.method == "GET" || request.method == "HEAD")
        return std::nullopt;
    StandinResponse response = StandinResponse::text(405, "tiles are read with GET");
    response.headers.emplace_back("Allow", "GET, HEAD");
    return response;
}

StandinResponse TileService::serveTile(const TileAddress &tile, const std::function<bool()> &hasSource,
                                       const std::function<std::vector<uint8_t>()> &render,
                                       std::string_view unavailable) {
    std::string key = std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" + std::to_string(tile.y) +
                      "." + extension_;
    StandinResponse response;
    response.contentType = contentType_;
    response.headers.emplace_back("Cache-Control", TILE_CACHE_CONTROL);

    // An empty cached file is treated like a missing one, and the tile is made again.
    if (auto cached = diskCache_.read(key); cached && !cached->empty()) {
        response.body = std::move(*cached);
        response.headers.emplace_back(CACHE_STATUS_HEADER, "hit");
        return response;
    }
    // Asked after the cache lookup, so a cached tile is served even when its source data cannot be
    // had, and hasSource() may be slow to answer the first time.
    if (!hasSource())
        return StandinResponse::text(503, unavailable);
    std::vector<uint8_t> encoded = render();
    ++tilesRendered_;
    if (encoded.empty())
        return StandinResponse::text(500, "the tile could not be encoded");
    response.body.assign(encoded.begin(), encoded.end());
    // Storing reports no result: when it fails, the tile is still returned and the next request
    // renders it again. No lock is held, so two requests for the same missing tile may both render
    // it.
    diskCache_.write(key, response.body);
    response.headers.emplace_back(CACHE_STATUS_HEADER, "miss");
    return response;
}

} // namespace qz
