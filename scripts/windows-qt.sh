#!/usr/bin/env bash
# Builds Qt 6.4.2 for Windows x64 from Debian's own source package (qt6-base)
# with the MinGW-w64 cross compiler, and installs it into
# ~/.cache/ostrelk/qt-mingw-6.4.2 for ./test.sh --windows. Debian's Linux Qt
# of the same version provides moc, rcc, uic and the other host tools.
#
# Only what the program and its tests use is built: Core, Gui, Widgets,
# Network, Test, the windows and offscreen platform plugins; release, no
# examples, no tests. A run that stopped halfway picks up where it was.
#
# No Qt SerialPort: the program reaches Windows ports through the Win32 API
# itself (src/serial/serialdevice_win.cpp). Debian's mirror lists the
# qt6-serialport source package but serves none of its files.
#
#   OSTRELK_QT_JOBS   parallel compile jobs (default 2)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/deps.sh"

version=6.4.2
cache=${OSTRELK_CACHE:-$HOME/.cache/ostrelk}
prefix=$cache/qt-mingw-$version
work=$cache/qt-mingw-$version-build
jobs=${OSTRELK_QT_JOBS:-2}
toolchain=$here/cmake/mingw-w64-x86_64.cmake
started=$(date +%s)

# g++-mingw-w64-x86-64-posix: the cross compiler; qt6-base-dev-tools: the
# host tools; perl: Qt's header generator; ninja-build: the build;
# dpkg-dev: apt-get source unpacks with dpkg-source.
ostrelk_install_deps g++-mingw-w64-x86-64-posix qt6-base-dev-tools perl ninja-build dpkg-dev

# apt-get source needs a deb-src line; add one for the mirror the system's
# own deb lines use, once.
ensure_deb_src() {
  if apt-cache showsrc qt6-base 2>/dev/null | grep -q "^Version: $version"; then return; fi
  local uri
  uri=$(grep -hE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -m1 -v security | awk '{print $2}' || true)
  [ -n "$uri" ] || uri=$(grep -hE '^deb\s+(\[[^]]*\]\s+)?\S+\s+bookworm\s' /etc/apt/sources.list 2>/dev/null \
                         | head -1 | sed -E 's/^deb\s+(\[[^]]*\]\s+)?(\S+).*/\2/' || true)
  [ -n "$uri" ] || { echo "no Debian mirror found in /etc/apt/sources*" >&2; exit 1; }
  echo "Adding deb-src for $uri"
  cat > /etc/apt/sources.list.d/ostrelk-deb-src.sources <<EOF
Types: deb-src
URIs: $uri
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get update -qq
}

# Unpacks a source package (with Debian's patches applied) into $work/<dir>.
fetch() {
  local package=$1 dir=$2
  [ -d "$work/$dir" ] && return
  mkdir -p "$work/src"
  local exact
  exact=$(apt-cache showsrc "$package" | awk -v v="$version" '$1 == "Version:" && index($2, v) == 1 {print $2; exit}')
  [ -n "$exact" ] || { echo "no source package $package $version in the archive" >&2; exit 1; }
  (cd "$work/src" && apt-get source -qq "$package=$exact") \
    || { echo "apt-get source $package=$exact failed: the mirror does not serve its files" >&2; exit 1; }
  mv "$work/src/$(cd "$work/src" && ls -d "$package"-*/ | head -1)" "$work/$dir"
}

# Configures, builds at low priority and installs one module.
build() {
  local dir=$1; shift
  [ -f "$prefix/.$dir-installed" ] && { echo "$dir: already installed"; return; }
  local t0; t0=$(date +%s)
  cmake -S "$work/$dir" -B "$work/$dir-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "$@"
  nice -n 19 cmake --build "$work/$dir-build" --parallel "$jobs"
  cmake --install "$work/$dir-build" >/dev/null
  touch "$prefix/.$dir-installed"
  echo "$dir: built in $(( ($(date +%s) - t0) / 60 )) min"
}

ensure_deb_src
fetch qt6-base qtbase
# Switched off: the modules and plugins the program does not use (SQL, XML,
# printing, D-Bus, OpenGL, Vulkan, Concurrent, TLS, JPEG/GIF/ICO, the
# Direct2D platform plugin, Markdown and ODF for text documents), and the
# Android tool Debian's packaging enables for cross builds. Tablet events
# too: the Windows platform reads tablets through Wacom's Wintab header,
# which Debian's source leaves out for its licence. Dynamic OpenGL goes
# with OpenGL (Qt 6.4 leaves it on, and its Windows platform then fails to
# compile), and the DirectWrite 3 font database with Direct2D (the platform
# plugin would link to it though Qt Gui leaves it out). Third-party libraries
# are Qt's bundled copies: the MinGW sysroot has none of them.
build qtbase \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_concurrent=OFF -DFEATURE_ssl=OFF \
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_androiddeployqt=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_directwrite3=OFF \
  -DFEATURE_schannel=OFF -DFEATURE_direct2d=OFF -DFEATURE_textodfwriter=OFF \
  -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_zstd=OFF

echo "Qt $version for Windows in $prefix: $(( ($(date +%s) - started) / 60 )) min"
