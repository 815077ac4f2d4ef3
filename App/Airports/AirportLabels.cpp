/*
 * Converts the airport catalogue into label places and hands them to the map's label manager as
 * one batch. The two icons are looked up once, then each displayed airport gets one of two fixed
 * sets of size, height and distance according to its major flag.
 */
#include "Airports/AirportLabels.h"

#include "Airports/AirportManager.h"
#include "Labels/LabelManager.h"
#include "Labels/MapPOI.h"
#include "Map.h"
#include "Math/Constants.h"
#include "Renderer/TextureAtlas.h"

#include <algorithm>

namespace quorza {

std::vector<std::shared_ptr<qz::MapPOI>> AirportLabels::makePOIs(const qz::Map &map,
                                                                 const AirportManager &airports) {
    const qz::LabelManager *labels = map.labelManager();
    const auto icon = [labels](const char *name) {
        // A map without a label manager or icon atlas still yields places; they just carry no
        // icon.
        return labels && labels->icons() ? labels->icons()->uv(name) : std::nullopt;
    };
    const auto majorIcon = icon("airport-major"), minorIcon = icon("airport-minor");
    std::vector<std::shared_ptr<qz::MapPOI>> pois;
    for (const auto &[iata, airport] : airports.airports()) {
        if (!airport->display)
            continue;
        const bool major = airport->major;
        auto poi =
            std::make_shared<qz::MapPOI>(map, qz::LatLon(airport->position.lat(), airport->position.lon()));
        poi->iconSize = major ? qz::Vector2(20, 20) : qz::Vector2(12, 12);
        poi->iconUV = major ? majorIcon : minorIcon;
        poi->fontSize = major ? 18 : 13;
        poi->floatHeight = major ? 50 : 15;
        poi->title = airport->name;
        // The limits are in metres and the map works in its own units, hence the scale factor.
        poi->minDistance = (major ? MAJOR_MIN_DISTANCE : MINOR_MIN_DISTANCE) * qz::METER_SCALE;
        pois.push_back(std::move(poi));
    }
    // The catalogue is keyed by a hash; a fixed order keeps equal distances settled the same way.
    std::sort(pois.begin(), pois.end(), [](const auto &a, const auto &b) { return *a->title < *b->title; });
    return pois;
}

void AirportLabels::addTo(qz::Map &map, const AirportManager &airports) {
    // Without a label manager the places are not built at all.
    if (qz::LabelManager *labels = map.labelManager())
        labels->add(makePOIs(map, airports));
}

} // namespace quorza
