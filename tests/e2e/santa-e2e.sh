#!/usr/bin/env bash
# End to end: Santa's sleigh in quorza3d with `--santa on`, its flight data from a stand-in of a few
# hundred aircraft and the sleigh (quick to start). "/" opens the search, "Santa" finds the
# sleigh (callsign SANTA1) first, and Enter selects it: the window's title names HO2412, the
# camera goes to the sleigh, the Santa panel slides up and snow falls over the whole window. The
# music stays silent without an audio device, and the program goes on. Esc twice clears the
# selection and the snow stops.
#
#   santa-e2e.sh QUORZA3D OUTPUT_DIR
#
# Screenshots and the log are left in OUTPUT_DIR. Exit 0: passed, 1: failed, 77: the tools for a
# virtual display are missing (skipped).
set -euo pipefail
E2E_SECONDS=300
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"

own_settings_and_cache

# Snowflakes in the upper half of the window, below the search bar: pixels that are white in the
# second screenshot and dark in the first (the flakes move between two shots; stars and ice stay).
snow_pixels() {
  local crop="${WIDTH}x$((HEIGHT / 2 - 90))+0+90"
  convert \( "$out/$1.png" -crop "$crop" +repage -colorspace gray \) \
    \( "$out/$2.png" -crop "$crop" +repage -colorspace gray \) \
    -fx '(v > 0.75 && u < 0.5) ? 1 : 0' -format '%[fx:int(mean * w * h)]' info:
}

start_standin --traffic 300 --santa on

launch santa --santa on --feed-url "$feed"
eval "$(xdotool getwindowgeometry --shell "$window")"
# Without a window manager the keys go where the pointer is.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool windowfocus --sync "$window" 2>/dev/null || true
shoot before

# The traffic (and the sleigh with it) may still be on its way: the search is tried again.
selected=""
for attempt in $(seq 1 30); do
  xdotool key slash
  sleep 1
  shoot search-open
  if ! more_than "$(changed before search-open)" 0.01; then
    # The key missed the busy window: the search field sits at the top left.
    xdotool mousemove $((X + 250)) $((Y + 42)) click 1
    sleep 1
  fi
  xdotool type --delay 80 Santa
  sleep 3 # the pause after typing, the search, the places
  shoot search
  xdotool key Return
  sleep 2
  title=$(xdotool getwindowname "$window")
  if [ "$title" = "HO2412 – Quorza 3D" ]; then
    selected=$title
    break
  fi
  [ "$title" = "Quorza 3D" ] || fail "\"Santa\" chose another aircraft first: '$title'"
  xdotool key Escape
  sleep 3
done
[ -n "$selected" ] || fail "no sleigh was found and selected by searching \"Santa\" ($attempt tries)"

sleep 4 # the camera's way there, the panel's slide and the location line
shoot panel
sleep 1
shoot snow
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited after choosing the sleigh"

# The camera went from the starting view to the sleigh.
camera=$(changed before snow)
more_than "$camera" 0.3 || fail "the camera did not go to the sleigh: $camera of the view changed"
shows_globe "$out/snow.png" || fail "no globe around the sleigh"

# The Santa panel's dark card (rgb 22, 23, 26) fills the bottom of the window's middle.
panel_share() {
  convert "$out/$1.png" -crop "400x120+$((WIDTH / 2 - 200))+$((HEIGHT - 150))" +repage \
    -fx '(abs(u.r - 0.086) < 0.012 && abs(u.g - 0.09) < 0.012 && abs(u.b - 0.102) < 0.012) ? 1 : 0' \
    -format '%[fx:mean]' info:
}
panel=$(panel_share snow)
more_than "$panel" 0.5 || fail "no Santa panel at the bottom: $panel of its place has its colour"
more_than 0.2 "$(panel_share before)" || fail "the panel's colour was there before choosing the sleigh"

# Snow falls: white flakes where the last shot was dark, over a second.
snow=$(($(snow_pixels panel snow) + $(snow_pixels snow panel)))
[ "$snow" -ge 40 ] || fail "no snow over the window: $snow pixels of flakes"

# Without an audio device (or the music file) the sleigh stays silent, without an error.
if grep -qiE "segmentation|abort|fatal" "$out"/quorza3d-santa*.log; then
  fail "the music failed loudly"
fi

xdotool key Escape
sleep 1
xdotool key Escape
for _ in $(seq 1 20); do
  [ "$(xdotool getwindowname "$window")" = "Quorza 3D" ] && break
  sleep 1
done
[ "$(xdotool getwindowname "$window")" = "Quorza 3D" ] || fail "Esc did not clear the selection"
sleep 4 # the flakes in flight finish their fall
shoot cleared
sleep 1
shoot cleared-later
left=$(($(snow_pixels cleared cleared-later) + $(snow_pixels cleared-later cleared)))
[ "$left" -lt "$snow" ] && [ "$left" -lt 40 ] || fail "the snow went on after the panel closed: $left pixels of flakes"
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited after closing the Santa panel"

echo "santa-e2e: passed: '$selected' after $attempt searches; the camera changed $camera of the view," \
  "the panel filled $panel of its place; $snow pixels of snow, $left after closing"
