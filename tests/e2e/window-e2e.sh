#!/usr/bin/env bash
# End to end: quorza3d opens its window on a virtual X display, draws the globe from the built-in
# tile stand-in, and the globe moves when dragged with the mouse and zoomed with the wheel.
#
#   window-e2e.sh QUORZA3D OUTPUT_DIR
#
# Screenshots and the program's log are left in OUTPUT_DIR. Exit 0: passed, 1: failed, 77: the
# tools for a virtual display are missing (skipped). Every wait is bounded.
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  program=$(realpath "$1")
  out=$2
  for tool in xvfb-run xdotool import convert compare timeout; do
    if ! command -v "$tool" >/dev/null; then
      echo "window-e2e: skipped, $tool is not installed"
      exit 77
    fi
  done
  mkdir -p "$out"
  rm -f "$out"/*.png "$out"/*.log
  # -a picks a free display number, so parallel runs do not meet.
  exec timeout -k 10 240 xvfb-run -a -s "-screen 0 1280x800x24" "$0" --inside "$program" "$(realpath "$out")"
fi

program=$2
out=$3
# Mesa's software rasteriser: the same pictures with or without a GPU.
export LIBGL_ALWAYS_SOFTWARE=1
export QT_QPA_PLATFORM=xcb
pid=""

stop_program() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    timeout 10 tail --pid="$pid" -f /dev/null || kill -9 "$pid" 2>/dev/null || true
  fi
  pid=""
}
trap stop_program EXIT

fail() {
  echo "window-e2e: FAILED: $*"
  echo "--- quorza3d's output:"
  cat "$out"/quorza3d*.log 2>/dev/null || true
  exit 1
}

# "mean stddev" of the 200 x 200 pixels at the centre of a screenshot, from 0 to 1.
centre_stats() {
  convert "$1" -gravity center -crop 200x200+0+0 +repage -format '%[fx:mean] %[fx:standard_deviation]' info:
}

whole_stats() {
  convert "$1" -format '%[fx:mean] %[fx:standard_deviation]' info:
}

# The globe is there when the centre is neither black nor one flat colour.
shows_globe() {
  local stats
  stats=$(centre_stats "$1")
  awk -v s="$stats" 'BEGIN { split(s, v, " "); exit !(v[1] > 0.08 && v[2] > 0.015) }'
}

# After zooming in, the centre may be open ocean: it need only be globe rather than black sky,
# with some detail in the whole picture.
shows_moved_globe() {
  awk -v s="$(centre_stats "$1")" -v w="$(whole_stats "$1")" \
    'BEGIN { split(s, c, " "); split(w, a, " "); exit !(c[1] > 0.08 && a[2] > 0.015) }'
}

shoot() {
  import -window "$window" "$out/$1.png"
}

# Starts the program with one GL integration of Qt's xcb platform; sets `window`.
start_program() {
  local integration=$1
  local log="$out/quorza3d-${integration:-default}.log"
  QT_XCB_GL_INTEGRATION=$integration "$program" >"$log" 2>&1 &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quorza 3D$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] || fail "no window appeared within 30 s"
  # Wait for the globe, imagery included, for up to 60 s.
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || fail "quorza3d exited"
    shoot before
    if shows_globe "$out/before.png"; then
      sleep 2 # the finer tiles that follow the first picture
      shoot before
      return 0
    fi
    if grep -q "cannot be drawn" "$log"; then
      return 1
    fi
    sleep 1
  done
  fail "the globe did not appear within 60 s (centre: $(centre_stats "$out/before.png"))"
}

if ! start_program ""; then
  echo "window-e2e: the default GL integration gave no OpenGL ES 3.1 context; trying EGL"
  stop_program
  start_program xcb_egl || fail "no OpenGL ES 3.1 context with GLX or EGL"
fi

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
