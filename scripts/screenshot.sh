#!/usr/bin/env bash
# Makes the README's picture of the window: the terminal against the
# controller simulator on a virtual X server, after a short session (a
# command and its answer, a program typed in, listed and run). Run it again
# when the window changes.
#
#   scripts/screenshot.sh [OUTPUT.png]      default docs/screenshot.png
set -euo pipefail
# The session itself runs on a virtual X server of its own.
if [ "${1:-}" != --on-display ]; then
  self=$(realpath "$0")
  out=$(realpath -m "${1:-$(dirname "$self")/../docs/screenshot.png}")
  cd "$(dirname "$self")/.."
  . scripts/deps.sh
  # xdotool types into the window, ImageMagick takes and shrinks the picture.
  ostrelk_install_deps xdotool imagemagick
  ostrelk_build ostrelk korvex-sim
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    bash "$self" --on-display "$PWD/$OSTRELK_BUILD_DIR/bin" "$out"
fi
bin=$2 out=$3

work=$(mktemp -d /tmp/ostrelk-shot.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits (at most $1 tenths of a second) until the command in "$@" succeeds.
wait_until() {
  local tenths=$1; shift
  until "$@"; do
    ((tenths-- > 0)) || { echo "timed out: $*" >&2; exit 1; }
    sleep 0.1
  done
}

# The simulator, and a copy of the program whose settings map its port to it.
transcript=$work/transcript
mkfifo "$work/ready"
"$bin/korvex-sim" --link "$work/ttySIM" --transcript "$transcript" >"$work/ready" &
pids+=($!)
exec 4<"$work/ready"
read -r -t 10 -u 4 line && [[ $line == ready* ]] || { echo "the simulator did not start" >&2; exit 1; }
mkdir "$work/bin"
cp "$bin/ostrelk" "$work/bin/"
printf '[Ports]\r\nCOM2=%s\r\n' "$work/ttySIM" >"$work/bin/ostrelk.ini"
XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb "$work/bin/ostrelk" &
pids+=($!)
wid=$(timeout 20 xdotool search --sync --name '^Терминал  Korvex Basic$' | head -n1)
# No window manager here to activate the window: it is given the keyboard,
# and the first activation opens the port.
xdotool windowfocus --sync "$wid"
# The prompts the simulator has written so far, and whether there are more
# than $1 now.
prompts() { grep -c ' out .*3e$' "$transcript" 2>/dev/null || true; }
more_prompts() { [ "$(prompts)" -gt "$1" ]; }

# Types a line and waits until the controller has answered it with a prompt.
enter() {
  local before
  before=$(prompts)
  xdotool type --delay 20 -- "$1"
  xdotool key Return
  wait_until 100 more_prompts "$before"
}
enter 'print 6*7'
enter '10 for i=1 to 3'
enter '20 print i*i'
enter '30 next i'
enter 'list'
enter 'run'
# The last line is shown once the line has been quiet for the protection time.
sleep 1
import -window "$wid" "$work/shot.png"
# Few colours keep the picture small in the repository.
convert "$work/shot.png" -strip +dither -colors 64 "PNG8:$out"
echo "$out: $(identify -format '%wx%h' "$out"), $(stat -c %s "$out") bytes"
