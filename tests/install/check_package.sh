#!/usr/bin/env bash
# Makes the Debian package from the built tree and checks its control data
# (dependencies found in the binaries, the platform plugins) and its files,
# then has lintian check it as Debian's archive would: no error and no
# warning but those docs/user-guide.md names with the reason (ALLOWED below).
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$1
# Lintian tags accepted, each named in docs/user-guide.md with its reason.
ALLOWED=(initial-upload-closes-no-bugs)
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian; do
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
for f in ./usr/bin/ostrelk ./usr/bin/ostrelk-cli ./usr/bin/korvex-sim ./usr/share/applications/ostrelk.desktop \
         ./usr/share/icons/hicolor/scalable/apps/ostrelk.svg ./usr/share/doc/ostrelk/korvex-sim.md \
         ./usr/share/doc/ostrelk/copyright ./usr/share/doc/ostrelk/changelog.Debian.gz \
         ./usr/share/man/man1/ostrelk.1.gz ./usr/share/man/man1/ostrelk-cli.1.gz \
         ./usr/share/man/man1/korvex-sim.1.gz \
         ./usr/share/metainfo/org.ostrelk.ostrelk.metainfo.xml ./usr/share/mime/packages/ostrelk.xml; do
  grep -qxF "$f" <<<"$files" || fail "$f not in the package"
done

# The changelog's newest entry is this package's version.
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/ostrelk/changelog.Debian.gz | gzip -dc |
  head -1 | grep -qF "ostrelk ($version) " || fail "the changelog's first entry is not $version"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer != *@localhost* ]] || fail "Maintainer $maintainer"

suppress=()
((${#ALLOWED[@]} == 0)) || suppress=(--suppress-tags "$(IFS=,; echo "${ALLOWED[*]}")")
if ! lintian --fail-on error,warning --display-level '>=warning' "${suppress[@]}" "$deb" \
     >"$out/lintian.log" 2>&1; then
  cat "$out/lintian.log" >&2
  fail "lintian"
fi
grep -v 'root privileges' "$out/lintian.log" || true
echo "$(basename "$deb"): Depends: $depends"
