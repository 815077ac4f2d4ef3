#!/usr/bin/env bash
# End to end: quorza3d killed by a fatal signal leaves a crash report, the next start names it
# once, and a usage log is kept only when the settings switch it on.
#
#   crash-report-e2e.sh QUORZA3D OUTPUT_DIR
#
# The program runs on Qt's offscreen platform (no display needed). Every wait is bounded.
set -euo pipefail

program=$(realpath "$1")
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
export XDG_STATE_HOME="$out/state" XDG_CONFIG_HOME="$out/config" XDG_CACHE_HOME="$out/cache"
export QT_QPA_PLATFORM=offscreen
crashes="$XDG_STATE_HOME/quorza3d/crashes"
pid=""

stop_program() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null || true
  fi
}
trap stop_program EXIT

fail() {
  echo "crash-report-e2e: FAILED: $*"
  tail -n 20 "$out"/*.log 2>/dev/null || true
  exit 1
}

# Waits up to 60 s for a condition.
wait_for() {
  for _ in $(seq 600); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}

# First run: killed as if it had crashed, once its start-up (and the handler) is in place.
"$program" >"$out/first.log" 2>&1 &
pid=$!
wait_for "[ -d '$crashes' ]"
sleep 1
kill -SEGV "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 139 ] || fail "the program should still end by the signal (status 139), ended with $status"
reports=("$crashes"/new-crash-*.txt)
[ "${#reports[@]}" -eq 1 ] && [ -f "${reports[0]}" ] || fail "expected one new report in $crashes"
for line in "version: " "signal: 11 (SIGSEGV)" "sent by process" "backtrace:" "QCoreApplication"; do
  grep -q "$line" "${reports[0]}" || fail "the report lacks '$line': $(cat "${reports[0]}")"
done
[ ! -e "$XDG_STATE_HOME/quorza3d/analytics.jsonl" ] || fail "the usage log is kept although it is off"

# Second run, with the usage log switched on: names the report once.
mkdir -p "$XDG_CONFIG_HOME/quorza3d"
echo '{"analyticsEnabled": true}' >"$XDG_CONFIG_HOME/quorza3d/settings.json"
"$program" >"$out/second.log" 2>&1 &
pid=$!
wait_for "grep -q 'an earlier run crashed' '$out/second.log'"
wait_for "[ -s '$XDG_STATE_HOME/quorza3d/analytics.jsonl' ]"
kill -TERM "$pid"
wait "$pid" || true
pid=""
ls "$crashes"/crash-*.txt >/dev/null 2>&1 || fail "the named report should be kept as crash-*.txt"
! ls "$crashes"/new-crash-*.txt >/dev/null 2>&1 || fail "the report should be named only once"
grep -q '"event":"launch"' "$XDG_STATE_HOME/quorza3d/analytics.jsonl" || fail "no launch event in the usage log"
grep -q '"earlierCrashes":1' "$XDG_STATE_HOME/quorza3d/analytics.jsonl" || fail "the launch event should count the crash"
echo "crash-report-e2e: passed"
