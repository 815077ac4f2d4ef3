#!/usr/bin/env bash
# End to end: search and the menu in quorza3d against its embedded stand-in. A route search ("LHR-")
# selects an aircraft, whose panel opens. The menu's settings switch the speed to km/h and the
# altitude to metres, which the settings file keeps and the open panel shows at once. Then "/" and
# "LHR" find Heathrow, and Enter flies the camera there (the map fetches London's tiles up close).
#
#   search-menu-e2e.sh QUORZA3D OUTPUT_DIR
#
# Screenshots (search, airport, menu, settings, panel before and after) and the log
# are left in OUTPUT_DIR. Exit 0: passed, 1: failed, 77: the tools for a virtual display are
# missing (skipped).
set -euo pipefail
E2E_SECONDS=400
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"

own_settings_and_cache

# Satellite tiles of zoom 9 or more within two tiles of Heathrow that the map has fetched.
heathrow_tiles() {
  # The addresses stand as plain text in the cache's database and its journal.
  find "$XDG_CACHE_HOME" -name 'Cache.db*' -exec grep -aoh 'satTile\.jpg?x=[0-9]*&y=[0-9]*&z=[0-9]*' {} + 2>/dev/null |
    sort -u | awk -F'[?&=]' '{ for (i = 2; i < NF; i += 2) v[$i] = $(i + 1)
        z = v["z"]; if (z < 9) next
        n = 2 ^ z; pi = atan2(0, -1); lat = 51.4706 * pi / 180
        x = int((-0.461941 + 180) / 360 * n)
        y = int((1 - log(sin(lat) / cos(lat) + 1 / cos(lat)) / pi) / 2 * n)
        south = n - 1 - y
        if (v["x"] - x <= 2 && x - v["x"] <= 2 && v["y"] - south <= 2 && south - v["y"] <= 2) c++ }
      END { print c + 0 }'
}

launch search
eval "$(xdotool getwindowgeometry --shell "$window")"
# The window's own coordinates to the screen's.
click_at() {
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
  sleep "${3:-1}"
}

# A route search finds only aircraft; the first one is selected and named in the title. The
# traffic may still be on its way: the search is tried again.
selected=""
for _ in $(seq 1 30); do
  # A click in the field the first time; "/" opens the search from the keyboard after that.
  if [ -z "${tried:-}" ]; then click_at 250 42; tried=1; else xdotool key slash; sleep 0.5; fi
  xdotool type --delay 80 LHR-
  sleep 3
  shoot search-route
  xdotool key Return
  sleep 2
  title=$(xdotool getwindowname "$window")
  if [[ "$title" == *" – Quorza 3D" ]]; then
    selected=$title
    break
  fi
  xdotool key Escape
  sleep 3
done
[ -n "$selected" ] || fail "no aircraft from LHR was found and selected"
sleep 4 # the panel slides up and its metadata comes in
shoot panel-knots

# The menu button sits at the left end of the search bar.
click_at 48 42 2
shoot menu
grep -q '"speedUnit"' "$XDG_CONFIG_HOME/quorza3d/settings.json" 2>/dev/null && fail "the units were set before choosing them"
click_at 150 114 2 # Settings, the first row
shoot settings
click_at 380 118 # KM/H, the last speed segment
click_at 380 170 # Meters, the last altitude segment
shoot settings-changed
xdotool key Escape # back to the rows
sleep 1
click_at 48 46 2 # the close button
shoot panel-kmh

# Heathrow, searched from the keyboard.
[ "$(heathrow_tiles)" -eq 0 ] || fail "London's tiles were fetched before searching"
xdotool key slash
sleep 1
xdotool type --delay 80 LHR
sleep 3 # the pause after typing, the search, the places
shoot search-lhr
xdotool key Return
tiles=0
for _ in $(seq 1 40); do
  sleep 2
  tiles=$(heathrow_tiles)
  [ "$tiles" -ge 4 ] && break
done
shoot airport
[ "$tiles" -ge 4 ] || fail "choosing Heathrow did not bring the camera there: $tiles of London's close tiles fetched"
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited after choosing the airport"

settings=$(cat "$XDG_CONFIG_HOME/quorza3d/settings.json" 2>/dev/null || true)
echo "$settings" | grep -q '"speedUnit": *2' || fail "the speed unit was not stored as km/h: $settings"
echo "$settings" | grep -q '"altitudeUnit": *1' || fail "the altitude unit was not stored as metres: $settings"
[ "$(xdotool getwindowname "$window")" = "$selected" ] || fail "the selection was lost in the menu"
# The panel's numbers changed with the units: its lower part differs from before.
eval "$(convert "$out/panel-knots.png" -format 'W=%w\nH=%h' info:)"
panel_change=$({ compare -metric AE -fuzz 10% \
  <(convert "$out/panel-knots.png" -crop "${W}x160+0+$((H - 160))" +repage png:-) \
  <(convert "$out/panel-kmh.png" -crop "${W}x160+0+$((H - 160))" +repage png:-) /dev/null 2>&1 || true; } | awk '{ print $1 }')
[ "${panel_change%.*}" -ge 50 ] || fail "the panel looks the same in the new units ($panel_change pixels differ)"
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited in the menu"

echo "search-menu-e2e: passed: $tiles of London's close tiles after choosing Heathrow; selected '$selected';" \
  "the panel changed in $panel_change pixels with the new units"
