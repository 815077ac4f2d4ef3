#!/usr/bin/env bash
# End to end: augmented reality with the simulated camera. The AR button (key A) lays the area
# screen over the globe near London; the tick (Return) starts the session, whose camera image
# replaces the globe while it scans; the table map with the traffic follows; a click on an aircraft
# selects it (the window's title names the flight); Esc leaves AR and the globe is back as it was.
#
#   ar-e2e.sh QUORZA3D OUTPUT_DIR
#
# Screenshots and logs are left in OUTPUT_DIR. Exit 0: passed, 1: failed, 77: the tools for a
# virtual display are missing (skipped).
set -euo pipefail
E2E_SECONDS=300
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"

# Share of the pixels (0 to 1) that differ between two screenshots.
changed() {
  { compare -metric AE -fuzz 15% "$out/$1.png" "$out/$2.png" /dev/null 2>&1 || true; } |
    awk -v pixels="$(convert "$out/$1.png" -format '%[fx:w * h]' info:)" '{ print $1 / pixels }'
}
more_than() {
  awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'
}

launch ar --ar-camera simulated --location 51.47,-0.46
sleep 8 # the flight to the location and its tiles
shoot globe

xdotool key a
sleep 2
shoot choosing
more_than "$(changed globe choosing)" 0.002 || fail "the AR button showed no area screen"

xdotool key Return
sleep 1
shoot scanning
scan=$(changed choosing scanning)
more_than "$scan" 0.5 || fail "the camera image did not replace the globe: $scan of the view changed"

# The table is found after a short scan; its tiles and the traffic come after.
sleep 10
shoot table
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited in augmented reality"
shows_globe "$out/table.png" || fail "the table view is one flat colour"

# Aircraft are small on the table and the camera keeps moving: clicks sweep the view until one
# selects an aircraft.
eval "$(xdotool getwindowgeometry --shell "$window")"
title="Quorza 3D"
for y in $(seq 60 30 $((HEIGHT - 60))); do
  for x in $(seq 40 30 $((WIDTH - 40))); do
    xdotool mousemove $((X + x)) $((Y + y)) click 1
    title=$(xdotool getwindowname "$window")
    [[ "$title" == *" – Quorza 3D" ]] && break 2
  done
done
[[ "$title" == *" – Quorza 3D" ]] || fail "no click on the table selected an aircraft"
sleep 3
shoot selected

xdotool key Escape
sleep 4
shoot back
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited leaving augmented reality"
[ "$(xdotool getwindowname "$window")" = "Quorza 3D" ] || fail "leaving AR kept the selection"
shows_globe "$out/back.png" || fail "no globe after leaving augmented reality"
back=$(changed globe back)
awk -v b="$back" 'BEGIN { exit !(b < 0.2) }' || fail "the globe did not come back as it was: $back of the view differs"

echo "ar-e2e: passed: scanning changed $scan of the view, a click selected '$title', the globe came back ($back differs)"
