#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
#
#   ./test.sh                 the normal build, in build/
#   ./test.sh --sanitize      the same tests built with AddressSanitizer and
#                             UndefinedBehaviorSanitizer, in build-asan/;
#                             any sanitizer report fails the test it is in
#   other arguments go to ctest, e.g. ./test.sh -R upload
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ctest_args=()
for a in "$@"; do
  case "$a" in
    --sanitize)
      OSTRELK_BUILD_DIR=build-asan
      OSTRELK_CMAKE_ARGS+=(-DOSTRELK_SANITIZE=ON) ;;
    *) ctest_args+=("$a") ;;
  esac
done
ostrelk_install_deps
ostrelk_build
cd "$OSTRELK_BUILD_DIR"
# Leak checking is off: Qt's and fontconfig's caches that live until exit
# would drown every report. Any other report ends the test with an error.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
QT_QPA_PLATFORM=offscreen ctest --output-on-failure ${ctest_args[@]+"${ctest_args[@]}"}
