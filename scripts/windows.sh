# Sourced by test.sh for --windows: builds ostrelk.exe and its tests for
# Windows x64 against the Qt that scripts/windows-qt.sh makes (the first run
# builds it), packs the zip, runs the tests under Wine with the offscreen
# platform, then the end-to-end test against korvex-sim on COM2.
ostrelk_windows() {
  local qt=${OSTRELK_CACHE:-$HOME/.cache/ostrelk}/qt-mingw-6.4.2
  local dir=build-windows
  # g++-mingw-w64-x86-64-posix: the cross compiler; wine, wine64: run the
  # programs; zip: the package; fonts-dejavu-core: what the offscreen
  # platform draws with under Wine (it reads font files, not the system's).
  ostrelk_install_deps g++-mingw-w64-x86-64-posix wine wine64 zip fonts-dejavu-core
  [ -f "$qt/.qtbase-installed" ] || scripts/windows-qt.sh
  local started; started=$(date +%s)

  # The simulator is a Linux program; the Linux build makes it.
  ostrelk_build korvex-sim
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 >/dev/null
  cmake --build "$dir" -j"$(nproc)"
  cmake --build "$dir" --target windows_zip
  echo "Windows zip: $dir/$(cd "$dir" && ls ostrelk-*-windows-x64.zip)"

  # A Wine prefix of the build's own, quiet, without the Mono and Gecko
  # installers it would offer on first start. It serves the tests only.
  export WINEPREFIX=$PWD/$dir/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local wine=/usr/lib/wine/wine64
  [ -d "$WINEPREFIX/dosdevices" ] || $wine wineboot -i >/dev/null 2>&1
  # Wine hands a program no variable whose name starts with QT_, so the
  # tests' Qt settings live in the prefix's own environment: the offscreen
  # platform with fonts it reads from files, and QtTest's report on stdout
  # (without a console window it would go to OutputDebugString).
  local setting
  for setting in QT_QPA_PLATFORM=offscreen QT_FORCE_STDERR_LOGGING=1 \
      'QT_QPA_FONTDIR=Z:\usr\share\fonts\truetype\dejavu'; do
    $wine reg add 'HKCU\Environment' /v "${setting%%=*}" /d "${setting#*=}" /f \
      </dev/null >/dev/null 2>&1
  done
  # One Wine server for all the tests instead of one started for each; the
  # one wineboot or reg left behind would exit on its own in a moment.
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w
  /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
  # The first program started in a prefix also starts Wine's device services,
  # which stay and keep its output open: under ctest that would hold the
  # first test open until its timeout. Start them here, on nothing.
  $wine wineboot </dev/null >/dev/null 2>&1
  local status=0
  (cd "$dir" && ctest --output-on-failure -E '^wine_com2$' \
      ${ctest_args[@]+"${ctest_args[@]}"}) || status=1

  # End to end: Wine's COM2 is the simulator's pseudo-terminal.
  local sim_out=$dir/sim.out transcript=$PWD/$dir/sim.transcript link=$PWD/$dir/sim.tty
  rm -f "$transcript"
  build/bin/korvex-sim --link "$link" --transcript "$transcript" >"$sim_out" 2>&1 &
  local sim=$!
  local i
  for i in $(seq 50); do grep -q '^ready' "$sim_out" && break; sleep 0.1; done
  ln -sfn "$link" "$WINEPREFIX/dosdevices/com2"
  (cd "$dir" && OSTRELK_WINE_TRANSCRIPT=$transcript ctest --output-on-failure -R '^wine_com2$') || status=1
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  /usr/lib/wine/wineserver -k 2>/dev/null || true

  echo "Windows build and tests: $(( $(date +%s) - started )) s"
  return $status
}
