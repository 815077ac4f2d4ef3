#pragma once

#include "FlightDataConfig.h"
#include "Math/LatLon.h"

#include <optional>
#include <string>
#include <vector>

namespace quorza {

// What the program was asked to do on its command line.
struct CommandLine {
    bool showHelp = false;
    bool showVersion = false;
    bool headless = false;
    // The headless snapshot runs at least this many frames and then until the imagery is in.
    int frames = 3;
    // Where the headless snapshot goes.
    std::string output = "quorza3d-snapshot.png";
    // Tile services to use instead of the settings' (and of the embedded stand-in).
    std::optional<std::string> tilesURL;
    std::optional<std::string> terrainURL;
    std::optional<std::string> terrainKey;
    // MBTiles packages to draw the tiles from instead of any tile service.
    std::optional<std::string> tilesPackage;
    std::optional<std::string> terrainPackage;
    // The flight-data service to use instead of the settings' (and of the embedded stand-in).
    std::optional<std::string> feedURL;
    // Santa's sleigh in the built-in stand-in's traffic.
    qz::SantaMode santa = qz::SantaMode::automatic;
    // The user's position for this run: fixed, or replayed from a GPS receiver's NMEA log.
    std::optional<qz::LatLon> location;
    std::optional<std::string> nmeaLog;
    // The AR mode's camera ("simulated" or a V4L2 device), printed marker edge in metres and webcam
    // calibration file.
    std::optional<std::string> arCamera;
    std::optional<double> arMarkerSize;
    std::optional<std::string> arCalibration;
    // Start without the first-run tutorial, leaving it for a later start (for scripted runs).
    bool skipTutorial = false;
    // Measure the main screen over this many frames of a camera flight, report and quit.
    std::optional<int> frameReport;

    // None, with `error` set to one line, when an argument is unknown or malformed.
    static std::optional<CommandLine> parse(const std::vector<std::string> &arguments, std::string &error);
    // Every option, then the files the program reads and writes.
    static std::string usage();
};

} // namespace quorza
