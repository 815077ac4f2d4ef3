#pragma once

#include <memory>
#include <vector>

namespace qz {

class Model;

// A base model and its levels of detail, in increasing minimum distance.
struct ModelSet {
    ModelSet() = default;
    ModelSet(std::shared_ptr<Model> base, std::vector<std::shared_ptr<Model>> lods)
        : baseModel(std::move(base)), lods(std::move(lods)) {}

    std::shared_ptr<Model> baseModel;
    std::vector<std::shared_ptr<Model>> lods;
};

} // namespace qz
