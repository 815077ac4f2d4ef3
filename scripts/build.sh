#!/usr/bin/env bash
# Configures and builds the tree into build/, or QZ_BUILD_DIR (ccache keeps rebuilds of unchanged
# files cheap). Arguments go to the first configure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-12G}

dir=${QZ_BUILD_DIR:-build}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" ${QZ_BUILD_TARGETS:+--target $QZ_BUILD_TARGETS}
