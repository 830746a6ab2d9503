#!/usr/bin/env bash
# The manual pages name the options that --help names, no more and no
# fewer, for both programs; and they render without a complaint.
#   check_manpages.sh BIN_DIR PACKAGING_DIR
set -euo pipefail
bin=$1 pages=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# Options as words that begin with one or two dashes after a space, a
# bracket, a comma or a bar: "-h, --help", "[--baud N]", "-platform NAME".
options() {
  grep -oE '(^|[][ ,|(])--?[a-z][a-z0-9-]*' | sed -E 's/^[^-]*//' | sort -u
}
# The page as text: font changes and escaped dashes undone, comments gone.
page_text() {
  sed -E '/^\.\\"/d; s/\\f[BIRP]//g; s/\\-/-/g; s/\\&//g; s/\\c$//' "$1" |
    sed -E 's/^\.[A-Z]+ //'
}

for program in ostrelk ostrelk-cli korvex-sim; do
  page=$pages/$program.1
  [ -s "$page" ] || fail "$page missing"
  help=$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$bin/$program" --help)
  from_help=$(options <<<"$help")
  from_page=$(page_text "$page" | options)
  [ -n "$from_help" ] || fail "no options found in $program --help"
  if [ "$from_help" != "$from_page" ]; then
    echo "--help:   " $from_help >&2
    echo "man page: " $from_page >&2
    fail "$program.1 and $program --help name different options"
  fi
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
  fi
done
echo "manual pages in step with --help"
