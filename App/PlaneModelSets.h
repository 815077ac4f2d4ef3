#pragma once

#include "Renderer/Model/ModelSet.h"

#include <array>
#include <cstdint>
#include <memory>

namespace qz {
class Map;
class Texture;
} // namespace qz

namespace quorza {

// The aircraft model sets and the sleigh set, built once and shared by every plane marker.
struct PlaneModelSets {
    // Models of the nine aircraft kinds, in the order of PlaneModelTable::kinds().
    std::array<qz::ModelSet, 9> aircraft;
    qz::ModelSet santa;
    std::shared_ptr<qz::Texture> propellerTexture;

    // Loads every model, texture and attachment and registers the models with the map's marker
    // manager, so that each is drawn batched. The map must be able to draw.
    static PlaneModelSets load(qz::Map &map);

    // The set for a positions record's model code; empty sets (no models) draw nothing.
    const qz::ModelSet &forCode(std::int64_t code) const;
};

} // namespace quorza
