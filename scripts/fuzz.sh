#!/usr/bin/env bash
# Runs the libFuzzer targets of the fuzz tree (build-asan/, see scripts/sanitize.sh) for the given
# seconds each (default 600), from the seeds in fuzz/corpus/<target>/ and what earlier runs found
# in build-asan/fuzz-corpus/<target>/. A crash, leak or hang is kept in
# build-asan/fuzz-findings/<target>/ and makes the script fail. Every run's executions are added
# to build-asan/fuzz-runs.tsv and the totals per target printed at the end.
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${1:-600}
shift || true
tree=${QZ_FUZZ_BUILD_DIR:-build-asan}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$tree"/fuzz/*_fuzzer; do
    targets+=("$(basename "$program")")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
runs="$tree/fuzz-runs.tsv"
failed=0
for target in "${targets[@]}"; do
  corpus="$tree/fuzz-corpus/$target"
  findings="$tree/fuzz-findings/$target"
  log="$tree/fuzz-logs/$target.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
  # The readers print a line for each input they refuse; only libFuzzer's own output is wanted.
  status=ok
  # Targets that read files write each input to a scratch folder: in memory where there is one,
  # since the settings reader syncs what it rewrites to disk.
  scratch=$(mktemp -d -p "$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")" qz-fuzz.XXXXXX)
  TMPDIR=$scratch "$tree/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" \
    >"$log" 2>&1 || status=FAILED
  rm -rf "$scratch"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$target" "$seconds" "${executions:-0}" "$status" >>"$runs"
  printf '%-28s %12s executions  %s\n' "$target" "${executions:-0}" "$status"
  if [ "$status" != ok ]; then
    failed=1
    grep -m1 -A30 -E '^==[0-9]+==ERROR|runtime error|^SUMMARY|deadly signal|timeout' "$log" || tail -40 "$log"
    ls "$findings"
  fi
done

echo "-- executions over every run ($runs):"
awk -F'\t' '{ total[$2] += $4; if ($5 != "ok") bad[$2]++ } END {
  for (t in total) printf "%-28s %14d  %d failed runs\n", t, total[t], bad[t] }' "$runs" | sort
exit $failed
