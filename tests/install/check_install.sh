#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and checks what lands
# there: the programs, the desktop entry and its keys, the icon, the help
# page (when the source holds one) and the simulator's page.
#   check_install.sh CMAKE BUILD_DIR HELP_PAGE(yes|no)
set -euo pipefail
cmake=$1 build=$2 help_page=$3
prefix=$(mktemp -d /tmp/ostrelk-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for f in bin/ostrelk bin/korvex-sim; do
  [ -x "$prefix/$f" ] || fail "$f is not an installed program"
done
desktop=$prefix/share/applications/ostrelk.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/ostrelk.svg
for f in "$desktop" "$icon" "$prefix/share/doc/ostrelk/korvex-sim.md"; do
  [ -s "$f" ] || fail "${f#$prefix/} missing"
done
grep -q '<svg[^>]*viewBox=' "$icon" || fail "the icon is not a scalable SVG"
hlp=$prefix/share/ostrelk/ostrelk.hlp
if [ "$help_page" = yes ]; then
  [ -s "$hlp" ] || fail "share/ostrelk/ostrelk.hlp missing"
fi

# The entry's keys, read from its [Desktop Entry] group.
key() {
  awk -v k="$1" -F= '/^\[/ { g = ($0 == "[Desktop Entry]") ; next }
    g && $1 == k { sub(/^[^=]*=/, ""); print; exit }' "$desktop"
}
expect() { [ "$(key "$1")" = "$2" ] || fail "$1 is '$(key "$1")', not '$2'"; }
expect Type Application
expect Name Ostrelk
expect 'Name[ru]' 'Терминал Korvex Basic'
expect Exec ostrelk
expect Icon ostrelk
expect Terminal false
categories=";$(key Categories);"
for c in Development Electronics; do
  [[ $categories == *";$c;"* ]] || fail "Categories lacks $c"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate not found: the entry's format is not validated"
fi

# The installed program answers, and finds the help page in the installed
# data folder (none lies next to it) under whatever prefix it is installed.
"$prefix/bin/ostrelk" --version | grep -Eq '^ostrelk [0-9]+(\.[0-9]+)+$' \
  || fail "the installed program's --version"
[ -e "$hlp" ] || { mkdir -p "${hlp%/*}"; echo "stand-in" >"$hlp"; }
help=$(env -u DISPLAY XDG_RUNTIME_DIR="$prefix" "$prefix/bin/ostrelk" --help)
grep -Eq "^  help page +$hlp\$" <<<"$help" || fail "the installed help page is not found: $help"
echo "install tree in order"
