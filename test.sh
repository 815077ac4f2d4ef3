#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

scripts/install-deps.sh
scripts/fetch-data.sh
scripts/build.sh

(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 600)

# The sanitizer trees (scripts/sanitize.sh, clang with ccache): AddressSanitizer + UBSan over the
# unit and stand-in tests, every fuzz target for a short smoke, and ThreadSanitizer over the suites
# of the threaded parts. QZ_SANITIZERS=0 leaves them out.
if [ "${QZ_SANITIZERS:-1}" != 0 ]; then
  QZ_FUZZ_SMOKE_SECONDS=${QZ_FUZZ_SMOKE_SECONDS:-10} scripts/sanitize.sh asan fuzz tsan
fi
