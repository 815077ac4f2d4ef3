#!/usr/bin/env bash
# End to end: with --santa on, quorza3d's embedded stand-in flies Santa's sleigh (outside the night
# of 24 December it waits at the North Pole); a click on the sleigh selects it (the window's title
# names its flight, HO2412) and opens the Santa panel with snow over the window.
#
#   santa-e2e.sh QUORZA3D OUTPUT_DIR
#
# The camera looks at the pole; the sleigh is found as the difference from the same view with
# Santa off. Screenshots and logs are left in OUTPUT_DIR. Exit 0: passed, 1: failed, 77: the
# tools for a virtual display are missing (skipped).
set -euo pipefail
E2E_SECONDS=400
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"

# The sleigh is what differs from the view without it, in cells of 8 x 8 pixels.
sleigh_cells() {
  differing_cells "$1" quiet 8
}

pole=(--location 89.99,0)
launch quiet --santa off "${pole[@]}"
sleep 8 # the flight to the pole and the finer tiles
shoot quiet
stop_program

launch santa --santa on "${pole[@]}"
sleep 8
cells=0
for _ in $(seq 1 45); do
  shoot santa
  read -r cells best_x best_y < <(sleigh_cells santa)
  [ "$cells" -ge 1 ] && break
  sleep 2
done
[ "$cells" -ge 1 ] || fail "no sleigh at the pole: nothing differs from the view without Santa"

eval "$(xdotool getwindowgeometry --shell "$window")"
title=""
for attempt in 1 2 3; do
  xdotool mousemove $((X + best_x)) $((Y + best_y)) click 1
  for _ in $(seq 1 20); do
    sleep 1
    title=$(xdotool getwindowname "$window")
    [[ "$title" == "HO2412 – Quorza 3D" ]] && break 2
  done
  shoot santa
  read -r cells best_x best_y < <(sleigh_cells santa)
done
[[ "$title" == "HO2412 – Quorza 3D" ]] || fail "a click at ($best_x, $best_y) did not select the sleigh: '$title'"
sleep 3 # the panel slides in, the snow falls
shoot panel
sleep 0.5
shoot panel-later
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited after selecting the sleigh"
# The music is silent here (no audio device, or no music): at most a debug note, never a warning.
if grep -iE "warning|critical|error" "$out"/quorza3d-santa*.log | grep -iE "media|audio|santa|music"; then
  fail "the Santa panel's music complained"
fi

echo "santa-e2e: passed: the sleigh at ($best_x, $best_y) opened '$title'"
