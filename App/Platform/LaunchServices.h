#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

class QMainWindow;

namespace qz {
class UserDefaults;
}

namespace quorza {

// What the program starts before anything else: the crash reporter and the usage log.
class LaunchServices {
public:
    // Installs the crash handler, says on `log` which earlier runs crashed, and switches the
    // usage log on when the settings ask for it. Returns the reports of earlier crashes.
    static std::vector<std::filesystem::path> start(const qz::UserDefaults &defaults, std::ostream &log);
    // Says the same in the window, so that a user without a terminal learns of it too.
    static void announceCrashes(QMainWindow &window, const std::vector<std::filesystem::path> &reports);
};

} // namespace quorza
