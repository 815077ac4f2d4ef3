#!/usr/bin/env bash
# The main screen measured as a user sees it: quorza3d in a window on a virtual X display, on Mesa's
# software rasteriser, with the embedded stand-in's world traffic (about 20,000 aircraft), the
# airport labels and the borders. Prints the time from start to the first frame with traffic and
# the median frame time over a scripted camera flight.
#
#   bench/main-screen-frames.sh QUORZA3D [FRAMES]     (FRAMES: 300 unless given)
#
# Settings and caches go to a folder of their own, so the run starts as a user's first (tiles
# cached from an earlier run of this script excepted).
set -euo pipefail
program=$(realpath "$1")
frames=${2:-300}
home=${TMPDIR:-/tmp}/quorza3d-main-screen-bench
mkdir -p "$home/config" "$home/cache" "$home/state"
export XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state"
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
exec timeout -k 10 900 xvfb-run -a -s "-screen 0 1280x800x24" \
  "$program" --no-tutorial --frame-report "$frames"
