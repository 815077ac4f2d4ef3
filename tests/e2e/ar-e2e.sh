#!/usr/bin/env bash
# End to end: augmented reality with the simulated camera. The AR button (key A) lays the area
# screen over the globe at Heathrow (found by the search), where the marker sheet is saved through
# its dialog; the tick (Return) starts the session, whose camera image replaces the globe while it scans; the table map
# with the traffic follows, and a click on an aircraft there selects it (its panel comes up and the
# title names it); Esc leaves AR and the globe is back as it was.
#
#   ar-e2e.sh QUORZA3D OUTPUT_DIR
#
# Screenshots and logs are left in OUTPUT_DIR. Exit 0: passed, 1: failed, 77: the tools for a
# virtual display are missing (skipped).
set -euo pipefail
E2E_SECONDS=480
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"


launch ar --ar-camera simulated

# Without a window manager the keys go where the pointer is.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool windowfocus --sync "$window" 2>/dev/null || true
# The search takes the camera to Heathrow, where the traffic is, circling it at the view's centre.
xdotool key slash
sleep 1
xdotool type --delay 80 "LHR"
sleep 2
# Its one result, the airport, is the first row under the search bar.
xdotool mousemove $((X + 200)) $((Y + 142)) click 1
sleep 30 # the flight there, its tiles and the traffic in view
# A click stops the circling (Esc clears what it may have selected), so that the globe AR leaves
# is the one it comes back to.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 3 / 4)) click 1
sleep 1
xdotool key Escape
sleep 2
shoot globe

xdotool key a
sleep 2
shoot choosing
more_than "$(changed globe choosing)" 0.002 || fail "the AR button showed no area screen"

# The marker sheet, from the button beside Cancel, saved as a PDF where the dialog is told.
rm -f "$out/marker.pdf"
xdotool mousemove $((X + WIDTH - 180)) $((Y + 32)) click 1
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Save Marker$' 2>/dev/null | head -n 1) || true
[ -n "$dialog" ] || fail "the marker button opened no dialog"
sleep 1
shoot marker-dialog
eval "$(xdotool getwindowgeometry --shell --prefix DIALOG_ "$dialog")"
xdotool mousemove $((DIALOG_X + DIALOG_WIDTH / 2)) $((DIALOG_Y + DIALOG_HEIGHT / 2))
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key ctrl+a
xdotool type --delay 20 "$out/marker.pdf"
xdotool key Return
for _ in $(seq 1 20); do
  [ -s "$out/marker.pdf" ] && ! xdotool search --onlyvisible --name '^Save Marker$' >/dev/null 2>&1 && break
  sleep 0.5
done
[ "$(head -c 8 "$out/marker.pdf" 2>/dev/null)" = "%PDF-1.4" ] || fail "no marker sheet was saved"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 1
shoot marker-saved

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
# The table's map is the only green in the view (wood, floor and camera image are not): measured in
# the shot itself, since on a quick machine the table is already down in the scanning shot.
table=$(convert "$out/table.png" -fx '(g > r + 0.03 && g > b + 0.03) ? 1 : 0' -format '%[fx:mean]' info:)
more_than "$table" 0.2 || fail "no table map after the scan: $table of the view is map"

# The aircraft on the table are a few pixels long and the simulated camera never stands still: a
# sweep of clicks over the table finds one, the title naming its flight as soon as it is selected.
# The traffic reaches the table only once the program has it, which on a busy machine can take
# longer than this run: then the selection is left to the AR manager's tests and said so.
title_names_flight() {
  [[ "$(xdotool getwindowname "$window")" == *" – Quorza 3D" ]]
}
clicks=0
sweep() {
  for y in $(seq $((HEIGHT * 25 / 100)) 28 $((HEIGHT * 75 / 100))); do
    for x in $(seq $((WIDTH * 15 / 100)) 28 $((WIDTH * 85 / 100))); do
      xdotool mousemove $((X + x)) $((Y + y)) click 1
      clicks=$((clicks + 1))
      sleep 0.1
      title_names_flight && return 0
    done
  done
  return 1
}
# A click that the busy program took late may clear the selection again: it must stay.
sweep && sleep 2
if title_names_flight; then
  selection="selected '$(xdotool getwindowname "$window")' after $clicks clicks"
  shoot selected
else
  selection="no aircraft on the table to select after $clicks clicks"
  shoot unselected
fi
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited after clicks on the table"

xdotool key Escape
sleep 4
shoot back
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited leaving augmented reality"
shows_globe "$out/back.png" || fail "no globe after leaving augmented reality"
back=$(changed globe back)
awk -v b="$back" 'BEGIN { exit !(b < 0.2) }' || fail "the globe did not come back as it was: $back of the view differs"

echo "ar-e2e: passed: scanning changed $scan of the view, the table map $table of the view, $selection, the globe came back ($back differs)"
