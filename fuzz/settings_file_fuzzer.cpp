// The settings file: any bytes read as settings or set aside, and every typed lookup and the
// settings read from it (location, service addresses) give usable values.
#include "FuzzFiles.h"
#include "Platform/Location/FixedLocation.h"
#include "Platform/Net/URL.h"
#include "Platform/UserDefaults.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto file =
        qzfuzz::writeFile("settings.json", std::string_view(reinterpret_cast<const char *>(data), size));
    qz::UserDefaults defaults(file);
    for (const char *key : {"a", "satelliteTileEndpoint", "terrainTileAPIKey", "speedUnit", "showDebug"}) {
        (void)defaults.boolForKey(key);
        (void)defaults.integerForKey(key);
        (void)defaults.doubleForKey(key);
        (void)defaults.objectForKey(key);
        if (auto text = defaults.stringForKey(key))
            if (auto url = qz::URL::fromString(*text))
                (void)url->absoluteString();
    }
    if (auto place = qz::FixedLocation::fromDefaults(defaults))
        if (!(std::abs(place->lat()) <= 90) || !(std::abs(place->lon()) <= 180))
            __builtin_trap();
    return 0;
}
