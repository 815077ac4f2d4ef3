#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

scripts/install-deps.sh
scripts/fetch-data.sh
scripts/build.sh

cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
