#!/usr/bin/env bash
# End to end: quorza3d opens its window on a virtual X display, draws the globe from the built-in
# tile stand-in, and the globe moves when dragged with the mouse and zoomed with the wheel.
#
#   window-e2e.sh QUORZA3D OUTPUT_DIR
#
# Screenshots and the program's log are left in OUTPUT_DIR. Exit 0: passed, 1: failed, 77: the
# tools for a virtual display are missing (skipped). Every wait is bounded.
set -euo pipefail
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"

# After zooming in, the centre may be open ocean: it need only be globe rather than black sky,
# with some detail in the whole picture.
shows_moved_globe() {
  awk -v s="$(centre_stats "$1")" -v w="$(whole_stats "$1")" \
    'BEGIN { split(s, c, " "); split(w, a, " "); exit !(c[1] > 0.08 && a[2] > 0.015) }'
}

# Without traffic (a feed where nothing listens): the globe and its gestures alone.
launch default --feed-url http://127.0.0.1:9/
shoot before

eval "$(xdotool getwindowgeometry --shell "$window")"
cx=$((X + WIDTH / 2))
cy=$((Y + HEIGHT / 2))

# A left-button drag turns the globe; the wheel over the globe zooms in.
xdotool mousemove "$cx" "$cy" mousedown 1
for dx in 20 50 80 110 140 170 200; do
  xdotool mousemove $((cx + dx)) $((cy + dx / 10))
  sleep 0.05
done
xdotool mouseup 1
sleep 0.5
xdotool mousemove $((cx - 60)) $((cy - 40))
xdotool click --repeat 3 --delay 40 4
# Momentum and the imagery of the new view take a moment, longer on a busy machine.
sleep 3
for _ in $(seq 1 30); do
  shoot after
  shows_moved_globe "$out/after.png" && break
  sleep 1
done
shows_moved_globe "$out/after.png" ||
  fail "no globe after the drag and the wheel (centre: $(centre_stats "$out/after.png"), whole: $(whole_stats "$out/after.png"))"
# compare prints the difference as "absolute (normalised)" on stderr and exits 1 when they differ.
difference=$(compare -metric RMSE "$out/before.png" "$out/after.png" null: 2>&1 || true)
normalised=$(echo "$difference" | sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p')
[ -n "$normalised" ] || fail "could not compare the screenshots: $difference"
awk -v d="$normalised" 'BEGIN { exit !(d > 0.05) }' || fail "the globe did not move (RMSE $normalised)"
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited during the input"

echo "window-e2e: passed: centre before $(centre_stats "$out/before.png"), after $(centre_stats "$out/after.png"); RMSE $normalised"
