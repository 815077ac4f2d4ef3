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
# unit and stand-in tests, then every fuzz target for a short smoke. QZ_SANITIZERS=0 leaves them
# out; QZ_SANITIZERS=all adds the ThreadSanitizer tree of the threaded parts.
case "${QZ_SANITIZERS:-1}" in
  0) ;;
  all) scripts/sanitize.sh asan fuzz tsan ;;
  *) QZ_FUZZ_SMOKE_SECONDS=${QZ_FUZZ_SMOKE_SECONDS:-10} scripts/sanitize.sh asan fuzz ;;
esac
