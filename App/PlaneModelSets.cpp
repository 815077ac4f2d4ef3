/*
 * Builds the model sets that plane markers draw with: four levels of detail for each aircraft
 * kind, with rotors or propellers attached where the table lists them, and a single sleigh model.
 * load() reads the atlas first, because makeSet() hands its texture to the attachments, then fills
 * the sets in table order. forCode() relies on that order to find a set.
 */
#include "PlaneModelSets.h"

#include "Map.h"
#include "Math/Constants.h"
#include "PlaneModelTable.h"
#include "Platform/QZMapView.h"
#include "Renderer/Model/BatchedModel.h"
#include "Renderer/Model/MarkerManager.h"
#include "Renderer/Model/ModelAttachment.h"
#include "Renderer/Texture.h"

#include <string>

namespace quorza {

namespace {

constexpr double METRES_PER_MILE = 1609.34;

struct Level {
    const char *suffix;
    const char *diffuse;
    bool normal;
    bool imposter;
    double miles;
};
// The base model and three coarser levels, the last a flat imposter.
constexpr Level LEVELS[] = {
    {"_LOD0", "_Diffuse", true, false, 0},
    {"_LOD1", "_Diffuse", false, false, 3},
    {"_LOD2", "_Diffuse", false, false, 125},
    {"_LOD3", "_Imposter", false, true, 225},
};

// File names are built on the prefix: for a prefix P the base level uses P_LOD0, P_Diffuse,
// P_Normal and P_Mask, the last level P_LOD3, P_Imposter and P_Mask with no normal map. A distance
// of 3 miles is 4,828.02 m before METER_SCALE is applied.
std::shared_ptr<qz::BatchedModel> makeModel(qz::Map &map, const std::string &prefix, const Level &level) {
    return std::make_shared<qz::BatchedModel>(prefix + level.suffix, "obj", prefix + level.diffuse,
                                              level.normal ? std::optional(prefix + "_Normal") : std::nullopt,
                                              prefix + "_Mask", map, level.imposter,
                                              level.miles * METRES_PER_MILE * qz::METER_SCALE);
}

qz::ModelSet makeSet(qz::Map &map, const PlaneModelKind &kind,
                     const std::shared_ptr<qz::Texture> &propellers) {
    std::vector<std::shared_ptr<qz::BatchedModel>> models;
    for (const Level &level : LEVELS)
        models.push_back(makeModel(map, std::string(kind.prefix), level));
    for (const PlaneAttachmentSpec &spec : kind.attachments) {
        auto attachment = std::make_shared<qz::ModelAttachment>(map, propellers, spec.atlasRect);
        const auto &transform = attachment->transform();
        transform->setPos(spec.position);
        transform->setScale(spec.scale);
        transform->setRot(spec.rotation);
        if (spec.rotationSpeed)
            attachment->setRotationSpeed(*spec.rotationSpeed);
        // One attachment object is shared by the levels up to and including lastLevel: 2 puts it
        // on the first three levels but not the imposter, 0 on the base model only. lastLevel must
        // stay below 4, the number of models.
        for (int level = 0; level <= spec.lastLevel; ++level)
            models[std::size_t(level)]->attachments().push_back(attachment);
    }
    auto &registered = map.markerManager().models();
    registered.insert(registered.end(), models.begin(), models.end());
    return qz::ModelSet(models[0], {models[1], models[2], models[3]});
}

} // namespace

PlaneModelSets PlaneModelSets::load(qz::Map &map) {
    PlaneModelSets sets;
    if (const auto atlas = qz::frameworkImageData("propeller-atlas", "png"))
        sets.propellerTexture = qz::Texture::make(map.renderer(), *atlas, false, false);
    const auto kinds = PlaneModelTable::kinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        sets.aircraft[i] = makeSet(map, kinds[i], sets.propellerTexture);

    const std::string santa(PlaneModelTable::SLEIGH_PREFIX);
    auto sleigh = std::make_shared<qz::BatchedModel>(santa, "obj", santa + "_Diffuse", std::nullopt,
                                                     santa + "_Mask", map, false, 0);
    sleigh->setAlphaEnabled(true);
    map.markerManager().models().push_back(sleigh);
    sets.santa = qz::ModelSet(sleigh, {});
    return sets;
}

const qz::ModelSet &PlaneModelSets::forCode(std::int64_t code) const {
    const PlaneModelKind &kind = PlaneModelTable::kindForCode(code);
    // kindForCode() returns a reference into the array that kinds() spans, so its distance from
    // the start is the set's index: code 4 gives entry 6, thus aircraft[6].
    return aircraft[std::size_t(&kind - PlaneModelTable::kinds().data())];
}

} // namespace quorza
