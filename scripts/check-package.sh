#!/usr/bin/env bash
# Release check of the installable package, on a fresh Debian 12 root: makes the .deb with CPack,
# installs it into the root with apt (so its declared dependencies come from Debian's archive and
# nothing of the build machine helps), runs `quorza3d --help` and `man quorza3d` there, then runs the
# desktop entry's Exec line as a plain user under Xvfb until the globe has drawn, keeps a screenshot
# and checks it, and draws one picture headless. Results in out/package-check/. Slow; not part of CI.
#
# Needs root (debootstrap, chroot, mounts); installs debootstrap and ImageMagick where missing. The
# root is made once with debootstrap and kept pristine in $QZ_DEBIAN_ROOT (default
# ~/.cache/quorza3d-build/debroot-bookworm); each check works on an overlay of it that is thrown
# away afterwards. Downloaded Debian packages are kept beside it for the next check.
# Environment: QZ_BUILD_DIR (default build), QZ_DEBIAN_ROOT, QZ_DEBIAN_MIRROR, QZ_CHECK_SECONDS (how
# long the globe may take to appear, default 180).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QZ_BUILD_DIR:-$root/build}
out=$root/out/package-check
cache=${QZ_DEBIAN_ROOT:-$HOME/.cache/quorza3d-build/debroot-bookworm}
mirror=${QZ_DEBIAN_MIRROR:-http://deb.debian.org/debian}
uid=4242 # the plain user that runs the program in the root
started=$SECONDS

[ "$(id -u)" -eq 0 ] || { echo "check-package: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
fail() { echo "check-package: $*" >&2; exit 1; }
step() { printf 'check-package: [%4ds] %s\n' $((SECONDS - started)) "$*"; }
export DEBIAN_FRONTEND=noninteractive

missing=()
command -v debootstrap >/dev/null || missing+=(debootstrap)
command -v convert >/dev/null || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

rm -rf "$out"
mkdir -p "$out"

pristine=$cache/pristine
if [ ! -x "$pristine/usr/bin/apt-get" ]; then
  step "making a Debian 12 root in $pristine"
  rm -rf "$pristine.tmp"
  debootstrap --variant=minbase bookworm "$pristine.tmp" "$mirror" >"$out/debootstrap.log" ||
    fail "debootstrap failed (see $out/debootstrap.log)"
  mv "$pristine.tmp" "$pristine"
fi

step "building the package"
QZ_BUILD_TARGETS="quorza3d quorza3d-man" "$root/scripts/build.sh" >"$out/build.log"
rm -f "$build"/quorza3d_*.deb
(cd "$build" && cpack -G DEB >"$out/cpack.log")
deb=$(ls "$build"/quorza3d_*.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1))"
dpkg-deb -f "$deb" Depends | tee "$out/depends.txt"

# The check's root: an overlay over the pristine one, with the usual kernel file systems.
run=$cache/run
rootfs=$run/root
# The processes that run in the root, or only those of the program named.
root_pids() {
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    [ "$(readlink "$link" 2>/dev/null)" = "$rootfs" ] || continue
    [ -z "${1:-}" ] || [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ] && echo "$pid"
  done
  return 0
}
signal_root() {
  local pid
  for pid in $(root_pids); do kill "-$1" "$pid" 2>/dev/null || true; done
}
clean_up() {
  signal_root TERM
  sleep 1
  signal_root KILL
  if mountpoint -q "$rootfs"; then umount -R "$rootfs" || umount -R -l "$rootfs"; fi
  rm -rf "$run"
}
trap clean_up EXIT
clean_up
mkdir -p "$run/upper" "$run/work" "$rootfs" "$cache/apt-archives"
mount -t overlay overlay -o "lowerdir=$pristine,upperdir=$run/upper,workdir=$run/work" "$rootfs"
mount -t proc proc "$rootfs/proc"
for fs in sys dev; do
  mount --rbind "/$fs" "$rootfs/$fs"
  mount --make-rslave "$rootfs/$fs"
done
mount -t tmpfs -o mode=1777 tmpfs "$rootfs/tmp"
mount --bind "$cache/apt-archives" "$rootfs/var/cache/apt/archives"
cp /etc/resolv.conf "$rootfs/etc/resolv.conf"
# The root is thrown away after the check: dpkg need not sync every file it writes.
echo force-unsafe-io >"$rootfs/etc/dpkg/dpkg.cfg.d/unsafe-io"
cp "$deb" "$rootfs/tmp/"

in_root() {
  chroot "$rootfs" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
as_user() {
  chroot --userspec=$uid:$uid "$rootfs" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
    HOME=/home/pilot USER=pilot "$@"
}
apt_in_root() {
  local log=$1
  shift
  in_root apt-get install -y --no-install-recommends "$@" \
    >"$out/$log" 2>&1 || fail "apt could not install $* in the root (see $out/$log)"
}

step "installing the package into the root with apt"
in_root apt-get update >"$out/apt-update.log" 2>&1 || fail "apt-get update failed in the root"
apt_in_root apt-package.log "/tmp/$(basename "$deb")"
in_root useradd --create-home --uid $uid pilot

# Before anything else is installed: every library the program links must have come with it.
unresolved=$(in_root ldd /usr/bin/quorza3d /usr/lib/libQZMapKit.so | grep 'not found' || true)
[ -z "$unresolved" ] || fail "libraries missing after installing the package: $unresolved"
as_user quorza3d --help >"$out/help.txt" || fail "quorza3d --help failed in the root"
grep -q -- --headless "$out/help.txt" || fail "quorza3d --help does not list its options"

step "checking the man page, running the desktop entry under Xvfb"
apt_in_root apt-tools.log xvfb man-db
as_user env MANWIDTH=100 man quorza3d >"$out/man.txt" 2>&1 || fail "man quorza3d failed (see $out/man.txt)"
grep -q -- --headless "$out/man.txt" || fail "the man page does not list the options"

exec_line=$(sed -n 's/^Exec=//p' "$rootfs/usr/share/applications/quorza3d.desktop")
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
echo "Exec=$exec_line"
mkdir -p "$rootfs/tmp/screen" "$rootfs/tmp/.X11-unix"
chmod 1777 "$rootfs/tmp/.X11-unix" "$rootfs/tmp/screen"
as_user sh -c 'exec Xvfb -displayfd 3 -screen 0 1280x800x24 -fbdir /tmp/screen -nolisten tcp \
  3>/tmp/screen/display' >"$out/xvfb.log" 2>&1 &
for _ in $(seq 50); do [ -s "$rootfs/tmp/screen/display" ] && break || sleep 0.2; done
[ -s "$rootfs/tmp/screen/display" ] || fail "Xvfb did not start (see $out/xvfb.log)"
display=:$(cat "$rootfs/tmp/screen/display")
as_user env DISPLAY="$display" sh -c "exec $exec_line" >"$out/quorza3d.log" 2>&1 &
program=$!

# The globe has drawn when a good part of the screen shows earth: lit and coloured pixels, where
# space is black with grey stars and the tutorial's panel grey.
globe_drawn() {
  convert "xwd:$rootfs/tmp/screen/Xvfb_screen0" "$1" 2>/dev/null || return 1
  local earth
  earth=$(convert "$1" -colorspace HSL -separate -delete 0 \( -clone 0 -threshold 30% \) \
    \( -clone 1 -threshold 10% \) -delete 0,1 -compose multiply -composite -format '%[fx:mean > 0.05]' info:)
  [ "$earth" = 1 ]
}
screenshot=$out/screenshot.png
deadline=$((SECONDS + ${QZ_CHECK_SECONDS:-180}))
until globe_drawn "$screenshot"; do
  kill -0 "$program" 2>/dev/null || fail "the program ended early (see $out/quorza3d.log)"
  [ $SECONDS -lt $deadline ] || fail "no globe on the screen (see $screenshot, $out/quorza3d.log)"
  sleep 2
done
step "the globe has drawn"
# Tiles sharper than the first ones have had time to arrive.
sleep 10
globe_drawn "$screenshot" || fail "the globe went away (see $screenshot)"
kill -0 "$program" 2>/dev/null || fail "the program ended (see $out/quorza3d.log)"
# The embedded stand-in is the program's listening socket; its traffic comes from the installed data.
pid=$(root_pids quorza3d | head -1)
port=$(ss -Hltnp | sed -n "s/.*127\.0\.0\.1:\([0-9]*\) .*pid=$pid,.*/\1/p" | head -1)
[ -n "$port" ] || fail "the program started no stand-in service"
aircraft=$(curl -sf "http://127.0.0.1:$port/api.php?r=positions" | grep -o '"lat"' | wc -l)
[ "$aircraft" -gt 1000 ] || fail "the stand-in has no world traffic ($aircraft aircraft)"
step "the embedded stand-in on port $port flies $aircraft aircraft"

as_user sh -c "exec $exec_line --headless --output /tmp/headless.png" >"$out/headless.log" 2>&1 ||
  fail "the headless run failed (see $out/headless.log)"
cp "$rootfs/tmp/headless.png" "$out/"
step "done: screenshot $screenshot, headless picture $out/headless.png"
