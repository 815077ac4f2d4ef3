#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the program and runs it on its embedded default.
# With a display it opens the globe's window; with none it draws the globe headless, writes
# the picture as a PNG (out/quorza3d-snapshot.png unless --output says otherwise) and prints
# its path. Arguments are passed on to quorza3d (see build/bin/quorza3d --help).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

scripts/install-deps.sh
scripts/fetch-data.sh
QZ_BUILD_TARGETS=quorza3d scripts/build.sh

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/quorza3d "$@"
fi
echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): drawing the globe headless" >&2
exec build/bin/quorza3d --headless --output "$root/out/quorza3d-snapshot.png" "$@"
