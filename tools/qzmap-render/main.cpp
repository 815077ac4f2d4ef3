// qzmap-render: draws the globe without a window and writes the frame as a PNG.

#include "AircraftScene.h"
#include "EmbeddedStandin.h"
#include "Map.h"
#include "Math/Constants.h"
#include "Platform/Image/ImageEncoder.h"
#include "Platform/Location/FixedLocation.h"
#include "Platform/MapSnapshotter.h"
#include "Platform/Net/URLCache.h"
#include "Tiles/MapTileImageCache.h"

#ifdef QZMAP_RENDER_APP_DATA
#include "Airports/AirportLabels.h"
#include "Airports/AirportManager.h"
#include "Platform/Bundle.h"
#endif

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace {

// What a run uses for arguments that are not given. USAGE repeats several of these defaults as
// text, so a changed value has to be changed there too.
struct Options {
    qz::MapSnapshotter::Camera camera{qz::LatLon(40.830437, -28.828125), 3 * qz::EARTH_RADIUS, 0, 0};
    int width = 1024;
    int height = 768;
    int frames = 3;
    bool wireframe = false;
    bool dynamicSun = false;
    bool terrain = false;
    double pixelScale = 1;
    bool airports = false;
    std::optional<qz::LatLon> location;
    double timeout = 60;
    std::string tilesURL;
    std::string terrainURL;
    std::string terrainKey;
    std::string output = "qzmap-render.png";
    int aircraft = 0;
    int seed = 1;
    std::string scene;
};

const char *const USAGE = R"(Usage: qzmap-render [options]
Draws the globe headless (EGL, OpenGL ES 3.1) and writes the frame as a PNG.
  --lat DEG          latitude under the view centre (default 40.830437)
  --lon DEG          longitude under the view centre (default -28.828125)
  --height UNITS     camera height above the globe in world units (default 15307.5, 3 globe radii)
  --tilt DEG         view tilt from straight down, 0-88 (default 0)
  --heading RAD      map rotation in radians (default 0)
  --size WxH         image size in points (default 1024x768)
  --scale N          pixels per point, 1-4 (default 1)
  --frames N         frames to run at least before the snapshot (default 3)
  --timeout SECONDS  longest wait for the tiles to finish loading (default 60)
  --terrain          raise the tiles with terrain heights
  --wireframe        draw every mesh as lines
  --dynamic-sun      light the globe from the real sun position now
  --airports         label the airports of the program's airports.json (Resources beside the program)
  --location LAT,LON show the user's location icon there
  --tiles-url URL    satellite tile service (default: a stand-in started on loopback)
  --terrain-url URL  terrain tile service (default: the same stand-in)
  --terrain-key KEY  the terrain service's key
  --aircraft N       N random aircraft of every type spread over the globe (default 0)
  --seed N           seed of the random aircraft (default 1)
  --scene FILE.json  aircraft to place: {"aircraft": [{"type": "A380", "lat": 48.1, "lon": 11.5,
                     "alt": 3000, "heading": 90, "pitch": 0, "roll": 0, "tint": [1, 0, 0],
                     "selected": false}, ...]}; types A330-200 A380 B737-800 Q400 G650 C172
                     AW139 B747-8 B787-9 Santa; alt in metres, angles in degrees
  --output FILE.png  where to write the image (default qzmap-render.png)
  --help             show this help
)";

// The whole text must be a number: "12abc" stops at the "a" and fails. from_chars also reads "inf"
// and "nan", which isfinite() then refuses. The value may have been overwritten even when the
// result is false.
bool parseDouble(const std::string &text, double &value) {
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Accepts whole numbers only: "1.5" leaves ".5" unread, and a number too large for an int sets ec.
bool parseInt(const std::string &text, int &value) {
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Reads the arguments from left to right, so the last of a repeated option wins. An empty result
// means that the reason has already been printed. --help only sets the flag and the loop goes on,
// so an error further along can still empty the result.
std::optional<Options> parse(int argc, char **argv, bool &help) {
    Options options;
    // Latitude and longitude are gathered apart and joined into the target after the loop, so that
    // either can be given alone and in any order.
    double lat = options.camera.target.lat(), lon = options.camera.target.lon();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Moves i on to the next argument, so the loop does not see the value as an option. It
        // takes that argument whatever it begins with, which lets "--lat -33" read a negative
        // number.
        auto value = [&](std::string &out) {
            if (i + 1 >= argc) {
                std::cerr << "qzmap-render: " << argument << " needs a value\n";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Both limits are allowed values. A number outside them has already been written to out,
        // but each caller then gives up the whole parse, so it is not used.
        auto number = [&](double &out, double lo, double hi) {
            std::string text;
            if (!value(text))
                return false;
            if (!parseDouble(text, out) || out < lo || out > hi) {
                std::cerr << "qzmap-render: " << argument << " needs a number from " << lo << " to " << hi
                          << ", got '" << text << "'\n";
                return false;
            }
            return true;
        };
        std::string text;
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--lat") {
            if (!number(lat, -90, 90))
                return std::nullopt;
        } else if (argument == "--lon") {
            if (!number(lon, -180, 180))
                return std::nullopt;
        } else if (argument == "--height") {
            if (!number(options.camera.height, 0, 1e7))
                return std::nullopt;
        } else if (argument == "--tilt") {
            if (!number(options.camera.tilt, 0, 90))
                return std::nullopt;
        } else if (argument == "--heading") {
            if (!number(options.camera.heading, -1e3, 1e3))
                return std::nullopt;
        } else if (argument == "--frames") {
            if (!value(text) || !parseInt(text, options.frames) || options.frames < 1 ||
                options.frames > 100000) {
                std::cerr << "qzmap-render: --frames needs a whole number from 1 to 100000\n";
                return std::nullopt;
            }
        } else if (argument == "--size") {
            // For "640x480" the x is at 3, which gives 640 before it and 480 after it. "640x480x2"
            // fails because parseInt() refuses "480x2". A missing value is treated like a text
            // without an x, so the two substr() calls are not reached.
            const auto x = value(text) ? text.find('x') : std::string::npos;
            if (x == std::string::npos || !parseInt(text.substr(0, x), options.width) ||
                !parseInt(text.substr(x + 1), options.height) || options.width < 1 || options.height < 1 ||
                options.width > 8192 || options.height > 8192) {
                std::cerr << "qzmap-render: --size needs WxH with sides from 1 to 8192\n";
                return std::nullopt;
            }
        } else if (argument == "--scale") {
            if (!number(options.pixelScale, 1, 4))
                return std::nullopt;
        } else if (argument == "--location") {
            // Stores and tests in one step: if the location is empty after the assignment, the
            // text was refused.
            if (!value(text) || !(options.location = qz::FixedLocation::parse(text))) {
                std::cerr << "qzmap-render: --location needs LAT,LON in degrees\n";
                return std::nullopt;
            }
        } else if (argument == "--airports") {
            options.airports = true;
        } else if (argument == "--output") {
            if (!value(options.output))
                return std::nullopt;
        } else if (argument == "--timeout") {
            if (!number(options.timeout, 0, 3600))
                return std::nullopt;
        } else if (argument == "--tiles-url") {
            if (!value(options.tilesURL))
                return std::nullopt;
        } else if (argument == "--terrain-url") {
            if (!value(options.terrainURL))
                return std::nullopt;
        } else if (argument == "--terrain-key") {
            if (!value(options.terrainKey))
                return std::nullopt;
        } else if (argument == "--aircraft" || argument == "--seed") {
            // Both options share one check through this reference. Negative numbers must be
            // refused here because placeAircraft() casts both values to unsigned types.
            int &out = argument == "--aircraft" ? options.aircraft : options.seed;
            if (!value(text) || !parseInt(text, out) || out < 0 || out > 1000000) {
                std::cerr << "qzmap-render: " << argument << " needs a whole number from 0 to 1000000\n";
                return std::nullopt;
            }
        } else if (argument == "--scene") {
            if (!value(options.scene))
                return std::nullopt;
        } else if (argument == "--terrain") {
            options.terrain = true;
        } else if (argument == "--wireframe") {
            options.wireframe = true;
        } else if (argument == "--dynamic-sun") {
            options.dynamicSun = true;
        } else {
            std::cerr << "qzmap-render: unknown argument '" << argument << "' (see --help)\n";
            return std::nullopt;
        }
    }
    options.camera.target = qz::LatLon(lat, lon);
    return options;
}

// Returns true only when at least one airport was loaded and passed on for labelling. In a build
// without QZMAP_RENDER_APP_DATA the map is not used, hence the attribute, and the result is always
// false. Both failures print their reason, so main() only has to return.
bool addAirports([[maybe_unused]] qz::Map &map) {
#ifdef QZMAP_RENDER_APP_DATA
    quorza::AirportManager airports(qz::Bundle::main());
    airports.loadAirports();
    if (!airports.airports().empty()) {
        quorza::AirportLabels::addTo(map, airports);
        return true;
    }
    std::cerr << "qzmap-render: no airports.json in the program's resources\n";
#else
    std::cerr << "qzmap-render: built without the program's data; --airports is not available\n";
#endif
    return false;
}

// The scene file's aircraft and the random ones; false, with the reason printed, for a bad file.
bool placeAircraft(qz::Map &map, const Options &options, std::unique_ptr<qz::AircraftScene> &aircraft) {
    // Leaves the pointer null when no aircraft are asked for, so that no models are loaded. A seed
    // alone does not count as asking.
    if (options.aircraft == 0 && options.scene.empty())
        return true;
    std::vector<qz::AircraftScene::Placement> placements;
    if (!options.scene.empty()) {
        std::ifstream file(options.scene);
        // The false turns exceptions off. Text that is not JSON then gives a discarded value, for
        // which is_object() is false.
        const auto scene = nlohmann::json::parse(file, nullptr, false);
        // This text stands unless placementsOf() runs and replaces it with the fault it found in
        // the list.
        std::string error = "not a JSON object with an aircraft list";
        std::optional<std::vector<qz::AircraftScene::Placement>> read;
        if (file && scene.is_object() && scene.contains("aircraft"))
            read = qz::AircraftScene::placementsOf(scene["aircraft"], error);
        if (!read) {
            std::cerr << "qzmap-render: " << options.scene << ": " << error << "\n";
            return false;
        }
        placements = std::move(*read);
    }
    // Built only after the file has been read and checked, so a bad file is reported without
    // loading the models.
    aircraft = std::make_unique<qz::AircraftScene>(map);
    for (const auto &placement : placements)
        aircraft->add(placement);
    // With a count of 0, as when only a scene file is given, this adds no aircraft. The placed
    // aircraft come first and take the lower identifier numbers.
    aircraft->addRandom(static_cast<std::size_t>(options.aircraft), static_cast<std::uint32_t>(options.seed));
    return true;
}

} // namespace

// Sets up in a fixed order: arguments, tile endpoints, snapshotter, map switches, aircraft,
// camera, and then the frame. The exit code is 0 for help or a written image, 2 for bad arguments
// or a bad scene file, and 1 for any other failure reported here.
int main(int argc, char **argv) {
    bool help = false;
    auto options = parse(argc, argv, help);
    // Tested before the options, so that help is shown with code 0 even if another argument was
    // wrong. That argument's message has by then gone to the error stream.
    if (help) {
        std::cout << USAGE;
        return 0;
    }
    if (!options)
        return 2;

    // Without configured services a stand-in on loopback serves the tiles.
    qz::MapOptions mapOptions;
    mapOptions.satelliteTileEndpoint = options->tilesURL;
    mapOptions.terrainTileEndpoint = options->terrainURL;
    mapOptions.terrainTileAPIKey = options->terrainKey;
    mapOptions.cacheDirectory = qz::URLCache::userCacheDirectory() / "qzmap-render";
    mapOptions.applicationName = "qzmap-render";
    mapOptions.fixedLocation = options->location;
    bool failed = false;
    // Comes after the endpoints are filled in and before create() receives mapOptions. The result
    // is kept in a variable so that it lasts to the end of main(); the snapshotter is declared
    // later and is therefore destroyed first.
    const auto standin = qz::serveEmptyTileEndpoints(mapOptions, failed);
    if (failed) {
        std::cerr << "qzmap-render: the stand-in tile service did not start\n";
        return 1;
    }

    std::string error;
    auto snapshotter =
        qz::MapSnapshotter::create(options->width, options->height, error, mapOptions, options->pixelScale);
    if (!snapshotter) {
        std::cerr << "qzmap-render: " << error << "\n";
        return 1;
    }
    qz::Map &map = snapshotter->map();
    // The three switches are passed on even when false, so the options decide these settings and
    // not the map's own defaults.
    map.setWireframeModeEnabled(options->wireframe);
    map.setDynamicSunEnabled(options->dynamicSun);
    map.setTerrainEnabled(options->terrain);

    // Destroyed before the map it draws on.
    std::unique_ptr<qz::AircraftScene> aircraft;
    if (!placeAircraft(map, *options, aircraft))
        return 2;

    snapshotter->setCamera(options->camera);
    if (options->location)
        snapshotter->showUserLocation();
    if (options->airports && !addAirports(map))
        return 1;
    // Running into the timeout does not by itself count as a failure here: if there is an image it
    // is still written, and the summary below says that tiles were loading.
    auto image = snapshotter->snapshotWhenTilesSettle(options->frames, options->timeout);
    if (!image) {
        std::cerr << "qzmap-render: no frame was drawn\n";
        return 1;
    }
    if (!qz::ImageEncoder::writePNG(*image, options->output)) {
        std::cerr << "qzmap-render: cannot write " << options->output << "\n";
        return 1;
    }
    const qz::MapTileImageCache &cache = map.tileImageCache();
    // The summary goes to the error stream, which leaves the path as the only text on standard
    // output after a render.
    std::cerr << "qzmap-render: " << snapshotter->statistics().framesUpdated << " frames, tiles "
              << (snapshotter->statistics().tilesSettled ? "complete" : "still loading at the timeout")
              << "; tile requests: " << cache.nonCacheHits() << " from the network, " << cache.cacheHits()
              << " from the cache\n";
    std::error_code ec;
    // The overload with an error code does not throw for a path that cannot be resolved; the name
    // is then printed as it was given.
    const auto path = std::filesystem::absolute(options->output, ec);
    std::cout << (ec ? options->output : path.string()) << "\n";
    return 0;
}
