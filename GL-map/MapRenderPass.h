#pragma once

namespace qz {

// The pass being drawn. Only `normal` is drawn today; `depth` names a depth-only pass
// (no colour writes) for effects that need the scene's depth first.
enum class MapRenderPass { normal, depth };

} // namespace qz
