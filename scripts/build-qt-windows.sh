#!/usr/bin/env bash
# Builds what the program ships and tests of Qt's base module for 64-bit
# Windows with MinGW-w64: the Core, Gui, Widgets and Test libraries, the
# Windows platform plugin and the windowsvista style, by target, from Debian's
# own source of the host Qt, whose moc, rcc and uic serve as the host tools.
# Debian ships no Qt for MinGW, hence this.
#
# The result goes into a cache folder outside the checkout, named by the Qt
# version and a hash of this script's commands and the toolchain's settings
# (so a change of what is built is a new folder), and is reused when present:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/tavrolin/qt-<version>-mingw-<hash>
# The last line printed is that folder. About half an hour on two cores the
# first time; TAVROLIN_QT_JOBS sets the number of compile jobs (default: nproc).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bash "$here/setup.sh" build windows >&2

triple=x86_64-w64-mingw32
# The host Qt decides the version: its tools must match the target libraries.
debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_version=${debian_version%%+*}
qt_version=${qt_version%%-*}

# Only what the program and its tests use; everything else is switched off,
# as every file left out is one fewer of some 800 to compile on two cores.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  # "no" rather than FEATURE_opengl=OFF alone: that leaves Windows' dynamic GL
  # on, and the platform plugin then compiles a probe against the missing
  # QOpenGLStaticContext.
  -DINPUT_opengl=no
  -DFEATURE_opengl=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_network=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_direct2d=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF
  -DFEATURE_freetype=OFF
  -DFEATURE_fontconfig=OFF
  # Debian's source has the Windows plugin's tablet header removed.
  -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_doubleconversion=OFF
  # The .ico reader: the window's icon comes from PNG resources.
  -DFEATURE_ico=OFF
)
# Widgets, dialogs and document formats the window never shows or writes. The
# message box, menus, combo box, plain text edit, labels and buttons stay, and
# so does the input dialog, whose header the windowsvista style includes
# unconditionally.
unused_features=(
  graphicsview calendarwidget datetimeedit mdiarea dockwidget toolbox
  lcdnumber dial fontcombobox columnview undoview wizard colordialog fontdialog
  progressdialog errormessage keysequenceedit splashscreen
  tablewidget treewidget datawidgetmapper commandlinkbutton filedialog
  fscompleter systemtrayicon style_fusion textodfwriter textmarkdownreader
  textmarkdownwriter pdf movie mimetype_database islamiccivilcalendar
  jalalicalendar hijricalendar sharedmemory systemsemaphore
)
for feature in "${unused_features[@]}"; do
  options+=("-DFEATURE_$feature=OFF")
done
# What is built, by target: nothing in Qt's "all" beyond these is needed.
targets=(Core Gui Widgets Test EntryPointImplementation
  QWindowsIntegrationPlugin QWindowsVistaStylePlugin)

# The project's own cross toolchain, with the MinGW runtime as DLLs.
toolchain=$(cd "$here/../cmake" && pwd)/mingw-w64-x86_64.cmake
toolchain_options=(-DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DTAVROLIN_MINGW_SHARED_RUNTIME=ON)

# The commands of this script and the toolchain's settings, not their
# comments, shape the build.
hash=$( (printf '%s\n' "$debian_version"
  grep -hvE '^[[:space:]]*(#|$)' "${BASH_SOURCE[0]}" "$toolchain") \
  | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tavrolin
prefix=$cache/qt-$qt_version-mingw-$hash
stamp=$prefix/tavrolin-build-options.txt

# The MinGW runtime Qt's DLLs need, beside them as in Qt's own MinGW kits, so
# that one folder on Wine's PATH runs the tests.
add_runtime_dlls() {
  local dll path
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    path=$("$triple-g++-posix" -print-file-name="$dll")
    [ -f "$path" ] || { echo "$triple-g++-posix has no $dll" >&2; exit 1; }
    cmp -s "$path" "$prefix/bin/$dll" || cp "$path" "$prefix/bin/$dll"
  done
}

if [ -f "$stamp" ]; then
  add_runtime_dlls
  echo "Qt $qt_version for MinGW already built" >&2
  echo "$prefix"
  exit 0
fi

# A build cut short (a CI run out of time, a session stopped) goes on where
# it stopped next time: the work folder of the same key keeps the patched
# source and the object files until the install is complete.
work=$cache/qt-$qt_version-mingw-$hash.work
rm -rf "$prefix"
start=$SECONDS
if [ ! -f "$work/source-ready" ]; then
  rm -rf "$work"
  mkdir -p "$work"

  # apt-get source needs a deb-src entry. It is derived from the system's own
  # sources into a private apt configuration, so the machine's stay untouched.
  apt_dir=$work/apt
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" \
    "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list \
      >>"$apt_dir/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$apt_dir/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
  done
  apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=$(id -un)"
  )
  echo "Fetching Debian's source of qt6-base $debian_version" >&2
  apt-get "${apt_options[@]}" -q update >&2
  (cd "$work" && apt-get "${apt_options[@]}" -q source "qt6-base=$debian_version" >&2)
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
  [ -n "$src" ] || { echo "no qt6-base source unpacked in $work" >&2; exit 1; }

  # With Direct2D off, Qt 6.4 leaves its DirectWrite font database out of Qt Gui
  # while the Windows plugin still refers to it. The plugin then keeps to its
  # GDI font database, its default anyway.
  plugin_source=$src/src/plugins/platforms/windows/qwindowsintegration.cpp
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$plugin_source"
  [ "$(grep -c 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$plugin_source")" -eq 2 ] \
    || { echo "the DirectWrite guard in $plugin_source has changed" >&2; exit 1; }

  # The minimal platform plugin and the framebuffer helpers it needs are never
  # loaded on Windows; left out of the build so that an install of what was
  # built is complete.
  patch_out() {
    local file=$src/$1 line=$2
    grep -qxF "$line" "$file" || { echo "$file has no line: $line" >&2; exit 1; }
    sed -i "\\|^$line\$|d" "$file"
  }
  patch_out src/plugins/platforms/CMakeLists.txt '    add_subdirectory(minimal)'
  patch_out src/platformsupport/CMakeLists.txt 'add_subdirectory(devicediscovery)'
  patch_out src/platformsupport/CMakeLists.txt 'add_subdirectory(fbconvenience)'
  touch "$work/source-ready"
else
  echo "Going on with the Qt build in $work" >&2
fi
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)

echo "Configuring Qt $qt_version for $triple" >&2
cmake -G Ninja -S "$src" -B "$work/build" \
  "${toolchain_options[@]}" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${options[@]}" >"$work/configure.log" 2>&1 \
  || { tail -n 60 "$work/configure.log" >&2; exit 1; }
# The install takes whatever "all" holds, so "all" must hold nothing that the
# targets do not build: a Qt whose build grew a part fails here, not at install.
compiles() { ninja -C "$work/build" -t commands "$@" | grep -cE ' -c '; }
all_count=$(compiles all)
target_count=$(compiles "${targets[@]}")
if [ "$all_count" -ne "$target_count" ]; then
  echo "Qt's all compiles $all_count files, the targets $target_count" >&2
  exit 1
fi
echo "Building Qt: $target_count files (log: $work/build.log)" >&2
nice -n 10 cmake --build "$work/build" -j "${TAVROLIN_QT_JOBS:-$(nproc)}" \
  --target "${targets[@]}" >"$work/build.log" 2>&1 \
  || { tail -n 60 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 \
  || { tail -n 60 "$work/install.log" >&2; exit 1; }

add_runtime_dlls
# Written last: its presence means the folder is complete.
printf '%s\n' "qt6-base $debian_version" "${options[@]}" "${targets[@]}" >"$stamp"
rm -rf "$work"
echo "Qt $qt_version for MinGW built in $((SECONDS - start)) s" >&2
echo "$prefix"
