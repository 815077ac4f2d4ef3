#!/usr/bin/env bash
# End to end: quorza3d against its embedded stand-in shows the simulated traffic over the globe,
# and a click on an aircraft shows that aircraft's flight path and its panel (the window's title
# names the flight); following it (F) moves the camera to the aircraft, and Esc steps back: first
# to the free camera, then to no selection.
#
#   traffic-e2e.sh QUORZA3D OUTPUT_DIR
#
# The aircraft are found as the difference from the same view without traffic (a feed on a port
# where nothing listens). Screenshots and logs are left in OUTPUT_DIR. Exit 0: passed, 1: failed,
# 77: the tools for a virtual display are missing (skipped).
set -euo pipefail
# Twenty thousand aircraft on a software rasteriser: slow frames on a busy machine.
E2E_SECONDS=560
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"

# Cells of 12 x 12 pixels in which a screenshot differs from the view without traffic, and the
# centre of the fullest one: "count x y". The aircraft are what differs.
aircraft_cells() {
  compare -fuzz 8% "$out/$1.png" "$out/quiet.png" -compose src -highlight-color white \
    -lowlight-color black "$out/aircraft.png" 2>/dev/null || true
  # Averaging 12 x 12 blocks leaves one pixel a cell: its grey level is how much of it differs.
  convert "$out/aircraft.png" -colorspace gray -filter box -resize 8.3333% txt:- |
    awk -F'[,:() ]+' 'NR > 1 && $3 > 0 { cells++; if ($3 > best) { best = $3; x = $1; y = $2 } }
      END { print cells + 0, x * 12 + 6, y * 12 + 6 }'
}

# Pixels in the pure colours of a track (the altitude ramp runs from blue through green to red)
# within 200 pixels of the clicked aircraft: strongly saturated, neither dark nor pale, and not the
# blue of the sea.
track_pixels() {
  convert "$out/$1.png" -crop 400x400+$((best_x > 200 ? best_x - 200 : 0))+$((best_y > 200 ? best_y - 200 : 0)) +repage -colorspace HSL \
    -fx '(u.g > 0.85 && u.b > 0.3 && u.b < 0.7 && u.r < 0.45) ? 1 : 0' -format '%[fx:int(mean * w * h)]' info:
}

launch quiet --feed-url http://127.0.0.1:9/
sleep 6 # the finer tiles
shoot quiet
stop_program

# The stand-in's world, the first full poll and the models take a while on a busy machine.
launch traffic
cells=0
for _ in $(seq 1 45); do
  shoot traffic
  read -r cells best_x best_y < <(aircraft_cells traffic)
  [ "$cells" -ge 200 ] && break
  sleep 2
done
[ "$cells" -ge 200 ] || fail "no aircraft over the globe: $cells cells differ from the view without traffic"
before=$(track_pixels traffic)

eval "$(xdotool getwindowgeometry --shell "$window")"
# A click can land beside a small aircraft that moved since the screenshot: then another is tried.
track=0
for attempt in 1 2 3 4 5; do
  if [ "$attempt" -gt 1 ]; then
    shoot traffic
    read -r cells best_x best_y < <(aircraft_cells traffic)
    before=$(track_pixels traffic)
  fi
  xdotool mousemove $((X + best_x)) $((Y + best_y)) click 1
  for second in $(seq 1 40); do
    sleep 1
    shoot selected
    track=$(($(track_pixels selected) - before))
    [ "$track" -ge 10 ] && break 2
    # Nothing was selected: the title names a flight as soon as one is. A flight whose path does
    # not show near the click (one just departed, or another aircraft was picked) gives way to the next.
    [[ "$(xdotool getwindowname "$window")" == *" – Quorza 3D" ]] || [ "$second" -lt 8 ] || break
    [ "$second" -lt 20 ] || break
  done
done
[ "$track" -ge 10 ] || fail "no flight path after clicking the aircraft at ($best_x, $best_y): $track more track-coloured pixels"
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited after the click"
title=$(xdotool getwindowname "$window")
[[ "$title" == *" – Quorza 3D" ]] || fail "the window's title does not name the selected flight: '$title'"

# On a busy machine a frame takes seconds: each step waits for its picture, up to 30 s.
xdotool key f
for _ in $(seq 1 30); do
  sleep 1
  shoot following
  following=$(changed selected following)
  more_than "$following" 0.6 && break
done
more_than "$following" 0.3 || fail "following the aircraft left the view much as it was: $following changed"

xdotool key Escape
for _ in $(seq 1 30); do
  sleep 1
  shoot orbit
  back=$(changed selected orbit)
  awk -v b="$back" -v f="$following" 'BEGIN { exit !(b < f / 2) }' && break
done
awk -v b="$back" -v f="$following" 'BEGIN { exit !(b < f / 2) }' ||
  fail "Esc did not bring the free camera back: $back of the view differs from before following ($following while following)"
[ "$(xdotool getwindowname "$window")" = "$title" ] || fail "the first Esc cleared the selection"
xdotool key Escape
for _ in $(seq 1 20); do
  [ "$(xdotool getwindowname "$window")" = "Quorza 3D" ] && break
  sleep 1
done
[ "$(xdotool getwindowname "$window")" = "Quorza 3D" ] || fail "the second Esc left the selection: '$(xdotool getwindowname "$window")'"

echo "traffic-e2e: passed: $cells cells of aircraft; a click at ($best_x, $best_y) drew $track pixels of track" \
  "and opened '$title'; following changed $following of the view, Esc left $back"
