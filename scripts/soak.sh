#!/usr/bin/env bash
# Soak run: quorza3d under Xvfb against the stand-in's 20,000 simulated aircraft, through a proxy
# that cycles through flight-data and tile faults, while a scripted camera flight pans, zooms,
# tilts, follows and selects at random. Every 10 s the program's resident memory, frame time and
# open file descriptors go into samples.csv; at the end scripts/soak/report.py draws soak.png
# and judges the run (exit 0 pass, 1 fail).
#
#   scripts/soak.sh [DURATION]   seconds, or with m or h (default 1h); run it at nice -n 19
# Environment: QZ_BUILD_DIR (default build), QZ_SOAK_OUT (default out/soak-<time>),
# QZ_SOAK_PHASE (seconds per fault phase, default 60), QZ_SOAK_TRAFFIC (default 20000),
# QZ_SOAK_HEAPTRACK=1 records every allocation into heaptrack.zst (the program runs slower);
# scripts/soak/heap-growth.py then names what grew between two moments of the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QZ_BUILD_DIR:-$root/build}
spec=${1:-1h}
case "$spec" in
  *h) duration=$((${spec%h} * 3600)) ;;
  *m) duration=$((${spec%m} * 60)) ;;
  *) duration=$spec ;;
esac
out=${QZ_SOAK_OUT:-$root/out/soak-$(date -u +%Y%m%d-%H%M%S)}
mkdir -p "$out/config" "$out/cache" "$out/state"
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "soak.sh: $tool is missing" >&2; exit 2; }
done

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Starts a server in the background and sets the variable named first to its URL, from its
# "listening on URL" line. Not in a subshell: the server's process must reach pids, so that it
# stops with the run.
start_server() {
  local var=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 600); do
    if grep -q '^listening on ' "$log"; then
      printf -v "$var" '%s' "$(sed -n 's/^listening on //p' "$log" | head -1)"
      return
    fi
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "soak.sh: $* did not start (see $log)" >&2
  exit 2
}

# The programs run from a copy, so that rebuilding the tree during a long run leaves them alone.
mkdir -p "$out/bin" "$out/lib"
cp -a "$build/bin/quorza3d" "$build/bin/qz-standin" "$build/bin/Resources" "$out/bin/"
cp -a "$build"/GL-map/libQZMapKit.so* "$build/GL-map/Resources" "$out/lib/"
export LD_LIBRARY_PATH="$out/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
build=$out

traffic=${QZ_SOAK_TRAFFIC:-20000}
start_server clean "$out/standin.log" "$build/bin/qz-standin" --traffic "$traffic"
start_server faulty "$out/standin-faulty.log" "$build/bin/qz-standin" --traffic "$traffic" \
  --cache "" --faults skew=120,drop=0.3
start_server proxy "$out/proxy.out" python3 "$root/scripts/soak/fault-proxy.py" --port 0 \
  --clean "$clean" --faulty "$faulty" --phase "${QZ_SOAK_PHASE:-60}" --log "$out/proxy.log"

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# heaptrack's preload library writes into a pipe that its interpreter reads; the program keeps
# its own process, so the samples below stay its own.
preload=()
if [ -n "${QZ_SOAK_HEAPTRACK:-}" ]; then
  heaptrack_lib=/usr/lib/heaptrack
  [ -x "$heaptrack_lib/libexec/heaptrack_interpret" ] || { echo "soak.sh: heaptrack is missing" >&2; exit 2; }
  rm -f "$out/heaptrack.pipe"
  mkfifo "$out/heaptrack.pipe"
  "$heaptrack_lib/libexec/heaptrack_interpret" <"$out/heaptrack.pipe" | zstd -q -c >"$out/heaptrack.zst" &
  preload=(env LD_PRELOAD="$heaptrack_lib/libheaptrack_preload.so" DUMP_HEAPTRACK_OUTPUT="$out/heaptrack.pipe")
fi

XDG_CONFIG_HOME="$out/config" XDG_CACHE_HOME="$out/cache" XDG_STATE_HOME="$out/state" \
  QZ_FRAME_LOG="$out/frames.log" \
  "${preload[@]}" "$build/bin/quorza3d" --tiles-url "$proxy" --terrain-url "$proxy" --feed-url "$proxy" \
  >"$out/quorza3d.log" 2>&1 &
app=$!
pids+=($app)
# Windows may come and go while the program starts; the main one is the last to stay.
for _ in $(seq 120); do
  window=$(xdotool search --onlyvisible --class quorza3d 2>/dev/null | tail -1) || true
  [ -n "$window" ] && xdotool windowmove "$window" 0 0 windowsize "$window" 1024 640 2>/dev/null && break
  sleep 0.5
done

# The scripted flight: drags turn the globe, the wheel zooms (kept between whole globe and a
# few hundred kilometres), right drags tilt, clicks select, F follows and Esc lets go.
fly() {
  RANDOM=2026
  local zoom=0
  drag() {
    local button=$1 x=$((150 + RANDOM % 720)) y=$((100 + RANDOM % 440)) dx=$2 dy=$3
    xdotool mousemove $x $y mousedown "$button"
    for step in 1 2 3 4 5 6 7 8; do
      xdotool mousemove $((x + dx * step / 8)) $((y + dy * step / 8))
      sleep 0.05
    done
    xdotool mouseup "$button"
  }
  while true; do
    local r=$((RANDOM % 100))
    if [ $r -lt 35 ]; then
      drag 1 $((RANDOM % 400 - 200)) $((RANDOM % 300 - 150))
    elif [ $r -lt 60 ]; then
      local wheel=4
      if [ $zoom -ge 14 ] || { [ $zoom -gt 0 ] && [ $((RANDOM % 2)) -eq 0 ]; }; then wheel=5; fi
      if [ $wheel -eq 4 ]; then zoom=$((zoom + 1)); else zoom=$((zoom - 1)); fi
      xdotool mousemove $((200 + RANDOM % 620)) $((150 + RANDOM % 340)) click $wheel
    elif [ $r -lt 70 ]; then
      drag 3 $((RANDOM % 200 - 100)) $((RANDOM % 200 - 100))
    elif [ $r -lt 90 ]; then
      xdotool mousemove $((80 + RANDOM % 860)) $((80 + RANDOM % 480)) click 1
    elif [ $r -lt 95 ]; then
      xdotool key f
      sleep 3
      xdotool key Escape
    else
      xdotool key Escape key Escape
    fi
    sleep 1.$((RANDOM % 10))
  done
}
fly >"$out/flight.log" 2>&1 &
pids+=($!)

echo "seconds,rss_kb,fds,threads,cpu_s,frames,frame_mean_ms,frame_max_ms" >"$out/samples.csv"
start=$(date +%s)
status=alive
while :; do
  sleep 10
  now=$(($(date +%s) - start))
  if ! kill -0 "$app" 2>/dev/null; then
    wait "$app" && code=0 || code=$?
    status="exited-with-$code"
    break
  fi
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$app/status")
  threads=$(awk '/^Threads/ {print $2}' "/proc/$app/status")
  fds=$(find "/proc/$app/fd" -mindepth 1 -maxdepth 1 | wc -l)
  # User and system time: on a shared machine the wall time per frame follows the others' load.
  cpu=$(awk -v hz="$(getconf CLK_TCK)" '{sub(/^.*\) /, ""); print ($12 + $13) / hz}' "/proc/$app/stat")
  # A line older than two periods means the program has stopped drawing.
  frame=$(tail -1 "$out/frames.log" 2>/dev/null |
    awk -v now="$(date +%s)" '$1 >= now - 20 {print $2 "," $3 "," $4}')
  echo "$now,$rss,$fds,$threads,$cpu,${frame:-0,,}" >>"$out/samples.csv"
  if [ $(((now + 5) / 600)) -gt "${shots:-0}" ]; then
    shots=$(((now + 5) / 600))
    import -window root "$out/screen-$shots.png" 2>/dev/null || true
  fi
  [ "$now" -ge "$duration" ] && break
done
if [ "$status" = alive ] && ls "$out/state/quorza3d/crashes/"* >/dev/null 2>&1; then status=crash-report; fi
if [ "$status" = alive ]; then
  kill "$app"
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && status=did-not-quit-on-sigterm
fi

echo "soak.sh: output in $out"
python3 "$root/scripts/soak/report.py" "$out/samples.csv" "$out/proxy.log" --png "$out/soak.png" \
  --exit-status "$status" | tee "$out/report.txt"
exit "${PIPESTATUS[0]}"
