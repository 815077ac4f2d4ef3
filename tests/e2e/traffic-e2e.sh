#!/usr/bin/env bash
# End to end: quorza3d against its embedded stand-in shows the simulated traffic over the globe,
# and a click on an aircraft shows that aircraft's flight path.
#
#   traffic-e2e.sh QUORZA3D OUTPUT_DIR
#
# The aircraft are found as the difference from the same view without traffic (a feed on a port
# where nothing listens). Screenshots and logs are left in OUTPUT_DIR. Exit 0: passed, 1: failed,
# 77: the tools for a virtual display are missing (skipped).
set -euo pipefail
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"

# The first positions reply and the models take a moment; from space nothing else moves.
settle() {
  sleep 12
  shoot "$1"
}

launch quiet --feed-url http://127.0.0.1:9/
settle quiet
stop_program

launch traffic
settle traffic
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited"

# Pixels that differ between the two views, binned into 12-pixel cells: the fullest cell is an aircraft.
compare -fuzz 8% "$out/traffic.png" "$out/quiet.png" -compose src -highlight-color white \
  -lowlight-color black "$out/aircraft.png" 2>/dev/null || true
read -r cells best_x best_y < <(convert "$out/aircraft.png" -colorspace gray -threshold 50% txt:- |
  awk -F'[,: ]+' '/#FFFFFF|white/ { c = int($1 / 12) "," int($2 / 12); n[c]++ }
    END { best = ""; for (c in n) { cells++; if (best == "" || n[c] > n[best]) best = c }
          split(best, b, ","); print cells + 0, b[1] * 12 + 6, b[2] * 12 + 6 }')
[ "${cells:-0}" -ge 20 ] || fail "no aircraft over the globe: $cells cells differ from the view without traffic"

eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + best_x)) $((Y + best_y)) click 1
sleep 4
shoot selected

# The track: a line and a curtain from the aircraft back along its path, which the click brought.
compare -fuzz 8% "$out/selected.png" "$out/traffic.png" -compose src -highlight-color white \
  -lowlight-color black "$out/track.png" 2>/dev/null || true
changed=$(convert "$out/track.png" -colorspace gray -format '%[fx:int(mean * w * h)]' info:)
[ "$changed" -ge 150 ] || fail "no flight path after clicking the aircraft at ($best_x, $best_y): $changed pixels changed"
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited after the click"

echo "traffic-e2e: passed: $cells cells of aircraft; a click at ($best_x, $best_y) changed $changed pixels"
