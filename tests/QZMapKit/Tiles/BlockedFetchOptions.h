#pragma once

#include "MapOptions.h"
#include "Platform/UserDefaults.h"

#include <filesystem>
#include <memory>

namespace qz {

// Options of a map whose host has been told to stop remote tile fetches: every tile shows the
// "grid" placeholder at once, and no request leaves the test. Nothing is written to disk.
inline MapOptions blockedFetchOptions() {
    MapOptions options;
    options.userDefaults = std::make_shared<UserDefaults>(std::filesystem::temp_directory_path() /
                                                          "qz-unwritten-settings" / "settings.json");
    options.userDefaults->setVolatileValue(true, "kHasBeenBlockedFromRemoteTileFetches");
    return options;
}

} // namespace qz
