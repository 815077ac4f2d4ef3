// Runs one render test: draws the scene of a case folder headless and compares it with the
// folder's expected.png. On a mismatch it writes actual.png and diff.png beside them.
// `--update` (or QZ_UPDATE_RENDER_TESTS=1) writes expected.png instead.

#include "AR/ARManager.h"
#include "AR/ARMapTileMesh.h"
#include "AircraftScene.h"
#include "Map.h"
#include "Math/Constants.h"
#include "Platform/ARSession/SimulatedARSession.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/GPU/GPUTexture.h"
#include "Platform/Image/ImageDecoder.h"
#include "Platform/Image/ImageEncoder.h"
#include "Platform/MapSnapshotter.h"
#include "Renderer/Entities/Atmosphere.h"
#include "Renderer/Entities/Skybox.h"
#include "Renderer/Entities/SphereMesh.h"
#include "Renderer/Geometry/PolygonExtrusionMesh.h"
#include "Renderer/Geometry/Polyline.h"
#include "Renderer/Sprite.h"
#include "Renderer/Texture.h"
#include "StandinServer.h"
#include "Tiles/PoleCapMesh.h"

#include "Labels/LabelManager.h"
#include "Labels/MapPOI.h"
#include "Platform/Location/FixedLocation.h"
#include "Renderer/TextureAtlas.h"

#ifdef QZ_RENDER_TEST_APP_DATA
#include "Airports/AirportLabels.h"
#include "Airports/AirportManager.h"
#include "Geometry/GEOJSONHelper.h"
#include "Geometry/OSMVectorDataHelper.h"
#include "Platform/Bundle.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Result of compare(): how many pixels differ, and a picture with those in red over a darkened
// copy of the actual one.
struct Comparison {
    std::size_t differing = 0;
    qz::Image diff;
};

// Parses with exceptions off, so a missing file, broken JSON and a top level that is not an object
// all give an empty result, which main() reports with exit code 2.
std::optional<json> readScene(const fs::path &file) {
    std::ifstream in(file);
    auto scene = json::parse(in, nullptr, false);
    if (scene.is_discarded() || !scene.is_object())
        return std::nullopt;
    return scene;
}

// A file that cannot be opened gives an empty vector instead of an error; callers find out when no
// texture or image can be made from the bytes.
std::vector<std::uint8_t> readBytes(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pixel differs when any channel differs by more than `threshold`.
Comparison compare(const qz::Image &actual, const qz::Image &expected, int threshold) {
    Comparison result;
    result.diff = actual;
    // Four bytes a pixel. The expected picture is indexed by the length of the actual one, so both
    // must have the same size; main() checks that before it calls.
    for (std::size_t i = 0; i < actual.pixels.size(); i += 4) {
        int largest = 0;
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(int(actual.pixels[i + c]) - int(expected.pixels[i + c])));
        std::uint8_t *out = &result.diff.pixels[i];
        // The limit itself still passes: with a threshold of 24 a channel off by 24 is equal and
        // one off by 25 differs. Alpha counts like the colours.
        if (largest > threshold) {
            ++result.differing;
            out[0] = 255, out[1] = 0, out[2] = 0, out[3] = 255;
        } else {
            // A quarter of the brightness, 200 becoming 50, keeps the scene recognisable while the
            // red pixels stand out.
            out[0] /= 4, out[1] /= 4, out[2] /= 4, out[3] = 255;
        }
    }
    return result;
}

// A colour in the scene needs all four parts, alpha included; the fallback is used when the key is
// absent.
qz::Color colorOf(const json &mesh, const std::vector<double> &fallback = {1, 1, 1, 1}) {
    const auto c = mesh.value("color", fallback);
    return {c.at(0), c.at(1), c.at(2), c.at(3)};
}

// Points as [lat, lon] or [lat, lon, height in metres].
std::vector<qz::LatLon> coordinatesOf(const json &mesh) {
    // A missing list or a point with fewer than two numbers throws a JSON exception, which main()
    // turns into exit code 2.
    std::vector<qz::LatLon> points;
    for (const auto &p : mesh.at("coordinates"))
        points.emplace_back(p.at(0).get<double>(), p.at(1).get<double>(),
                            p.size() > 2 ? p[2].get<double>() : 0.0);
    return points;
}

// The projection is a parameter because the same description serves two places: addMeshes() passes
// the map's own projection, and snapshotAR() passes that of the table.
std::shared_ptr<qz::Mesh> polylineOf(qz::Map &map, const json &mesh, const qz::Projection &projection) {
    auto polyline = std::make_shared<qz::Polyline>(map, projection, false);
    auto points = coordinatesOf(mesh);
    std::vector<qz::Color> colors;
    // A colour per point, or one for all.
    if (mesh.contains("colors"))
        for (const auto &c : mesh["colors"])
            colors.emplace_back(c.at(0).get<double>(), c.at(1).get<double>(), c.at(2).get<double>(),
                                c.at(3).get<double>());
    else
        colors.assign(points.size(), colorOf(mesh));
    // Width, extrusion and colours are optional in the scene. Extrusion is switched on by naming
    // an altitude, and its alpha is then 0.25 unless given.
    polyline->setLineWidth(mesh.value("lineWidth", 1.0f));
    if (mesh.contains("extrusionAltitude")) {
        polyline->setExtrusionEnabled(true);
        polyline->setExtrusionAltitude(mesh["extrusionAltitude"].get<double>());
        polyline->setExtrusionAlpha(mesh.value("extrusionAlpha", 0.25));
    }
    // With a single colour the list holds one copy for each point, so three points come with three
    // equal entries.
    polyline->setCoordinates(std::move(points), std::move(colors));
    return polyline;
}

std::shared_ptr<qz::Mesh> polygonOf(qz::Map &map, const json &mesh) {
    auto polygon = std::make_shared<qz::PolygonExtrusionMesh>(map, *map.projection());
    const qz::Color c = colorOf(mesh);
    // A height that the scene leaves out is passed on as absent, not as zero, so the geometry can
    // tell the two apart.
    auto height = [&mesh](const char *key) {
        return mesh.contains(key) ? std::optional<double>(mesh[key].get<double>()) : std::nullopt;
    };
    polygon->addSubmesh(qz::PolygonExtrusionGeometry(qz::Vector4(c.r, c.g, c.b, c.a), coordinatesOf(mesh),
                                                     mesh.at("indices").get<std::vector<std::uint32_t>>(),
                                                     height("baseHeight"), height("topHeight")));
    return polygon;
}

// The program's border and airport plan readers over its generated resources.
bool addAppMesh([[maybe_unused]] qz::Map &map, [[maybe_unused]] const json &mesh, const std::string &type,
                [[maybe_unused]] const std::string &id, [[maybe_unused]] const fs::path &resourceFolder) {
#ifdef QZ_RENDER_TEST_APP_DATA
    // The resource folder comes from the --resources option and is the one place this bundle looks
    // in.
    const qz::Bundle bundle({resourceFolder});
    if (type == "borders") {
        const auto polyline = quorza::GEOJSONHelper::loadBoundaryPolyline(
            map, bundle, mesh.value("resource", ""), id, colorOf(mesh, {1, 1, 1, 0.3}));
        polyline->setLineWidth(mesh.value("lineWidth", 1.0f));
        // Success is judged by whether the map now holds a mesh under this id, so the id must be
        // the one given to the loader.
        return map.persistentMeshes().contains(id);
    }
    if (type == "airportPlan")
        return quorza::OSMVectorDataHelper::loadAirportGeometry(map, *map.projection(),
                                                                mesh.value("iata", ""), bundle) != nullptr;
#endif
    // Without the program's data compiled in, both types end here, and the false return makes
    // main() exit with 1.
    std::cerr << "render test: mesh type '" << type << "' needs the program's data\n";
    return false;
}

// Places of interest: "airports" labels the program's airport catalogue; "pois" lists places as
// {lat, lon, title, fontSize, icon, iconSize, floatHeight, minDistance}.
bool addPOIs(qz::Map &map, const json &scene, [[maybe_unused]] const fs::path &resourceFolder) {
    qz::LabelManager &labels = *map.labelManager();
    if (scene.value("airports", false)) {
#ifdef QZ_RENDER_TEST_APP_DATA
        const qz::Bundle bundle({resourceFolder});
        quorza::AirportManager airports(bundle);
        airports.loadAirports();
        quorza::AirportLabels::addTo(map, airports);
#else
        std::cerr << "render test: airports need the program's data\n";
        return false;
#endif
    }
    for (const auto &place : scene.value("pois", json::array())) {
        // Latitude and longitude are required and throw when absent; the other keys are optional.
        auto poi = std::make_shared<qz::MapPOI>(map, qz::LatLon(place.at("lat"), place.at("lon")));
        if (place.contains("title"))
            poi->title = place["title"].get<std::string>();
        // The place's current value serves as the fallback, so a key left out keeps the default of
        // MapPOI and none is repeated here.
        poi->fontSize = place.value("fontSize", poi->fontSize);
        poi->floatHeight = place.value("floatHeight", poi->floatHeight);
        poi->minDistance = place.value("minDistance", poi->minDistance);
        if (place.contains("icon")) {
            // The icon is looked up by name in the label manager's atlas, and its size is 16 by 16
            // unless the scene says otherwise.
            poi->iconUV = labels.icons()->uv(place["icon"].get<std::string>());
            const auto size = place.value("iconSize", std::vector<double>{16, 16});
            poi->iconSize = qz::Vector2(size.at(0), size.at(1));
        }
        labels.add(poi);
    }
    return true;
}

// Adds the meshes in scene order and stops at the first one that fails, after printing the reason.
// Those added before it stay on the map, which does not matter because main() then exits.
bool addMeshes(qz::Map &map, const json &scene, const fs::path &imageFolder, const fs::path &resourceFolder) {
    int index = 0;
    for (const auto &mesh : scene.value("meshes", json::array())) {
        const std::string type = mesh.value("type", "");
        // The index counts meshes of all types, which keeps ids unique: a sphere, a sprite and a
        // sphere become sphere0, sprite1 and sphere2.
        const std::string id = type + std::to_string(index++);
        if (type == "sphere") {
            const auto c = mesh.value("center", std::vector<double>{0, 0, 0});
            const auto segments = mesh.value("segments", std::vector<int>{32, 16});
            const auto color = mesh.value("color", std::vector<double>{1, 1, 1, 1});
            auto sphere =
                std::make_shared<qz::SphereMesh>(map, qz::Vector3(c.at(0), c.at(1), c.at(2)),
                                                 mesh.value("radius", 1.0), segments.at(0), segments.at(1));
            sphere->setColor(qz::Vector4(color.at(0), color.at(1), color.at(2), color.at(3)));
            sphere->setCullingDisabled(true);
            map.addPersistentMesh(id, sphere);
        } else if (type == "sprite") {
            const auto bytes = readBytes(imageFolder / mesh.value("image", ""));
            auto texture = qz::Texture::make(map.renderer(), bytes, false, false);
            // An unreadable image file arrives here as empty bytes, so this check covers a wrong
            // name as well as a bad picture.
            if (!texture) {
                std::cerr << "render test: cannot load image " << mesh.value("image", "") << "\n";
                return false;
            }
            const auto f = mesh.value("frame", std::vector<double>{0, 0, 64, 64});
            auto sprite = std::make_shared<qz::Sprite>(map, texture->texture(),
                                                       qz::Rect(f.at(0), f.at(1), f.at(2), f.at(3)));
            sprite->setCullingDisabled(true);
            map.addPersistentMesh(id, sprite);
        } else if (type == "polyline") {
            map.addPersistentMesh(id, polylineOf(map, mesh, *map.projection()));
        } else if (type == "polygon") {
            map.addPersistentMesh(id, polygonOf(map, mesh));
        } else if (type == "borders" || type == "airportPlan") {
            if (!addAppMesh(map, mesh, type, id, resourceFolder))
                return false;
        } else {
            std::cerr << "render test: unknown mesh type '" << type << "'\n";
            return false;
        }
    }
    return true;
}

// The scene's aircraft: listed ones and {"count", "seed", "region": [west, south, east, north]} at
// random. None when there are none; the reason printed for a bad list.
std::optional<std::unique_ptr<qz::AircraftScene>> addAircraft(qz::Map &map, const json &scene) {
    // A null pointer inside a filled optional means a scene without aircraft, which is fine; an
    // empty optional means a bad list. main() tests the optional alone.
    if (!scene.contains("aircraft") && !scene.contains("randomAircraft"))
        return std::unique_ptr<qz::AircraftScene>();
    std::string error;
    const auto placements = qz::AircraftScene::placementsOf(scene.value("aircraft", json::array()), error);
    if (!placements) {
        std::cerr << "render test: " << error << "\n";
        return std::nullopt;
    }
    auto aircraft = std::make_unique<qz::AircraftScene>(map);
    for (const auto &placement : *placements)
        aircraft->add(placement);
    if (scene.contains("randomAircraft")) {
        const json &random = scene["randomAircraft"];
        std::optional<qz::LatLonRect> region;
        if (random.contains("region")) {
            const auto box = random["region"].get<std::vector<double>>();
            // The four numbers are west, south, east and north. Without a region the optional
            // stays empty and is passed on as such.
            region = qz::LatLonRect(box.at(0), box.at(1), box.at(2), box.at(3));
        }
        // The seed is 1 unless given and does not come from the clock, because the picture is
        // compared with a stored one and has to show the same aircraft on every run.
        aircraft->addRandom(random.at("count").get<std::size_t>(), random.value("seed", 1u), region);
    }
    // Reached by scenes with aircraft; on its own the key has no effect, since the function has
    // returned by then.
    map.setHideUnselectedMarkers(scene.value("hideUnselectedMarkers", false));
    return aircraft;
}

// Augmented reality over the scene's map: {"lat", "lon" (the table's centre), "steps" (frames of
// the simulated camera before the snapshot), "flightPath" (a polyline as in "meshes", laid on the
// table)}. With tiles, waits for the table's imagery.
std::optional<qz::Image> snapshotAR(qz::MapSnapshotter &snapshotter, const json &ar, bool tiles) {
    qz::Map &map = snapshotter.map();
    // A globe frame first: the aircraft move with its scene state.
    snapshotter.snapshot(1);
    qz::SimulatedARSession::Options options;
    // The simulated camera is moved by the step() calls below, so its path depends on the number
    // of steps and not on how fast the machine is.
    options.manualStepping = true;
    auto session = std::make_shared<qz::SimulatedARSession>(options);
    map.startAR(qz::LatLon(ar.at("lat").get<double>(), ar.at("lon").get<double>()), session);
    qz::ARManager *manager = map.arManager();
    if (!manager) {
        std::cerr << "render test: augmented reality did not start\n";
        return std::nullopt;
    }
    // One camera step goes with one map frame of a thirtieth of a second, so the default of 60
    // steps covers two seconds of map time.
    for (int i = 0, steps = ar.value("steps", 60); i < steps; ++i) {
        session->step();
        map.update(1.0 / 30);
    }
    // Has to follow startAR(), because the projection that lays the path on the table belongs to
    // the manager.
    if (ar.contains("flightPath"))
        map.addPersistentMesh("flightPath", polylineOf(map, ar["flightPath"], manager->projection()));
    qz::MainQueue &mainQueue = qz::MainQueue::shared();
    // The deadline bounds the wait for imagery. When it passes, the loop ends and the picture is
    // taken with what has arrived; the check for settled tiles in main() leaves these scenes out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto loading = [manager] {
        return std::any_of(manager->mapTiles().begin(), manager->mapTiles().end(),
                           [](const auto &tile) { return tile->isFetchingRasterTileImagery(); });
    };
    // Finished work is handed over on the main queue, and no other loop runs here, so this thread
    // has to drain it. Waking at least every 50 ms lets the loop look at the deadline again.
    while (tiles && loading() && std::chrono::steady_clock::now() < deadline)
        if (mainQueue.waitForWork(std::chrono::milliseconds(50)))
            mainQueue.drain();
    return snapshotter.snapshot(1);
}

} // namespace

// Exit codes: 0 when the picture matches or was written by an update, 1 when drawing or comparing
// fails, 2 for wrong usage or a bad scene.
int main(int argc, char **argv) {
    fs::path caseFolder, imageFolder, resourceFolder;
    // The variable has to be exactly "1"; other values leave the comparison on. The null test
    // comes first because a std::string cannot be built from a null pointer.
    bool update =
        std::getenv("QZ_UPDATE_RENDER_TESTS") && std::string(std::getenv("QZ_UPDATE_RENDER_TESTS")) == "1";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--update")
            update = true;
        else if (argument == "--images" && i + 1 < argc)
            imageFolder = argv[++i];
        else if (argument == "--resources" && i + 1 < argc)
            resourceFolder = argv[++i];
        else
            caseFolder = fs::path(argument).lexically_normal();
    }
    // A trailing slash leaves an empty last part: "cases/globe/" becomes "cases/globe", so that
    // filename() gives "globe" in the report.
    if (!caseFolder.empty() && caseFolder.filename().empty())
        caseFolder = caseFolder.parent_path();
    if (caseFolder.empty()) {
        std::cerr << "usage: qz-render-test [--update] [--images DIR] [--resources DIR] CASE_FOLDER\n";
        return 2;
    }
    auto scene = readScene(caseFolder / "scene.json");
    if (!scene) {
        std::cerr << "render test: " << (caseFolder / "scene.json") << " is not a JSON object\n";
        return 2;
    }

    try {
        // Scenes with tiles get them from a stand-in service on loopback.
        std::unique_ptr<qz::StandinServer> standin;
        // Without tiles the map names no tile service: no tile asks for imagery or draws anything.
        qz::MapOptions options;
        const bool tiles = scene->value("tiles", false);
        if (tiles) {
            qz::StandinConfig config;
            config.cacheDirectory.clear();
            standin = qz::StandinServer::startEmbedded(config);
            if (!standin) {
                std::cerr << "render test: the stand-in tile service did not start\n";
                return 1;
            }
            options.satelliteTileEndpoint = standin->url();
            options.terrainTileEndpoint = standin->url();
            // Taken from the running service's own configuration, so the key the map sends is the
            // one the service holds.
            options.terrainTileAPIKey = standin->config().terrainKey;
        }
        if (scene->contains("location"))
            options.fixedLocation = qz::FixedLocation::parse((*scene)["location"].get<std::string>());
        const auto size = scene->value("size", std::vector<int>{256, 256});
        std::string error;
        auto snapshotter = qz::MapSnapshotter::create(size.at(0), size.at(1), error, options,
                                                      scene->value("pixelScale", 1.0));
        if (!snapshotter) {
            std::cerr << "render test: " << error << "\n";
            return 1;
        }
        qz::Map &map = snapshotter->map();
        map.setWireframeModeEnabled(scene->value("wireframe", false));
        map.setTerrainEnabled(scene->value("terrain", false));
        // The scene says what to show and the setters take what to hide, hence the negations. Sky,
        // atmosphere and pole caps are on by default, the sun is off.
        map.skybox()->setRenderingDisabled(!scene->value("sky", true));
        map.atmosphere()->setRenderingDisabled(!scene->value("atmosphere", true));
        map.sunMesh()->setRenderingDisabled(!scene->value("sun", false));
        map.northPoleMesh()->setRenderingDisabled(!scene->value("poleCaps", true));
        map.southPoleMesh()->setRenderingDisabled(!scene->value("poleCaps", true));
        if (!addMeshes(map, *scene, imageFolder, resourceFolder) || !addPOIs(map, *scene, resourceFolder))
            return 1;
        // Held in a variable until the end of the block, so the aircraft still exist when the
        // picture is drawn.
        auto aircraft = addAircraft(map, *scene);
        if (!aircraft)
            return 1;

        const json camera = scene->value("camera", json::object());
        qz::MapSnapshotter::Camera view;
        view.target = qz::LatLon(camera.value("lat", 0.0), camera.value("lon", 0.0));
        // Without a camera in the scene the view is from three earth radii up, straight over
        // latitude and longitude 0.
        view.height = camera.value("height", 3 * qz::EARTH_RADIUS);
        view.tilt = camera.value("tilt", 0.0);
        view.heading = camera.value("heading", 0.0);
        snapshotter->setCamera(view);
        if (options.fixedLocation && !snapshotter->showUserLocation()) {
            std::cerr << "render test: the user's location did not show\n";
            return 1;
        }
        const bool ar = scene->contains("ar");
        // An "ar" entry takes precedence over tiles, since snapshotAR() does its own waiting. The
        // frame count applies to the other two ways.
        auto actual = ar      ? snapshotAR(*snapshotter, (*scene)["ar"], tiles)
                      : tiles ? snapshotter->snapshotWhenTilesSettle(scene->value("frames", 2), 60)
                              : snapshotter->snapshot(scene->value("frames", 2));
        if (tiles && !ar && !snapshotter->statistics().tilesSettled) {
            std::cerr << "render test: the tiles did not finish loading\n";
            return 1;
        }
        if (!actual) {
            std::cerr << "render test: nothing was drawn\n";
            return 1;
        }

        const fs::path expectedFile = caseFolder / "expected.png";
        // Comes before expected.png is read, so an update also works for a new case that has none
        // yet.
        if (update) {
            qz::ImageEncoder::writePNG(*actual, expectedFile.string());
            std::cout << "render test: wrote " << expectedFile.string() << "\n";
            return 0;
        }
        auto expected = qz::ImageDecoder::decode(readBytes(expectedFile), false);
        if (!expected) {
            // Written even though there is nothing to compare with, so the picture of a new case
            // can be looked at.
            qz::ImageEncoder::writePNG(*actual, (caseFolder / "actual.png").string());
            std::cerr << "render test: no readable " << expectedFile.string() << " (actual.png written)\n";
            return 1;
        }
        // Must stay ahead of compare(), which walks both pixel arrays with one index.
        if (expected->width != actual->width || expected->height != actual->height) {
            qz::ImageEncoder::writePNG(*actual, (caseFolder / "actual.png").string());
            std::cerr << "render test: size " << actual->width << "x" << actual->height << " but expected "
                      << expected->width << "x" << expected->height << "\n";
            return 1;
        }
        const int threshold = scene->value("threshold", 24);
        // The share of pixels that may differ. At 256 by 256 there are 65536 pixels and 0.005 of
        // them is 327.68, so 327 pass and 328 fail.
        const double allowed = scene->value("allowedShare", 0.005);
        const Comparison result = compare(*actual, *expected, threshold);
        // Converting the width first makes the product a floating-point one, which a large picture
        // cannot overflow.
        const double share = double(result.differing) / (double(actual->width) * actual->height);
        std::printf("render test %s: %zu pixels differ by more than %d (%.4f%%, allowed %.4f%%)\n",
                    caseFolder.filename().c_str(), result.differing, threshold, share * 100, allowed * 100);
        if (share > allowed) {
            qz::ImageEncoder::writePNG(*actual, (caseFolder / "actual.png").string());
            qz::ImageEncoder::writePNG(result.diff, (caseFolder / "diff.png").string());
            std::cerr << "render test: mismatch; see actual.png and diff.png in " << caseFolder.string()
                      << "\n";
            return 1;
        }
    } catch (const json::exception &e) {
        // Required keys that are absent and values of the wrong type end here, such as a place
        // without "lat", with the same exit code as a scene that is no object.
        std::cerr << "render test: bad scene: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
