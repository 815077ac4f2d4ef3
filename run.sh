#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the program and runs it on its embedded default.
# With no display it runs headless and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

scripts/install-deps.sh
scripts/fetch-data.sh
QZ_BUILD_TARGETS=quorza3d scripts/build.sh

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/quorza3d "$@"
fi
echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): running headless"
exec build/bin/quorza3d --headless "$@"
