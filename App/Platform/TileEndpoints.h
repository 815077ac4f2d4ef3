#pragma once

#include "Platform/CommandLine.h"

#include <memory>
#include <string>

namespace qz {
class StandinServer;
class UserDefaults;
} // namespace qz

namespace quorza {

// Where the globe's imagery comes from this run: the tile services named on the command line or
// in the settings, and for any that is named nowhere, a stand-in service started inside this
// process on a loopback port, so that the program works on one machine with no internet.
class TileEndpoints {
public:
    // Call before the engine registers its defaults, so that only values someone chose count as
    // configured. Command-line values become this run's values and are never written.
    // `message` gets one line when the stand-in was needed but could not start.
    static TileEndpoints configure(const CommandLine &commandLine, qz::UserDefaults &defaults,
                                   std::string &message);

    TileEndpoints(TileEndpoints &&) noexcept;
    TileEndpoints &operator=(TileEndpoints &&) noexcept;
    ~TileEndpoints();

    // Null when every endpoint was configured or the stand-in did not start.
    const qz::StandinServer *standin() const { return standin_.get(); }

private:
    TileEndpoints();

    std::unique_ptr<qz::StandinServer> standin_;
};

} // namespace quorza
