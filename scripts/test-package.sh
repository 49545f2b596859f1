#!/usr/bin/env bash
# The check functions below run through record_check.
# shellcheck disable=SC2317
# The package stage: builds the .deb, unpacks it into a temporary root and
# checks what a desktop user gets from it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=lib.sh
source scripts/lib.sh
bash scripts/setup.sh build package

build=build/package
status=0

cmake --preset release -B "$build" -DTAVROLIN_BUILD_TESTS=OFF \
  -DTAVROLIN_BUILD_BENCH=OFF -DTAVROLIN_BUILD_FUZZ=OFF >/dev/null
record_check "release build of the program" \
  cmake --build "$build" -j "$(nproc)" || exit 1

make_deb() { (cd "$build" && cpack -G DEB >/dev/null); }
rm -f "$build"/tavrolin_*.deb
record_check "cpack builds a .deb" make_deb || exit 1
debs=("$build"/tavrolin_*.deb)
deb=${debs[0]}
version=$(project_version "$build")

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

field() { dpkg-deb -f "$deb" "$1"; }

# Width and height of a PNG, read from its IHDR chunk.
png_size() {
  local b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) + (b[1] << 16) + (b[2] << 8) + b[3]))x$(((b[4] << 24) + (b[5] << 16) + (b[6] << 8) + b[7]))"
}

check_metadata() {
  [ "$(field Package)" = tavrolin ] &&
    [ "$(field Version)" = "$version" ] &&
    [ "$(field Section)" = utils ] &&
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] &&
    [[ "$(field Maintainer)" == *"<"*"@"*">" ]] &&
    [ -n "$(field Description)" ]
}

# The Qt 6 runtime the program links, as computed by dpkg-shlibdeps.
check_depends() {
  local depends package
  depends=$(field Depends)
  echo "Depends: $depends"
  for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$package" || {
      echo "missing dependency: $package"
      return 1
    }
  done
}

# Everything under /usr, nothing from the build machine.
check_layout() {
  ! dpkg-deb -c "$deb" | awk '{print $6}' | grep -Ev '^\./usr(/|$)'
}

check_binary() {
  [ -x "$root/usr/bin/tavrolin" ] &&
    ! ldd "$root/usr/bin/tavrolin" | grep -q 'not found'
}

desktop="$root/usr/share/applications/tavrolin.desktop"
check_desktop_entry() {
  [ -f "$desktop" ] &&
    grep -qx 'Exec=tavrolin' "$desktop" &&
    grep -qx 'Icon=tavrolin' "$desktop" &&
    grep -qx 'Type=Application' "$desktop"
}

check_icons() {
  local icons="$root/usr/share/icons/hicolor" size
  grep -q '<svg' "$icons/scalable/apps/tavrolin.svg" || return 1
  for size in 16 32 48 256; do
    [ "$(png_size "$icons/${size}x${size}/apps/tavrolin.png")" = "${size}x${size}" ] || {
      echo "bad ${size}x${size} icon"
      return 1
    }
  done
}

# Runs until its time is up: the window was created and the event loop runs.
# An exit before that is a failure to start.
check_starts() {
  local rc=0
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$root" \
    timeout 3 "$root/usr/bin/tavrolin" || rc=$?
  [ "$rc" -eq 124 ] || {
    echo "exited early with status $rc"
    return 1
  }
}

record_check "package name, version, section, maintainer" check_metadata || status=1
record_check "Depends lists the Qt 6 runtime" check_depends || status=1
record_check "files install under /usr only" check_layout || status=1
record_check "binary in usr/bin with all libraries found" check_binary || status=1
record_check ".desktop file in usr/share/applications" check_desktop_entry || status=1
record_check "desktop-file-validate passes" desktop-file-validate "$desktop" || status=1
record_check "icons in the hicolor theme" check_icons || status=1
record_check "program starts (offscreen)" check_starts || status=1
exit "$status"
