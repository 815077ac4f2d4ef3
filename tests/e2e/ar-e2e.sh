#!/usr/bin/env bash
# End to end: augmented reality with the simulated camera. The AR button (key A) lays the area
# screen over the globe near London; the tick (Return) starts the session, whose camera image
# replaces the globe while it scans; the table map with the traffic follows; Esc leaves AR and the
# globe is back as it was. (Selection on the table is covered by the AR manager's tests: the
# aircraft are a few pixels wide at this size, too small to hit by a sweep of clicks.)
#
#   ar-e2e.sh QUORZA3D OUTPUT_DIR
#
# Screenshots and logs are left in OUTPUT_DIR. Exit 0: passed, 1: failed, 77: the tools for a
# virtual display are missing (skipped).
set -euo pipefail
E2E_SECONDS=300
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"


launch ar --ar-camera simulated --location 51.47,-0.46
sleep 8 # the flight to the location and its tiles
shoot globe

# Without a window manager the keys go where the pointer is.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key a
sleep 2
shoot choosing
more_than "$(changed globe choosing)" 0.002 || fail "the AR button showed no area screen"

xdotool key Return
sleep 3
shoot scanning
scan=$(changed choosing scanning)
if ! more_than "$scan" 0.5; then
  # The key can miss the window while it is busy; the tick button sits centred at the bottom.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 38)) click 1
  sleep 3
  shoot scanning
  scan=$(changed choosing scanning)
fi
more_than "$scan" 0.5 || fail "the camera image did not replace the globe: $scan of the view changed"

# The table is found after a short scan; its tiles and the traffic come after.
sleep 10
shoot table
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited in augmented reality"
table=$(changed scanning table)
more_than "$table" 0.2 || fail "no table map after the scan: $table of the view changed"

xdotool key Escape
sleep 4
shoot back
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited leaving augmented reality"
shows_globe "$out/back.png" || fail "no globe after leaving augmented reality"
back=$(changed globe back)
awk -v b="$back" 'BEGIN { exit !(b < 0.2) }' || fail "the globe did not come back as it was: $back of the view differs"

echo "ar-e2e: passed: scanning changed $scan of the view, the table $table, the globe came back ($back differs)"
