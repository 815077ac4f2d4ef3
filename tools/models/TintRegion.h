#pragma once

#include "MeshSimplifier.h"
#include "TriangleMesh.h"

#include <string>
#include <vector>

namespace qz::models {

// Where the airline colour goes: the tail fin and the engines. Triangles are in the model frame
// (+Y up, nose along -Z, +X right), the model complete so that its bounds are the aircraft's.
// - Tail fin: centre in the rear 30 % of the length, above 45 % of the height, within 8 % of the
//   span of the centre plane, and facing sideways (so a T-tail's flat stabiliser stays plain).
// - Engines: parts whose name says so (engine, nacelle, cowl), and, for models that do not name them,
//   connected pieces off the centre plane that are long along the flight axis and short against the
//   aircraft (a nacelle, not a wing or a fuselage).
class TintRegion {
public:
    static std::vector<bool> mark(const std::vector<Triangle> &triangles,
                                  const std::vector<std::string> &partNames);

    static bool isTailFin(const Triangle &triangle, const Bounds &bounds);
    static bool isEngineName(const std::string &partName);
    // Per triangle, whether it belongs to an engine-shaped connected piece.
    static std::vector<bool> engineShapedPieces(const std::vector<Triangle> &triangles, const Bounds &bounds);
};

} // namespace qz::models
