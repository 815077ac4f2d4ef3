#pragma once

#include "SourceMesh.h"

#include <array>
#include <string>

namespace qz::models {

// Turns a source model into the files the engine's model loader reads from its resource bundle.
class ModelGenerator {
public:
    struct Report {
        std::array<std::size_t, 4> triangles{};
        int atlasSize = 0;
    };

    // An aircraft model set: <prefix>_LOD0 ... _LOD3 (.obj + .mtl), <prefix>_Diffuse.png,
    // <prefix>_Normal.pvr, <prefix>_Mask.pvr and <prefix>_Imposter.png. LOD0..2 draw with the
    // diffuse atlas, LOD3 with the imposter. False with a message on stderr when a file fails.
    static bool writeAircraft(const SourceMesh &source, const std::string &prefix, const std::string &folder,
                              Report &report);

    // A single model without levels: <name>.obj + .mtl, <name>_Diffuse.png and <name>_Mask.pvr
    // (no tint anywhere).
    static bool writeSingle(const SourceMesh &source, const std::string &name, const std::string &folder,
                            Report &report);

    // The first level: one submesh per source image and one for the flat colours, uvs into the atlas.
    // Tinted flat colours get patches of their own so that the mask can tell them apart.
    static TriangleMesh atlasMesh(const SourceMesh &source, const std::vector<bool> &tinted,
                                  const std::string &prefix, const TextureAtlas &atlas,
                                  std::vector<std::array<Vector2, 3>> &tintedUVs);
};

} // namespace qz::models
