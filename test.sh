#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ostrelk_install_deps
ostrelk_build
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure "$@"
