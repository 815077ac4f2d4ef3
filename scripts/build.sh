#!/usr/bin/env bash
# Configures and builds the tree into build/ (ccache keeps rebuilds of unchanged files cheap).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
cmake --build build -j"$(nproc)" ${QZ_BUILD_TARGETS:+--target $QZ_BUILD_TARGETS}
