#include "Platform/StateDirectory.h"

#include <QDir>
#include <cstdlib>

namespace quorza {

std::filesystem::path applicationStateDirectory() {
    // Per the XDG base directory rules a relative path in the variable is ignored.
    const char *state = std::getenv("XDG_STATE_HOME");
    const std::filesystem::path base =
        state && *state == '/' ? std::filesystem::path(state)
                               : std::filesystem::path(QDir::homePath().toStdString()) / ".local/state";
    return base / "quorza3d";
}

} // namespace quorza
