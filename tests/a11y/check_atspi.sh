#!/usr/bin/env bash
# The terminal read through AT-SPI, Orca's way in: the built program on a
# virtual X server with its own D-Bus session and accessibility bus, the
# simulator on COM2, and a reader that types a command and finds the
# answer in the screen's accessible text. Exits 77 when a tool is missing.
#
#   check_atspi.sh BIN_DIR
set -euo pipefail
inside=no
if [ "${1:-}" = --inside ]; then inside=yes; shift; fi
bin=${1:?BIN_DIR}
here=$(cd "$(dirname "$0")" && pwd)
for tool in dbus-run-session xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool not found"; exit 77; }
done
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "at-spi2-core not found"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi not found"; exit 77; }

if [ $inside = no ]; then
  work=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
  mkdir -m 700 "$work/run"
  cp "$bin/ostrelk" "$work/"
  mkfifo "$work/ready"
  "$bin/korvex-sim" --link "$work/tty" --transcript "$work/sim.txt" >"$work/ready" 2>"$work/sim.err" &
  read -r -t 10 _ <"$work/ready" || { echo "the simulator did not start"; cat "$work/sim.err"; exit 1; }
  printf '[Ports]\r\nCOM2=%s\r\n' "$work/tty" >"$work/ostrelk.ini"
  export XDG_RUNTIME_DIR=$work/run OSTRELK_WORK=$work
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$bin"
  exit
fi

# Inside: a session bus, an X server.
work=$OSTRELK_WORK
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null' EXIT
"$launcher" --launch-immediately &
# Qt's bridge registers with the accessibility bus without waiting for a
# screen reader to ask for it.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$work/ostrelk" >"$work/ostrelk.log" 2>&1 &
status=0
timeout 120 /usr/bin/python3 "$here/read_screen.py" || status=$?
if [ $status -ne 0 ]; then
  echo "--- program output"; cat "$work/ostrelk.log"
  echo "--- the simulator received"; grep ' in ' "$work/sim.txt" | tail -20 || true
fi
exit $status
