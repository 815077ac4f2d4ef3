#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, each in a tree of its own (clang 14, ccache):
#   build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer with libFuzzer's coverage: the unit
#                and stand-in tests (ctest -L asan), and the fuzz targets, each run for a short smoke
#   build-tsan/  ThreadSanitizer: the tests of the threaded parts (ctest -L tsan)
# Stages: scripts/sanitize.sh [asan] [fuzz] [tsan] (all three without arguments).
# QZ_FUZZ_SMOKE_SECONDS sets the smoke's seconds per fuzz target (default 15).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(asan fuzz tsan)

export CC=clang-14 CXX=clang++-14
# -O1 and line tables only: the sanitizers' usual trade between build time, speed and stacks.
tree_options=(-DQZ_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
# What runs on Mesa's rasteriser, the HTTP server library and Qt: see the files for each entry's reason.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=1}
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=suppressions=$root/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1:report_signal_unsafe=0

# The suites that run work on other threads: URL session and cache, dispatch and operation queues,
# tile loading, markers added and removed from other threads, the plane manager's replies.
tsan_filter='URLSession*:URLCache*:DispatchQueue*:OperationQueue*:MainQueue*:HeadlessRunLoop*:MapTileLoading*:MarkerManager*:PThreadMutex*:Locks*:UserDefaults*:Geocoder*:MapLifetime*:PlaneManager*:NetworkManager*:FlightStatusManager*:StandinServer*'

elapsed() { echo "== $1: $((SECONDS - $2)) s"; }

for stage in "${stages[@]}"; do
  start=$SECONDS
  case $stage in
    asan)
      QZ_BUILD_DIR=build-asan QZ_BUILD_TARGETS="QZMapKitTests StandinTests Quorza3DTests ToolTests qz-fuzzers" \
        scripts/build.sh -DQZ_BUILD_FUZZ=ON "${tree_options[@]}"
      (cd build-asan && ctest -L asan -L 'unit|standin' -E '^shaders$' --output-on-failure -j"$(nproc)" --timeout 900)
      ;;
    fuzz)
      scripts/fuzz.sh "${QZ_FUZZ_SMOKE_SECONDS:-15}"
      ;;
    tsan)
      QZ_BUILD_DIR=build-tsan QZ_BUILD_TARGETS="QZMapKitTests StandinTests Quorza3DTests" \
        scripts/build.sh -DQZ_SANITIZE=thread "${tree_options[@]}"
      (cd build-tsan && GTEST_FILTER=$tsan_filter ctest -L tsan -L 'unit|standin' -E '^(shaders|ToolTests.*)$' --output-on-failure -j"$(nproc)" --timeout 900)
      ;;
    *)
      echo "sanitize.sh: unknown stage '$stage' (asan, fuzz, tsan)" >&2
      exit 2
      ;;
  esac
  elapsed "$stage" "$start"
done
