// qz-make-models CACHE_DIR OUT_DIR: the aircraft model sets, the sleigh and the propeller atlas for
// the engine's resource bundle, from the AC3D aircraft of the cached Debian package
// flightgear-data-ai (see scripts/fetch-data.sh). The package has no helicopter, so the AW139 set
// is built from simple solids like the sleigh. Prints the triangle counts of every level.
#include "AircraftSource.h"
#include "ModelGenerator.h"
#include "ProceduralModels.h"
#include "PropellerAtlas.h"

#include "Platform/Image/ImageEncoder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qz::models::AircraftRecipe;

// Lengths are the real types' in metres. The business jet stands in for the G650.
const std::vector<AircraftRecipe> AIRCRAFT{
    {"A330-200", "A332/Models/A332.ac", {"A332/Textures/default"}, 58.82, {}, {}, {}, {}},
    {"A380", "A380/Models/388.ac", {"A380/Textures/Default"}, 72.72, {}, {}, {}, {}},
    {"B737-800", "738/Models/737-800.ac", {"738/Textures/default"}, 39.47, {}, {}, {}, {}},
    // The spinning propellers are attachments drawn by the engine; their hubs land where those go.
    {"Q400",
     "DH4/Models/DH4.ac",
     {"DH4/Textures/Default"},
     32.81,
     {"prop", "blur"},
     {},
     {"prop"},
     {0, 1, -6.5}},
    {"G650",
     "Citation-Bravo/Models/bravo.ac",
     {},
     30.41,
     {"strut", "trailingarm", "frdoor", "lhdoor", "rhdoor", "interior", "recog"},
     {},
     {},
     {}},
    {"C172",
     "c172/Models/c172p.ac",
     {"c172/Textures/c-fgfs"},
     8.28,
     {"propeller"},
     {"-int-"},
     {"propeller"},
     {0, -0.4, -4.85}},
    {"B747-8", "747/Models/744.ac", {"747/Textures/Default"}, 76.25, {}, {}, {}, {}},
    {"B787-9", "787/Models/789.ac", {"787/Textures/Default"}, 62.81, {}, {}, {}, {}},
};

void printReport(const std::string &name, const qz::models::ModelGenerator::Report &report) {
    std::printf("qz-make-models: %-9s atlas %4d, triangles %zu / %zu / %zu / %zu\n", name.c_str(),
                report.atlasSize, report.triangles[0], report.triangles[1], report.triangles[2],
                report.triangles[3]);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qz-make-models CACHE_DIR OUT_DIR\n");
        return 2;
    }
    std::string aircraftFolder =
        std::string(argv[1]) + "/deb/flightgear-data-ai/usr/share/games/flightgear/AI/Aircraft";
    std::string out = argv[2];
    std::filesystem::create_directories(out);
    for (const AircraftRecipe &recipe : AIRCRAFT) {
        qz::models::AircraftSource::Result source = qz::models::AircraftSource::load(recipe, aircraftFolder);
        if (!source.mesh) {
            std::fprintf(stderr, "qz-make-models: %s\n", source.error.c_str());
            return 1;
        }
        qz::models::ModelGenerator::Report report;
        if (!qz::models::ModelGenerator::writeAircraft(*source.mesh, recipe.prefix, out, report))
            return 1;
        printReport(recipe.prefix, report);
    }
    qz::models::ModelGenerator::Report report;
    if (!qz::models::ModelGenerator::writeAircraft(qz::models::ProceduralModels::helicopter(), "AW139", out,
                                                   report))
        return 1;
    printReport("AW139", report);
    if (!qz::models::ModelGenerator::writeSingle(qz::models::ProceduralModels::sleigh(), "Santa", out,
                                                 report))
        return 1;
    printReport("Santa", report);
    if (!qz::ImageEncoder::writePNG(qz::models::PropellerAtlas::draw(512), out + "/propeller-atlas.png")) {
        std::fprintf(stderr, "qz-make-models: cannot write propeller-atlas.png\n");
        return 1;
    }
    return 0;
}
