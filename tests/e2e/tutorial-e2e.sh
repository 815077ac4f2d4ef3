#!/usr/bin/env bash
# End to end: on a fresh settings folder quorza3d opens with the tutorial over the globe; the next
# button goes through its four slides, after the last one the tutorial leaves, and the next start
# goes straight to the map.
#
#   tutorial-e2e.sh QUORZA3D OUTPUT_DIR
#
# Screenshots (one a slide) and the program's logs are left in OUTPUT_DIR. Exit 0: passed, 1:
# failed, 77: the tools for a virtual display are missing (skipped). Every wait is bounded.
set -euo pipefail
E2E_TUTORIAL=1
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"

# A user who never ran the program.
export XDG_CONFIG_HOME="$out/config"
rm -rf "$XDG_CONFIG_HOME"

# "width height x y" of the pixels in the gradient of the tutorial's next button (pink to purple), a
# colour nothing else on the map shows with nothing selected; "0 0 0 0" when there are none.
next_button() {
  convert "$out/$1.png" -fx '(r > 0.6 && b > 0.6 && g < 0.5) ? 1 : 0' -format '%@' info: 2>/dev/null |
    awk -F'[x+]' '{ if ($1 >= 20 && $1 <= 120) print $1, $2, $3, $4; else print 0, 0, 0, 0 }'
}

# Waits up to 20 s for the next button to be there (1) or gone (0); leaves its box in w h x y.
wait_for_next_button() {
  local wanted=$1 name=$2
  for _ in $(seq 1 20); do
    shoot "$name"
    read -r w h x y < <(next_button "$name")
    if { [ "$wanted" = 1 ] && [ "$w" -gt 0 ]; } || { [ "$wanted" = 0 ] && [ "$w" -eq 0 ]; }; then
      return 0
    fi
    sleep 1
  done
  return 1
}

# Without traffic (a feed where nothing listens): the tutorial alone over the globe.
launch first --feed-url http://127.0.0.1:9/
wait_for_next_button 1 slide-0 || fail "no tutorial on the first start"
eval "$(xdotool getwindowgeometry --shell "$window")"
for slide in 1 2 3 end; do
  xdotool mousemove $((X + x + w / 2)) $((Y + y + h / 2)) click 1
  if [ "$slide" = end ]; then
    wait_for_next_button 0 after-tutorial || fail "the tutorial did not end after its last slide"
  else
    sleep 1.5 # the texts fade over and the camera moves
    wait_for_next_button 1 "slide-$slide" || fail "the tutorial left before slide $slide"
  fi
done
grep -q '"kHasShownUserTutorial": *true' "$XDG_CONFIG_HOME/quorza3d/settings.json" ||
  fail "the settings do not remember the tutorial: $(cat "$XDG_CONFIG_HOME/quorza3d/settings.json" 2>&1)"
stop_program

launch second --feed-url http://127.0.0.1:9/
sleep 3 # where the tutorial's card would have come in
shoot second
read -r w h x y < <(next_button second)
[ "$w" -eq 0 ] || fail "the tutorial showed again on the second start"
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited"

echo "tutorial-e2e: passed: four slides, ended by the next button, not shown again"
