#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
#
#   ./test.sh                 the normal build, in build/
#   ./test.sh --sanitize      the same tests built with AddressSanitizer and
#                             UndefinedBehaviorSanitizer, in build-asan/;
#                             any sanitizer report fails the test it is in
#   ./test.sh --fuzz SECONDS  builds the parsers' libFuzzer programs with clang
#                             (and the sanitizers) in build-fuzz/ and runs each
#                             for SECONDS; what crashes lands in build-fuzz/crashes
#   ./test.sh --windows       builds ostrelk.exe and its tests for Windows with
#                             MinGW-w64 in build-windows/ (the first run builds
#                             Qt for it, see scripts/windows-qt.sh), makes the
#                             zip, runs the tests under Wine and one against
#                             korvex-sim on COM2; not part of CI
#   other arguments go to ctest, e.g. ./test.sh -R upload
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ctest_args=()
fuzz_seconds=""
windows=0
while (($#)); do
  case "$1" in
    --sanitize)
      OSTRELK_BUILD_DIR=build-asan
      OSTRELK_CMAKE_ARGS+=(-DOSTRELK_SANITIZE=ON) ;;
    --windows) windows=1 ;;
    --fuzz)
      fuzz_seconds=${2:?"--fuzz takes a number of seconds"}
      shift ;;
    *) ctest_args+=("$1") ;;
  esac
  shift
done

if [ -n "$fuzz_seconds" ]; then
  # clang for libFuzzer; libclang-rt-14-dev holds the fuzzer's runtime.
  ostrelk_install_deps clang libclang-rt-14-dev
  export CC=clang CXX=clang++
  OSTRELK_BUILD_DIR=build-fuzz
  OSTRELK_CMAKE_ARGS+=(-DOSTRELK_SANITIZE=ON -DOSTRELK_FUZZ=ON)
  targets=(fuzz_ini fuzz_rawbytes fuzz_programtext fuzz_receivepath fuzz_richtext fuzz_quickfile fuzz_telnetcomport fuzz_handover)
  ostrelk_build "${targets[@]}"
  mkdir -p build-fuzz/crashes
  export ASAN_OPTIONS=detect_leaks=0
  status=0
  for t in "${targets[@]}"; do
    name=${t#fuzz_}
    # New inputs go to a working copy; the seeds in the repository change
    # only when someone adds what the fuzzer found.
    work=build-fuzz/corpus/$name
    mkdir -p "$work"
    cp -n tests/fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true
    echo "== $t for $fuzz_seconds s"
    QT_QPA_PLATFORM=offscreen build-fuzz/bin/"$t" -max_total_time="$fuzz_seconds" -timeout=10 \
      -artifact_prefix=build-fuzz/crashes/"$name"- "$work" 2>&1 | tail -3 || status=1
  done
  exit $status
fi

ostrelk_install_deps
if ((windows)); then
  . scripts/windows.sh
  ostrelk_windows
  exit
fi
ostrelk_build
cd "$OSTRELK_BUILD_DIR"
# Leak checking is off: Qt's and fontconfig's caches that live until exit
# would drown every report. Any other report ends the test with an error.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
QT_QPA_PLATFORM=offscreen ctest --output-on-failure ${ctest_args[@]+"${ctest_args[@]}"}
