#!/usr/bin/env bash
# End to end: search, the menu and sharing in quorza3d. "LHR" finds Heathrow and Enter flies the
# camera there (the map fetches London's tiles up close). The menu's settings switch the speed to
# km/h and the altitude to metres, which the settings file keeps; its About page lists the data
# sources. A route search ("LHR-") selects an aircraft whose panel shows the new units, and changes
# with them when they are set back. The share button saves the map's picture through the file
# dialog.
#
#   search-menu-e2e.sh QUORZA3D OUTPUT_DIR
#
# The traffic comes from a stand-in of 2,000 aircraft beside the program (qz-standin, next to
# QUORZA3D): the search needs some, and the software rasteriser draws these many in good time.
# Screenshots and logs are left in OUTPUT_DIR. Exit 0: passed, 1: failed, 77: the tools for a
# virtual display are missing (skipped).
set -euo pipefail
E2E_SECONDS=600
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"

# A home of the run's own too: the shared picture is saved there.
own_settings_and_cache
export HOME="$out/home"
rm -rf "$HOME" && mkdir -p "$HOME"
start_standin --traffic 2000 --cache ""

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

# The menu's card (dark grey, flat) covers the left of the window while it is open.
menu_shown() {
  convert "$out/$1.png" -crop 8x560+24+150 +repage \
    -format '%[fx:standard_deviation < 0.02 && mean > 0.04 && mean < 0.12 ? 1 : 0]' info:
}
menu_closed() {
  [ "$(menu_shown "$1")" = 0 ]
}
# The About page: its sources are links in the accent colour.
about_shown() {
  [ "$(menu_shown "$1")" = 1 ] &&
    [ "$(convert "$out/$1.png" -crop 380x300+20+100 +repage -fx '(r > 0.5 && b > 0.7 && g < 0.3) ? 1 : 0' \
      -format '%[fx:int(mean * w * h)]' info:)" -ge 50 ]
}
# The settings page: the segments' white labels where the menu's rows have none.
settings_shown() {
  [ "$(menu_shown "$1")" = 1 ] && ! about_shown "$1" &&
    [ "$(convert "$out/$1.png" -crop 150x20+250+110 +repage -colorspace gray -format '%[fx:maxima > 0.6 ? 1 : 0]' info:)" = 1 ]
}
menu_root_shown() {
  [ "$(menu_shown "$1")" = 1 ] && ! settings_shown "$1" && ! about_shown "$1"
}

# The panel of the selected aircraft: its blue button at the bottom.
panel_shown() {
  [ "$(convert "$out/$1.png" -gravity south -crop 1024x200+0+0 +repage -fx '(b > 0.85 && r < 0.45 && g > 0.4 && g < 0.7) ? 1 : 0' \
    -format '%[fx:int(mean * w * h)]' info:)" -ge 100 ]
}
# Pixels of the bottom 160 rows (the panel) that differ between two screenshots.
panel_change() {
  convert "$out/$1.png" -gravity south -crop 1024x160+0+0 +repage "$out/panel-a.tmp.png"
  convert "$out/$2.png" -gravity south -crop 1024x160+0+0 +repage "$out/panel-b.tmp.png"
  { compare -metric AE -fuzz 10% "$out/panel-a.tmp.png" "$out/panel-b.tmp.png" /dev/null 2>&1 || true; } |
    awk '{ print int($1) }'
}
panel_in_other_units() {
  [ "$(panel_change panel-metric "$1")" -ge 50 ]
}

# wait_for CHECK NAME: screenshots NAME until CHECK NAME holds, for up to 40 s. Frames of a software
# rasteriser on a busy machine can take seconds, and the window shows each change only then.
wait_for() {
  for _ in $(seq 1 40); do
    shoot "$2"
    "$1" "$2" && return 0
    sleep 1
  done
  return 1
}

launch search --feed-url "$feed"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The window's own coordinates to the screen's.
click_at() {
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
  sleep "${3:-1}"
}

# Heathrow: the airport is the first result (its code matches whole), Enter flies there.
[ "$(heathrow_tiles)" -eq 0 ] || fail "London's tiles were fetched before searching"
click_at 250 42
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

# The menu button sits at the left end of the search bar.
click_at 48 42
wait_for menu_root_shown menu || fail "the menu did not open"
grep -q '"speedUnit"' "$XDG_CONFIG_HOME/quorza3d/settings.json" 2>/dev/null && fail "the units were set before choosing them"
click_at 150 114 # Settings, the first row
wait_for settings_shown settings || fail "the settings did not open"
click_at 374 119 # KM/H, the last speed segment
click_at 368 171 # Meters, the last altitude segment
shoot settings-changed
xdotool key Escape # back to the rows
wait_for menu_root_shown menu-again || fail "Escape did not lead back from the settings to the menu"
click_at 150 338 # About, the last row
wait_for about_shown about || fail "the About page did not open"
xdotool mousemove $((X + 200)) $((Y + 400))
for _ in 1 2 3 4 5 6 7 8; do xdotool click 5; done
about_scrolled() {
  [ "$(compare -metric AE -fuzz 5% "$out/about.png" "$out/$1.png" /dev/null 2>&1 | awk '{ print int($1) }')" -ge 500 ]
}
wait_for about_scrolled about-scrolled || fail "the About page did not scroll"
xdotool key Escape
wait_for menu_root_shown menu-last || fail "Escape did not lead back from the About page to the menu"
click_at 48 46 # the close button
wait_for menu_closed menu-closed || fail "the menu stayed drawn after it closed"
settings=$(cat "$XDG_CONFIG_HOME/quorza3d/settings.json" 2>/dev/null || true)
echo "$settings" | grep -q '"speedUnit": *2' || fail "the speed unit was not stored as km/h: $settings"
echo "$settings" | grep -q '"altitudeUnit": *1' || fail "the altitude unit was not stored as metres: $settings"

# A route search finds only aircraft; the first one is selected and named in the title. The
# traffic may still be on its way: the search is tried again.
selected=""
for _ in $(seq 1 20); do
  xdotool key slash
  sleep 1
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
  sleep 2
done
[ -n "$selected" ] || fail "no aircraft from LHR was found and selected"
wait_for panel_shown panel || fail "the selected aircraft's panel did not show"
sleep 3 # its metadata comes in
shoot panel-metric

# The units back to knots and feet: the open panel follows at once.
click_at 48 42
wait_for menu_root_shown menu-selected || fail "the menu did not open over the selected aircraft"
click_at 150 114
wait_for settings_shown settings-selected || fail "the settings did not open over the selected aircraft"
click_at 265 119 # Kts, the first speed segment
click_at 305 171 # Feet, the first altitude segment
xdotool key Escape
wait_for menu_root_shown menu-selected-again || fail "Escape did not lead back to the menu"
click_at 48 46
wait_for menu_closed menu-closed-selected || fail "the menu stayed drawn after it closed over the selected aircraft"
[ "$(xdotool getwindowname "$window")" = "$selected" ] || fail "the selection was lost in the menu"
wait_for panel_in_other_units panel-imperial ||
  fail "the panel looks the same in the other units ($(panel_change panel-metric panel-imperial) pixels differ)"

# Share: the only round button left at the top right while an aircraft is selected.
click_at 986 38 2
dialog=""
for _ in $(seq 1 20); do
  dialog=$(xdotool search --onlyvisible --name '^Save Map Picture$' 2>/dev/null | head -n 1) || true
  [ -n "$dialog" ] && break
  sleep 1
done
[ -n "$dialog" ] || fail "the share button opened no dialog to save the picture"
import -window root "$out/share-dialog.png"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool key ctrl+a
xdotool type --delay 20 "$out/shared.png"
xdotool key Return
for _ in $(seq 1 20); do
  [ -s "$out/shared.png" ] && break
  sleep 1
done
sleep 1
shoot shared-note
[ -s "$out/shared.png" ] || fail "the picture was not saved"
shared_size=$(identify -format '%wx%h' "$out/shared.png")
window_size=$(identify -format '%wx%h' "$out/shared-note.png")
[ "$shared_size" = "$window_size" ] || fail "the saved picture is $shared_size, not the map's $window_size"
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited"

echo "search-menu-e2e: passed: $tiles of London's close tiles after choosing Heathrow; selected '$selected';" \
  "the panel changed in $(panel_change panel-metric panel-imperial) pixels with the units; the picture saved at $shared_size"
