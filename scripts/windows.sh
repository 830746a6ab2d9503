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
  # installers it would offer on first start.
  export WINEPREFIX=$PWD/$dir/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export QT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu'
  [ -d "$WINEPREFIX/dosdevices" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  # One Wine server for all the tests instead of one started for each.
  /usr/lib/wine/wineserver -p
  local status=0
  (cd "$dir" && QT_QPA_PLATFORM=offscreen xvfb-run -a ctest --output-on-failure -E '^wine_com2$' \
      ${ctest_args[@]+"${ctest_args[@]}"}) || status=1

  # End to end: Wine's COM2 is the simulator's pseudo-terminal.
  local sim_out=$dir/sim.out transcript=$PWD/$dir/sim.transcript link=$PWD/$dir/sim.tty
  rm -f "$transcript"
  build/bin/korvex-sim --link "$link" --transcript "$transcript" >"$sim_out" 2>&1 &
  local sim=$!
  local i
  for i in $(seq 50); do grep -q '^ready' "$sim_out" && break; sleep 0.1; done
  ln -sfn "$link" "$WINEPREFIX/dosdevices/com2"
  (cd "$dir" && OSTRELK_WINE_TRANSCRIPT=$transcript QT_QPA_PLATFORM=offscreen \
      xvfb-run -a ctest --output-on-failure -R '^wine_com2$') || status=1
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  /usr/lib/wine/wineserver -k 2>/dev/null || true

  echo "Windows build and tests: $(( $(date +%s) - started )) s"
  return $status
}
