#!/usr/bin/env bash
# Installs what is missing, builds, starts the controller simulator on a
# pseudo-terminal, maps it to the configured port in the settings file and
# opens the terminal against it. Closing the terminal stops the simulator.
#
#   ./run.sh                 the terminal against the simulator; the settings
#                            file is left as it was found
#   ./run.sh --real          the terminal against the port configured in
#                            build/bin/ostrelk.ini (no simulator)
#   extra arguments after -- go to the simulator, e.g. ./run.sh -- --baud 19200
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ostrelk_install_deps
ostrelk_build ostrelk korvex-sim

BIN=$PWD/build/bin
INI=$BIN/ostrelk.ini
real=0
sim_args=()
while (($#)); do
  case "$1" in
    --real) real=1 ;;
    --) shift; sim_args=("$@"); break ;;
    *) echo "usage: $0 [--real] [-- simulator options]" >&2; exit 2 ;;
  esac
  shift
done

run_terminal() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display here: the terminal runs on a virtual X server (xvfb-run); Ctrl+C ends it."
    xvfb-run -a "$BIN/ostrelk"
  else
    "$BIN/ostrelk"
  fi
}

if ((real)); then
  run_terminal
  exit
fi

work=$(mktemp -d /tmp/ostrelk-run.XXXXXX)
link=$work/ttySIM
sim=
# The settings file is the user's: the simulator's mapping below lasts only
# for this run. Its bytes are put back on every way out (the terminal closed
# or failed, Ctrl+C, a hang-up), and a file that was not there is removed.
if [ -e "$INI" ]; then cp -p "$INI" "$work/ini.before"; fi
restore_ini() {
  if [ -e "$work/ini.before" ]; then cp -p "$work/ini.before" "$INI"; else rm -f "$INI"; fi
}
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  restore_ini
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mkfifo "$work/ready"
"$BIN/korvex-sim" --link "$link" "${sim_args[@]}" >"$work/ready" &
sim=$!
exec 3<"$work/ready"
if ! read -r -t 10 -u 3 line || [[ $line != ready* ]]; then
  echo "The controller simulator did not start." >&2
  exit 1
fi
echo "Controller simulator: ${line#ready } (link $link)"

# The terminal's port number (Nom in [Comm], 2 when absent) is mapped to the
# simulator in [Ports] for this run; the terminal never writes that section.
nom=$(awk -F= 'BEGIN{s=""} /^[ \t]*\[/{s=tolower($0); gsub(/[][ \t\r]/,"",s); next}
  s=="comm" { k=tolower($1); gsub(/[ \t]/,"",k); if (k=="nom") { v=$2; gsub(/[ \t\r]/,"",v); print v; exit } }' \
  "$INI" 2>/dev/null || true)
# Read as the terminal reads it: decimal, or hex after "0x" or "$"; a number
# outside 1..255 gives the default.
case $nom in
  0[xX]*) [[ ${nom:2} =~ ^[0-9a-fA-F]{1,7}$ ]] && nom=$((16#${nom:2})) || nom= ;;
  \$*) [[ ${nom:1} =~ ^[0-9a-fA-F]{1,7}$ ]] && nom=$((16#${nom:1})) || nom= ;;
  *) [[ $nom =~ ^[0-9]{1,9}$ ]] && nom=$((10#$nom)) || nom= ;;
esac
[[ -n $nom ]] && ((nom >= 1 && nom <= 255)) || nom=2
touch "$INI"
awk -v key="com$nom" -v line="COM$nom=$link" '
  BEGIN { s=""; done=0 }
  /^[ \t]*\[/ {
    if (s=="ports" && !done) { print line "\r"; done=1 }
    s=tolower($0); gsub(/[][ \t\r]/,"",s); print; next }
  s=="ports" { k=tolower($0); sub(/=.*/,"",k); gsub(/[ \t]/,"",k); if (k==key) next }
  { print }
  END { if (s=="ports" && !done) { print line "\r"; done=1 }
        if (!done) { print "[Ports]\r"; print line "\r" } }' "$INI" >"$work/ini" && cat "$work/ini" >"$INI"
echo "COM$nom -> $link in $INI (for this run only)"

run_terminal
