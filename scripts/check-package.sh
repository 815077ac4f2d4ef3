#!/usr/bin/env bash
# Checks the installable package: makes the .deb with CPack, shows its declared dependencies and
# checks that apt can satisfy them, then installs it and runs the program from its desktop
# entry's Exec line under Xvfb, with the source tree, build tree and data cache out of sight,
# and takes a screenshot (out/package-check/screenshot.png). Slow (a few minutes); not part of CI.
#
# Where Debian's debootstrap is installed, the package goes into a fresh Debian 12 root (kept in
# $QZ_DEBIAN_ROOT, default ~/.cache/quorza3d-build/debian12-root) with apt; elsewhere it is
# unpacked into a clean folder. Needs root (mount namespaces, chroot).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QZ_BUILD_DIR:-$root/build}
out=$root/out/package-check
rm -rf "$out"
mkdir -p "$out"

QZ_BUILD_TARGETS="quorza3d quorza3d-man" "$root/scripts/build.sh"
(cd "$build" && cpack -G DEB >"$out/cpack.log")
deb=$(ls -t "$build"/quorza3d_*.deb | head -1)
echo "package: $deb ($(du -h "$deb" | cut -f1))"
dpkg-deb -f "$deb" Depends | tee "$out/depends.txt"
for library in libqt6widgets6 libqt6openglwidgets6 libsqlite3-0 libcurl libpng libprotobuf-lite; do
  grep -q "$library" "$out/depends.txt" || { echo "check-package: $library is not declared" >&2; exit 1; }
done
apt-get install --simulate --no-install-recommends "$deb" >"$out/apt-simulate.log" ||
  { echo "check-package: apt cannot satisfy the dependencies (see $out/apt-simulate.log)" >&2; exit 1; }

# Runs the desktop entry's Exec line in the installed root under Xvfb (through the command named
# by $2) and takes a screenshot, then draws one picture headless.
run_from_desktop_entry() {
  local prefix=$1 wrap=$2
  local exec
  exec=$(sed -n 's/^Exec=//p' "$prefix/usr/share/applications/quorza3d.desktop")
  [ -n "$exec" ] || { echo "check-package: the desktop entry has no Exec line" >&2; exit 1; }
  echo "Exec=$exec"
  $wrap xvfb-run -a -s "-screen 0 1280x800x24" sh -c "
    unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME QZ_DATA_CACHE QZ_RESOURCE_PATH LD_LIBRARY_PATH
    export HOME=$home PATH=$prefix/usr/bin:\$PATH
    mkdir -p \$HOME
    $exec >\$HOME/quorza3d.log 2>&1 &
    sleep ${QZ_CHECK_SECONDS:-45}
    import -window root \$HOME/screenshot.png
    kill \$! && wait \$! || true
    $exec --headless --output \$HOME/headless.png"
}

home=/tmp/qz-check-home
rm -rf "$home"
if command -v debootstrap >/dev/null; then
  chroot_dir=${QZ_DEBIAN_ROOT:-$HOME/.cache/quorza3d-build/debian12-root}
  [ -x "$chroot_dir/usr/bin/apt-get" ] || debootstrap bookworm "$chroot_dir" http://deb.debian.org/debian
  cp "$deb" "$chroot_dir/tmp/quorza3d.deb"
  chroot "$chroot_dir" apt-get install -y /tmp/quorza3d.deb xvfb xauth imagemagick >"$out/chroot-apt.log"
  mount --bind /proc "$chroot_dir/proc"
  trap 'umount "$chroot_dir/proc"' EXIT
  rm -rf "$chroot_dir$home"
  chrooted() { chroot "$chroot_dir" "$@"; }
  run_from_desktop_entry "" chrooted
  cp -r "$chroot_dir$home/." "$out/"
else
  echo "check-package: no debootstrap here; unpacking into a clean folder instead of a fresh Debian root"
  prefix=/tmp/qz-check-root
  rm -rf "$prefix"
  dpkg-deb -x "$deb" "$prefix"
  # Everything of the build machine's the program could lean on is covered with empty folders.
  hide="mount -t tmpfs none $root; mount -t tmpfs none $build 2>/dev/null;"
  hide+=" mount -t tmpfs none ${QZ_DATA_CACHE:-$HOME/.cache/quorza3d-build} 2>/dev/null;"
  hidden() { unshare -m sh -c "$hide"' exec "$@"' sh "$@"; }
  run_from_desktop_entry "$prefix" hidden
  cp -r "$home/." "$out/"
fi
grep -v XDG_RUNTIME "$out/quorza3d.log" || true
[ -s "$out/headless.png" ] || { echo "check-package: the headless run wrote no picture" >&2; exit 1; }
echo "check-package: screenshot $out/screenshot.png, headless picture $out/headless.png"
