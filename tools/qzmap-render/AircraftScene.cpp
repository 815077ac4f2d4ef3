/*
 * Builds the model sets for a map and places markers that use them. The constructor loads the
 * propeller texture first, then builds one set per type, hangs the propeller discs on it and
 * stores it by name. add() and addRandom() look sets up there and pass their markers to the marker
 * manager, numbering them from one shared counter so that no identifier repeats within a scene.
 * placementsOf() needs no scene: it only turns JSON into placements, which a caller can then give
 * to add().
 */
#include "AircraftScene.h"

#include "Map.h"
#include "Math/Vector4.h"
#include "Platform/QZMapView.h"
#include "Renderer/Model/BatchedModel.h"
#include "Renderer/Model/Marker.h"
#include "Renderer/Model/MarkerManager.h"
#include "Renderer/Model/ModelAttachment.h"
#include "Renderer/Texture.h"
#include "Support/Log.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <type_traits>

namespace qz {

namespace {

constexpr double MILE = 1609.34;
// Levels of detail from 3, 125 and 225 statute miles.
constexpr double LOD_DISTANCES[] = {3 * MILE * METER_SCALE, 125 * MILE *METER_SCALE, 225 * MILE *METER_SCALE};

// A spinning disc of the propeller atlas, in the model's metres.
struct Propeller {
    const char *prefix;
    Rect uv;
    Vector3 position;
    Vector3 scale;
    // Axis and degrees; no turn when the angle is zero.
    Vector4 rotation;
    // Zero keeps the engine's speed.
    float rotationSpeed;
    // How many levels, from the first, carry it.
    std::size_t levels;
};

// The Q400 and C172 rows use the same height and z as the hub points in the recipes of
// make_models.cpp, (0, 1, -6.5) and (0, -0.4, -4.85). Changing one side alone takes the disc off
// its hub.
const Propeller PROPELLERS[] = {
    {"AW139", {0, 0, 0.5, 0.5}, {0, 3.35, 0}, {13.8, 13.8, 1}, {1, 0, 0, 90}, 0, 3},
    {"AW139", {0.5, 0, 0.5, 0.5}, {-0.58, 2.2, 8.5}, {2.7, 2.7, 1}, {0, 1, 0, 90}, 0, 3},
    {"Q400", {0, 0.5, 0.5, 0.5}, {-4.4, 1, -6.5}, {4.1, 4.1, 1}, {0, 0, 1, 0}, 25, 1},
    {"Q400", {0, 0.5, 0.5, 0.5}, {4.4, 1, -6.5}, {4.1, 4.1, 1}, {0, 0, 1, 0}, 25, 1},
    {"C172", {0.5, 0.5, 0.5, 0.5}, {0, -0.4, -4.85}, {1.91, 1.91, 1}, {0, 0, 1, 0}, 0, 1},
};

// Airline-like colours for random aircraft.
const Vector3 PALETTE[] = {{0.85, 0.1, 0.12}, {0.0, 0.25, 0.6},  {0.95, 0.55, 0.05},
                           {0.1, 0.55, 0.3},  {0.45, 0.1, 0.55}, {0.0, 0.6, 0.75}};

} // namespace

// addRandom() picks from this list by index, so a new order or length changes which aircraft a
// seed gives. Each name is also the prefix of the model's files.
const std::vector<std::string> &AircraftScene::aircraftTypes() {
    static const std::vector<std::string> types = {"A330-200", "A380",  "B737-800", "Q400",  "G650",
                                                   "C172",     "AW139", "B747-8",   "B787-9"};
    return types;
}

AircraftScene::AircraftScene(Map &map) : map_(map) {
    auto atlas = frameworkImageData("propeller-atlas", "png");
    if (!atlas)
        qzFatalError("Missing engine resource propeller-atlas.png");
    propellerTexture_ = Texture::make(map_.renderer(), *atlas, false, false);
    for (const std::string &type : aircraftTypes()) {
        // The discs must be attached before the set is moved into the map below.
        ModelSet set = buildAircraftSet(type);
        attachPropellers(type, set);
        modelSets_.emplace(type, std::move(set));
    }
    auto santa = std::make_shared<BatchedModel>("Santa", "obj", "Santa_Diffuse", std::nullopt, "Santa_Mask",
                                                map_, false, 0);
    santa->setAlphaEnabled(true);
    map_.markerManager().models().push_back(santa);
    // The empty list leaves this set with its base model alone, with no further levels of detail.
    modelSets_.emplace("Santa", ModelSet(santa, {}));
}

// Makes and registers four levels that share one mask: for "A380" the models are A380_LOD0 to
// A380_LOD3. Level 0 alone has a normal map, and level 3 alone is an imposter with the
// A380_Imposter texture in place of A380_Diffuse.
ModelSet AircraftScene::buildAircraftSet(const std::string &prefix) {
    const std::string diffuse = prefix + "_Diffuse", mask = prefix + "_Mask";
    auto level = [&](int index, std::optional<std::string> normal, bool imposter, double distance) {
        auto model = std::make_shared<BatchedModel>(prefix + "_LOD" + std::to_string(index), "obj",
                                                    imposter ? prefix + "_Imposter" : diffuse,
                                                    std::move(normal), mask, map_, imposter, distance);
        map_.markerManager().models().push_back(model);
        return model;
    };
    auto base = level(0, prefix + "_Normal", false, 0);
    // A braced list is evaluated from left to right, so the models are registered in the order of
    // their levels. The first of these takes the distance of 3 miles, or 4828.02 metres, in world
    // units.
    std::vector<std::shared_ptr<Model>> lods = {level(1, std::nullopt, false, LOD_DISTANCES[0]),
                                                level(2, std::nullopt, false, LOD_DISTANCES[1]),
                                                level(3, std::nullopt, true, LOD_DISTANCES[2])};
    return ModelSet(base, std::move(lods));
}

void AircraftScene::attachPropellers(const std::string &prefix, const ModelSet &set) {
    for (const Propeller &propeller : PROPELLERS) {
        if (prefix != propeller.prefix)
            continue;
        auto attachment = std::make_shared<ModelAttachment>(map_, propellerTexture_, propeller.uv);
        const auto &transform = attachment->transform();
        transform->setPos(propeller.position);
        transform->setScale(propeller.scale);
        if (propeller.rotation.w != 0)
            transform->setRot(
                Quaternion::fromAxisAngle(Vector4(propeller.rotation.xyz(), propeller.rotation.w * DEG2RAD)));
        if (propeller.rotationSpeed != 0)
            attachment->setRotationSpeed(propeller.rotationSpeed);
        // The levels share one attachment object, so a change to it shows on each level that
        // carries it. With levels = 3 it goes on the base model, lods[0] and lods[1], which leaves
        // out the imposter; with levels = 1 the loop does not run and the base model alone has it.
        set.baseModel->attachments().push_back(attachment);
        for (std::size_t level = 1; level < propeller.levels && level <= set.lods.size(); ++level)
            set.lods[level - 1]->attachments().push_back(attachment);
    }
}

const ModelSet *AircraftScene::modelSet(const std::string &type) const {
    const auto found = modelSets_.find(type);
    return found == modelSets_.end() ? nullptr : &found->second;
}

std::shared_ptr<Marker> AircraftScene::add(const Placement &placement) {
    const ModelSet *set = modelSet(placement.type);
    if (!set)
        return nullptr;
    // The counter moves on only once the type has been found, so a refused placement uses up no
    // number.
    auto marker = std::make_shared<Marker>(
        map_, *set, placement.type + "-" + std::to_string(nextIdentifier_++), placement.coordinate);
    marker->setYaw(placement.heading * DEG2RAD);
    marker->setPitch(placement.pitch * DEG2RAD);
    marker->setRoll(placement.roll * DEG2RAD);
    if (placement.tint)
        marker->setTintColor(*placement.tint);
    marker->setLabel(placement.label);
    map_.markerManager().addMarkers({marker});
    if (placement.selected)
        map_.setSelectedMarker(marker);
    return marker;
}

// The generator is drawn from in a fixed order for each aircraft: latitude, longitude, altitude,
// type, yaw, tint. A draw added, dropped or moved changes the aircraft that a seed gives. The
// identifiers come from the scene's counter instead, so they also depend on what was added before.
void AircraftScene::addRandom(std::size_t count, std::uint32_t seed, const std::optional<LatLonRect> &region,
                              double lowest, double highest) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const LatLonRect box = region.value_or(LatLonRect(-180, -90, 180, 90));
    // Even over the sphere: uniform in the sine of the latitude.
    const double sinSouth = std::sin(box.south * DEG2RAD), sinNorth = std::sin(box.north * DEG2RAD);
    std::vector<std::shared_ptr<Marker>> markers;
    markers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Uniform latitudes would crowd the poles, where the circles of latitude are short. For
        // the whole globe the sines run from -1 to 1, so a draw of 0.75 gives a sine of 0.5 and a
        // latitude of 30 degrees.
        const double lat = std::asin(sinSouth + (sinNorth - sinSouth) * unit(random)) * RAD2DEG;
        const double lon = box.west + (box.east - box.west) * unit(random);
        const double altitude = lowest + (highest - lowest) * unit(random);
        const std::string &type = aircraftTypes()[random() % aircraftTypes().size()];
        // The set can be dereferenced without a check because the constructor stored one for each
        // entry of aircraftTypes().
        auto marker = std::make_shared<Marker>(
            map_, *modelSet(type), "random-" + std::to_string(nextIdentifier_++), LatLon(lat, lon, altitude));
        marker->setYaw(unit(random) * 2 * std::numbers::pi);
        marker->setTintColor(PALETTE[random() % std::size(PALETTE)]);
        markers.push_back(std::move(marker));
    }
    map_.markerManager().addMarkers(markers);
}

// The list is taken whole or not at all: the first bad entry sets the error with its index,
// counted from 0, and drops the entries read before it. An empty array is valid and gives an empty
// list.
std::optional<std::vector<AircraftScene::Placement>> AircraftScene::placementsOf(const nlohmann::json &list,
                                                                                 std::string &error) {
    if (!list.is_array()) {
        error = "aircraft must be a list";
        return std::nullopt;
    }
    std::vector<Placement> placements;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json &entry = list[i];
        // A member of the wrong kind reads as none; an absent one as its default.
        auto member = [&entry](const char *key, auto fallback) -> std::optional<decltype(fallback)> {
            // An entry that is not an object yields the fallbacks here and is turned down by the
            // is_object() test further on.
            const auto found = entry.is_object() ? entry.find(key) : entry.end();
            if (found == entry.end())
                return fallback;
            // The type of the fallback picks the JSON kind that is accepted. Numbers are read as
            // double, so both 90 and 90.5 will do for a heading.
            if constexpr (std::is_same_v<decltype(fallback), bool>)
                return found->is_boolean() ? std::optional(found->get<bool>()) : std::nullopt;
            else if constexpr (std::is_same_v<decltype(fallback), std::string>)
                return found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
            else
                return found->is_number() ? std::optional(found->get<double>()) : std::nullopt;
        };
        const auto type = member("type", std::string());
        // NaN as the fallback makes lat and lon required, since a missing one fails the isfinite()
        // test below. A missing alt becomes 10000 metres, and missing angles become 0.
        const auto lat = member("lat", std::nan("")), lon = member("lon", std::nan("")),
                   alt = member("alt", 10000.0), heading = member("heading", 0.0),
                   pitch = member("pitch", 0.0), roll = member("roll", 0.0);
        const auto selected = member("selected", false);
        const bool known =
            type && (*type == "Santa" || std::count(aircraftTypes().begin(), aircraftTypes().end(), *type));
        // The tests for empty optionals must stay ahead of those that dereference lat and lon.
        if (!entry.is_object() || !known || !lat || !lon || !alt || !heading || !pitch || !roll ||
            !selected || !std::isfinite(*lat) || !std::isfinite(*lon) || std::abs(*lat) > 90 ||
            std::abs(*lon) > 180) {
            error = "aircraft " + std::to_string(i) +
                    " needs a known type, lat (-90 to 90) and lon (-180 to 180), numbers for alt, heading, "
                    "pitch and roll, and true or false for selected";
            return std::nullopt;
        }
        Placement placement{
            *type, LatLon(*lat, *lon, *alt), *heading, *pitch, *roll, std::nullopt, *selected, std::nullopt};
        // A tint that is present must be a list of three numbers; even null is an error.
        if (const auto tint = entry.find("tint"); tint != entry.end()) {
            if (!tint->is_array() || tint->size() != 3 ||
                !std::all_of(tint->begin(), tint->end(), [](const auto &c) { return c.is_number(); })) {
                error = "aircraft " + std::to_string(i) + ": tint must be [r, g, b]";
                return std::nullopt;
            }
            placement.tint =
                Vector3((*tint)[0].get<double>(), (*tint)[1].get<double>(), (*tint)[2].get<double>());
        }
        // Unlike a bad tint, a label that is not a string is passed over and the placement is
        // kept.
        if (const auto label = entry.find("label"); label != entry.end() && label->is_string())
            placement.label = label->get<std::string>();
        placements.push_back(std::move(placement));
    }
    return placements;
}

} // namespace qz
