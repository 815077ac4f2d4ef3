#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

scripts/install-deps.sh
scripts/fetch-data.sh
scripts/build.sh

(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 600)

# The sanitizer trees and the fuzz smoke (scripts/sanitize.sh): QZ_SANITIZERS=1 adds them. They are
# not yet part of the default run: a cold clang tree takes over an hour on a 2-core machine.
if [ "${QZ_SANITIZERS:-0}" = 1 ]; then
  scripts/sanitize.sh
fi
