#pragma once

#include <filesystem>

namespace quorza {

// Where the program keeps what it writes about itself (crash reports, the usage log):
// $XDG_STATE_HOME/quorza3d, else ~/.local/state/quorza3d. Not created here.
std::filesystem::path applicationStateDirectory();

} // namespace quorza
