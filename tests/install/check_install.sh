#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and checks what lands
# there: the programs, the desktop entry and its keys, the icon, the MIME
# type of program files, the AppStream data, the manual pages, the licence
# and the changelog, the help page (when the source holds one) and the
# simulator's page.
#   check_install.sh CMAKE BUILD_DIR HELP_PAGE(yes|no)
set -euo pipefail
cmake=$1 build=$2 help_page=$3
prefix=$(mktemp -d /tmp/ostrelk-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for f in bin/ostrelk bin/ostrelk-cli bin/korvex-sim; do
  [ -x "$prefix/$f" ] || fail "$f is not an installed program"
done
desktop=$prefix/share/applications/ostrelk.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/ostrelk.svg
metainfo=$prefix/share/metainfo/org.ostrelk.ostrelk.metainfo.xml
mime=$prefix/share/mime/packages/ostrelk.xml
for f in "$desktop" "$icon" "$metainfo" "$mime" "$prefix/share/doc/ostrelk/korvex-sim.md" \
         "$prefix/share/doc/ostrelk/copyright" "$prefix/share/doc/ostrelk/changelog.Debian.gz" \
         "$prefix/share/man/man1/ostrelk.1.gz" "$prefix/share/man/man1/ostrelk-cli.1.gz" \
         "$prefix/share/man/man1/korvex-sim.1.gz"; do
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
expect Exec 'ostrelk %F'
expect MimeType 'text/x-korvex-basic;'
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

# GLib's desktops (GNOME and the rest) load the entry themselves, stricter
# than the validator: TryExec must name a program found on PATH, or the
# entry is dropped from the menu and from "Open with". Debian's own Python
# holds python3-gi, whatever other Python comes first on PATH.
if /usr/bin/python3 -c 'import gi' 2>/dev/null; then
  glib_loads() {
    PATH="$prefix/bin:$PATH" /usr/bin/python3 - "$1" <<'PY'
import sys, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
try:
    loaded = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
except TypeError:  # the constructor gave NULL
    loaded = None
sys.exit(0 if loaded else 1)
PY
  }
  glib_loads "$desktop" || fail "GLib does not load the desktop entry"
  # The check itself sees a broken entry: TryExec with the arguments of Exec.
  broken=$(mktemp --suffix=.desktop)
  sed 's/^TryExec=.*/TryExec=ostrelk %F/' "$desktop" >"$broken"
  if glib_loads "$broken"; then rm -f "$broken"; fail "GLib loads an entry whose TryExec names no program"; fi
  rm -f "$broken"
else
  echo "python3-gi not found: the entry is not loaded as GLib loads it"
fi

# The MIME type the entry declares is the one installed, for *.bas.
grep -q '<mime-type type="text/x-korvex-basic">' "$mime" || fail "the MIME type is not text/x-korvex-basic"
grep -q '<glob pattern="\*\.bas"/>' "$mime" || fail "the MIME type has no *.bas glob"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
else
  echo "appstreamcli not found: the AppStream data is not validated"
fi
# The licence is the one at the top of the source.
grep -q '^License: MIT$' "$prefix/share/doc/ostrelk/copyright" || fail "copyright names no MIT licence"

# The installed program answers, and finds the help page in the installed
# data folder (none lies next to it) under whatever prefix it is installed.
version=$("$prefix/bin/ostrelk" --version)
grep -Eq '^ostrelk [0-9]+(\.[0-9]+)+$' <<<"$version" || fail "the installed program's --version"
grep -q 'MIT' <<<"$version" || fail "--version names no licence: $version"
"$prefix/bin/korvex-sim" --version | grep -Eq '^korvex-sim [0-9]+(\.[0-9]+)+$' \
  || fail "korvex-sim --version"
# The manual pages name the version the programs tell.
number=$(head -1 <<<"$version" | awk '{ print $2 }')
for page in ostrelk korvex-sim ostrelk-cli; do
  header=$(zcat "$prefix/share/man/man1/$page.1.gz" | grep -m1 '^\.TH')
  [[ $header == *"\"Ostrelk $number\""* ]] || fail "$page.1 names another version than $number: $header"
done
# The tool runs without a display and reads the window's settings file:
# next to the window's program under a prefix of the user's like this one.
cli_help=$(env -u DISPLAY "$prefix/bin/ostrelk-cli" --help)
grep -qxF "  $prefix/bin/ostrelk.ini" <<<"$cli_help" \
  || fail "the installed ostrelk-cli does not read the window's settings: $cli_help"
"$prefix/bin/ostrelk-cli" --version | grep -Eq '^ostrelk-cli [0-9]+(\.[0-9]+)+$' || fail "ostrelk-cli --version"
[ -e "$hlp" ] || { mkdir -p "${hlp%/*}"; echo "stand-in" >"$hlp"; }
help=$(env -u DISPLAY XDG_RUNTIME_DIR="$prefix" "$prefix/bin/ostrelk" --help)
grep -Eq "^  help page +$hlp\$" <<<"$help" || fail "the installed help page is not found: $help"
echo "install tree in order"
