# Sourced by run.sh and test.sh: installs the Debian packages the build,
# the program and the tests need, and only when one of them is missing.
OSTRELK_PACKAGES=(
  cmake make g++ pkg-config            # the build
  qt6-base-dev qt6-serialport-dev      # Qt 6 Widgets, Network, SerialPort, Test
  qcoro-qt6-dev                        # coroutines: the exchange waits without nested event loops
  qt6-base-private-dev                 # the accessibility test turns Qt's accessibility bridge on
  ccache                               # compiles shared between build folders and worktrees
  libxcb1-dev                          # single-instance check on X11
  xvfb xauth                           # headless X server for tests and run.sh
  fonts-dejavu-core                    # a monospaced font where Fixedsys is absent
  fonts-noto-mono fonts-noto-core      # a second family the layout tests run the window under
  qt6-translations-l10n                # Qt's own Russian texts: standard dialogs, buttons
  desktop-file-utils                   # the install test validates the desktop entry
  appstream                            # the install test validates the AppStream data
  lintian                              # the package test checks the .deb as Debian would
  man-db                               # the manual pages test renders them
  python3-gi gir1.2-glib-2.0           # the install test loads the desktop entry as GLib does
  dpkg-dev file                        # cpack's shlibdeps for the .deb and its test
  ser2net                              # a network serial server on loopback for the network-port tests
  at-spi2-core python3-pyatspi dbus    # the screen read through AT-SPI, as Orca reads it, in a test
  xdotool                              # that test types a command into the real window
)
ostrelk_install_deps() {
  local missing=()
  for p in "${OSTRELK_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
# The build folder; test.sh --sanitize sets another one.
OSTRELK_BUILD_DIR=${OSTRELK_BUILD_DIR:-build}
OSTRELK_CMAKE_ARGS=(${OSTRELK_CMAKE_ARGS[@]+"${OSTRELK_CMAKE_ARGS[@]}"})
# Builds everything, or only the targets named.
ostrelk_build() {
  cmake -S . -B "$OSTRELK_BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${OSTRELK_CMAKE_ARGS[@]+"${OSTRELK_CMAKE_ARGS[@]}"} >/dev/null
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$OSTRELK_BUILD_DIR" -j"$(nproc)" "${targets[@]}"
}
