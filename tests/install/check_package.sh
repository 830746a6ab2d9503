#!/usr/bin/env bash
# Makes the Debian package from the built tree and checks its control data
# (dependencies found in the binaries, the platform plugins) and its files.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || { echo "$tool not found: no package is made"; exit 77; }
done
out=$(mktemp -d /tmp/ostrelk-package.XXXXXX)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log" >&2; fail cpack; }
debs=("$out"/ostrelk_*.deb)
[ -f "${debs[0]}" ] && [ ${#debs[@]} -eq 1 ] || fail "no single ostrelk_*.deb: $(ls "$out")"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = ostrelk ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6serialport6 libxcb1 qt6-qpa-plugins; do
  [[ ", $depends," == *", $d "* || ", $depends," == *", $d,"* ]] || fail "Depends lacks $d: $depends"
done
files=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in ./usr/bin/ostrelk ./usr/bin/korvex-sim ./usr/share/applications/ostrelk.desktop \
         ./usr/share/icons/hicolor/scalable/apps/ostrelk.svg ./usr/share/doc/ostrelk/korvex-sim.md; do
  grep -qxF "$f" <<<"$files" || fail "$f not in the package"
done
echo "$(basename "$deb"): Depends: $depends"
