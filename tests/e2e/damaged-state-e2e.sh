#!/usr/bin/env bash
# End to end: quorza3d starts and draws the globe over damaged local state, says one line for
# each damage and keeps what the user set that was stored whole:
#   - a settings file torn in the middle,
#   - a tile cache database with garbage over its header,
#   - a cache folder it cannot write to.
#
#   damaged-state-e2e.sh QUORZA3D OUTPUT_DIR
#
# Exit 0: passed, 1: failed, 77: the tools for a virtual display are missing (skipped).
set -euo pipefail
E2E_SECONDS=${E2E_SECONDS:-300}
source "$(dirname "$0")/e2e-common.sh" "$0" "$@"

own_settings_and_cache
settings="$XDG_CONFIG_HOME/quorza3d/settings.json"
cache="$XDG_CACHE_HOME/quorza3d"
no_feed=(--feed-url http://127.0.0.1:9/)

# The number of lines of the run's log that match a pattern.
lines() {
  grep -c -E "$2" "$out/quorza3d-$1.log" || true
}

# A first run stores tiles on disk.
launch first "${no_feed[@]}"
stop_program
database=$(find "$cache" -name Cache.db | head -n 1)
[ -n "$database" ] && [ -s "$database" ] || fail "the first run kept no tile cache under $cache"

# Two settings stored whole, then a tear; garbage over the cache's header.
mkdir -p "$(dirname "$settings")"
printf '{"speedUnit": 2, "altitudeUnit": 1, "kHasShownUserTutorial": true, "satelliteTileEndp' >"$settings"
# Without its write-ahead log, whose newer pages would stand in for the damaged ones.
rm -f "$database-wal" "$database-shm"
head -c 4096 /dev/urandom | dd of="$database" conv=notrunc status=none
launch damaged "${no_feed[@]}"
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited over the damaged state"
stop_program
[ "$(lines damaged 'UserDefaults: .*is damaged')" = 1 ] || fail "no single line on the torn settings file"
[ "$(lines damaged 'URLCache: disk cache .*moved aside')" = 1 ] || fail "no single line on the damaged tile cache"
python3 - "$settings" <<'EOF' || fail "the settings stored whole were lost: $(cat "$settings" 2>/dev/null)"
import json, sys
stored = json.load(open(sys.argv[1]))
sys.exit(not (stored.get("speedUnit") == 2 and stored.get("altitudeUnit") == 1))
EOF
[ -f "$settings.corrupt" ] || fail "the torn settings file was not kept aside"
[ -s "$database" ] || fail "the tile cache was not rebuilt"

# A cache folder that cannot be written: without write permission, or for root (whom permissions
# do not stop) a file where the folder should be.
rm -rf "$cache"
if [ "$(id -u)" = 0 ]; then
  echo "not a folder" >"$cache"
else
  mkdir -p "$cache"
  chmod a-w "$cache"
fi
launch unwritable "${no_feed[@]}"
kill -0 "$pid" 2>/dev/null || fail "quorza3d exited without a writable cache"
stop_program
chmod -R u+w "$cache" 2>/dev/null || true
[ "$(lines unwritable 'URLCache: cannot use a disk cache')" -ge 1 ] || fail "no line on the unwritable cache"

echo "damaged-state-e2e: passed: the globe was drawn over a torn settings file, a damaged tile cache and an unwritable cache folder"
