# Shared by the end-to-end scripts: quorza3d in a real window on a virtual X display. Source it
# first thing with the script's own arguments:
#
#   source e2e-common.sh "$0" "$@"     # then: program, out, launch, shoot, fail, ...
#
# Outside the display it checks the tools (exit 77, skipped, when one is missing) and runs the
# script again inside xvfb-run, bounded by E2E_SECONDS (280 unless the script sets it first).
# Every wait is bounded.

if [ "${2:-}" != "--inside" ]; then
  for tool in xvfb-run xdotool import convert compare timeout; do
    if ! command -v "$tool" >/dev/null; then
      echo "$(basename "$1"): skipped, $tool is not installed"
      exit 77
    fi
  done
  mkdir -p "$3"
  rm -f "$3"/*.png "$3"/*.log
  # -a picks a free display number, so parallel runs do not meet.
  exec timeout -k 10 "${E2E_SECONDS:-280}" xvfb-run -a -s "-screen 0 1280x800x24" "$1" --inside "$(realpath "$2")" "$(realpath "$3")"
fi

program=$3
out=$4
# Mesa's software rasteriser: the same pictures with or without a GPU.
export LIBGL_ALWAYS_SOFTWARE=1
export QT_QPA_PLATFORM=xcb
pid=""
window=""
standin_pid=""

stop_program() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    timeout 10 tail --pid="$pid" -f /dev/null || kill -9 "$pid" 2>/dev/null || true
  fi
  pid=""
}
stop_all() {
  stop_program
  [ -z "$standin_pid" ] || kill "$standin_pid" 2>/dev/null || true
}
trap stop_all EXIT

# A stand-in of the run's own beside the program (qz-standin next to it), with the given options;
# sets feed to its address. Fewer aircraft than the built-in one keep the software rasteriser quick.
start_standin() {
  "$(dirname "$program")/qz-standin" --port 0 "$@" >"$out/standin.log" 2>&1 &
  standin_pid=$!
  feed=""
  for _ in $(seq 1 30); do
    feed=$(grep -o 'http://127.0.0.1:[0-9]*' "$out/standin.log" 2>/dev/null | head -n 1) || true
    [ -n "$feed" ] && return
    sleep 1
  done
  fail "the stand-in did not start: $(cat "$out/standin.log")"
}

fail() {
  echo "$(basename "$0"): FAILED: $*"
  echo "--- quorza3d's output:"
  cat "$out"/quorza3d*.log 2>/dev/null || true
  exit 1
}

# A settings file and a tile cache of the run's own, in the output folder.
own_settings_and_cache() {
  export XDG_CONFIG_HOME="$out/config" XDG_CACHE_HOME="$out/cache"
  rm -rf "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
}

# Share of the pixels (0 to 1) that differ between two screenshots.
changed() {
  { compare -metric AE -fuzz 15% "$out/$1.png" "$out/$2.png" /dev/null 2>&1 || true; } |
    awk -v pixels="$(convert "$out/$1.png" -format '%[fx:w * h]' info:)" '{ print $1 / pixels }'
}

more_than() {
  awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'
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

shoot() {
  import -window "$window" "$out/$1.png"
}

# Starts the program with one GL integration of Qt's xcb platform and waits for the globe; sets
# `window`. Returns 1 when that integration gave no usable context.
start_program() {
  local integration=$1 name=$2
  shift 2
  local log="$out/quorza3d-$name.log"
  # Scripted runs start without the first-run tutorial, which holds the map's input while it runs;
  # the tutorial's own test sets E2E_TUTORIAL=1.
  local options=(--no-tutorial)
  [ "${E2E_TUTORIAL:-}" = 1 ] && options=()
  QT_XCB_GL_INTEGRATION=$integration "$program" "${options[@]}" "$@" >"$log" 2>&1 &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quorza 3D$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] || fail "no window appeared within 60 s"
  # Wait for the globe, imagery included, for up to 60 s.
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || fail "quorza3d exited"
    shoot "$name-start"
    if shows_globe "$out/$name-start.png"; then
      sleep 2 # the finer tiles that follow the first picture
      return 0
    fi
    if grep -q "cannot be drawn" "$log"; then
      return 1
    fi
    sleep 1
  done
  fail "the globe did not appear within 60 s (centre: $(centre_stats "$out/$name-start.png"))"
}

# launch NAME [ARGUMENTS...]: the program with the default GL integration, or with EGL where
# that gives no OpenGL ES 3.1 context.
launch() {
  local name=$1
  shift
  if ! start_program "" "$name" "$@"; then
    echo "$(basename "$0"): the default GL integration gave no OpenGL ES 3.1 context; trying EGL"
    stop_program
    start_program xcb_egl "$name-egl" "$@" || fail "no OpenGL ES 3.1 context with GLX or EGL"
  fi
}
