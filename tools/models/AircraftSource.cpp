/*
 * Reads an AC3D aircraft and turns it into one SourceMesh in the model frame. load selects
 * triangles by object and texture name, turns them into the frame and gives them an image or a
 * flat colour; scaling and shifting come last because they depend on the bounds of what was kept.
 * A failed read, a texture that cannot be loaded or an empty result ends the load with an error
 * text and no mesh.
 */
#include "AircraftSource.h"

#include "AC3DReader.h"
#include "SGIImageReader.h"

#include "Platform/Image/ImageDecoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace qz::models {

namespace {

// Gear (flying aircraft have it up), lights and their glow meshes.
const std::vector<std::string> ALWAYS_DROPPED{"gear",   "wheel", "tyre",   "light", "glow", "flash",
                                              "beacon", "nav",   "damper", "shock", "oleo", "axle"};

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::optional<Image> loadImage(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string extension = lowercase(path.extension().string());
    if (extension == ".rgb" || extension == ".sgi" || extension == ".rgba")
        return SGIImageReader::decode(bytes);
    return ImageDecoder::decode(bytes, false);
}

Color colorOf(Vector3 rgb) {
    auto channel = [](double value) {
        // Clamping first keeps an out-of-range channel from wrapping in the eight-bit cast; 0.5
        // gives 127.5 and rounds to 128.
        return uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    return {channel(rgb.x), channel(rgb.y), channel(rgb.z), 255};
}

} // namespace

// An empty list matches nothing, while an empty fragment would match every name.
bool AircraftSource::nameMatches(const std::string &name, const std::vector<std::string> &fragments) {
    std::string lower = lowercase(name);
    return std::any_of(fragments.begin(), fragments.end(), [&](const std::string &fragment) {
        return lower.find(lowercase(fragment)) != std::string::npos;
    });
}

// A quarter turn about Y without mirroring, so winding survives and normals can use it too: the
// nose direction (-1, 0, 0) becomes (0, 0, -1).
Vector3 AircraftSource::toModelFrame(Vector3 v) {
    return {-v.z, v.y, v.x};
}

AircraftSource::Result AircraftSource::load(const AircraftRecipe &recipe, const std::string &aircraftFolder) {
    std::filesystem::path modelPath = std::filesystem::path(aircraftFolder) / recipe.model;
    AC3DReader::Result read = AC3DReader::read(modelPath.string());
    if (!read.model)
        return {std::nullopt, read.error};
    const ACModel &model = *read.model;

    SourceMesh mesh;
    std::map<std::string, int> imageOfTexture;
    auto imageIndex = [&](const std::string &texture) -> std::optional<int> {
        if (auto found = imageOfTexture.find(texture); found != imageOfTexture.end())
            return found->second;
        std::vector<std::filesystem::path> folders{modelPath.parent_path()};
        for (const std::string &dir : recipe.textureDirs)
            folders.push_back(std::filesystem::path(aircraftFolder) / dir);
        // A file that exists but does not decode leaves the search running into the next folder. A
        // success is remembered by texture name, so objects sharing a texture share one entry in
        // mesh.images.
        for (const auto &folder : folders)
            if (std::filesystem::exists(folder / texture))
                if (std::optional<Image> image = loadImage(folder / texture)) {
                    mesh.images.push_back(std::move(*image));
                    return imageOfTexture[texture] = int(mesh.images.size()) - 1;
                }
        return std::nullopt;
    };

    Bounds anchorBounds;
    for (const ACTriangle &triangle : AC3DReader::triangulate(model)) {
        const ACObject &object = model.objects[triangle.object];
        // Anchor parts are measured before the drop test, so a propeller hub can set the anchor
        // and still be left out.
        if (nameMatches(object.name, recipe.anchorParts))
            for (const Vector3 &p : triangle.position)
                anchorBounds.add(toModelFrame(p));
        if (nameMatches(object.name, ALWAYS_DROPPED) || nameMatches(object.name, recipe.dropParts) ||
            nameMatches(object.texture, recipe.dropTextures))
            continue;
        SourceTriangle source;
        for (std::size_t k = 0; k < 3; ++k) {
            source.position[k] = toModelFrame(triangle.position[k]);
            source.normal[k] = toModelFrame(triangle.normal[k]);
            source.uv[k] = triangle.uv[k];
        }
        source.part = object.name;
        if (!object.texture.empty()) {
            std::optional<int> image = imageIndex(object.texture);
            if (!image)
                return {std::nullopt, modelPath.string() + ": texture '" + object.texture + "' of '" +
                                          object.name + "' not found or unreadable"};
            source.image = *image;
        } else if (std::size_t(triangle.material) < model.materials.size()) {
            // The cast in the test turns a negative index into a huge one, so an index outside the
            // table leaves the default colour.
            source.color = colorOf(model.materials[std::size_t(triangle.material)].rgb);
        }
        mesh.triangles.push_back(std::move(source));
    }
    if (mesh.triangles.empty())
        return {std::nullopt, modelPath.string() + ": no polygons left to convert"};

    Bounds bounds = mesh.bounds();
    // Only kept triangles count here, so dropping a part that sticks out at the nose or tail
    // changes the scale.
    double scale = recipe.length / bounds.size().z;
    // The anchor is in metres but origin is in unscaled units, hence the division. With scale 2
    // and anchor z -10, origin lies at the centre's z + 5, so the centre ends at -5 * 2 = -10.
    Vector3 origin = recipe.anchorParts.empty() || anchorBounds.isEmpty()
                         ? bounds.center()
                         : anchorBounds.center() - recipe.anchor / scale;
    for (SourceTriangle &triangle : mesh.triangles)
        for (Vector3 &p : triangle.position)
            p = (p - origin) * scale;
    return {std::move(mesh), {}};
}

} // namespace qz::models
