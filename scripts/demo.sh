#!/usr/bin/env bash
# A demo desktop for machines without a display: Xvfb, openbox, a few real X
# applications on two desktops, Quorvex on top, one switching gesture, and
# screenshots of the open switcher and of the result.
# Usage: demo.sh QUORVEX_BINARY [--once]
set -euo pipefail

binary="$1"
once="${2:-}"
out="${QUORVEX_DEMO_DIR:-$(mktemp -d /tmp/quorvex-demo-XXXXXX)}"
mkdir -p "$out"
home="$out/home"
mkdir -p "$home/.cache" "$home/.config"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM


fifo="$out/displayfd"
rm -f "$fifo"; mkfifo "$fifo"
Xvfb -displayfd 5 -screen 0 1600x900x24 -nolisten tcp 5>"$fifo" >"$out/xvfb.log" 2>&1 &
pids+=($!)
read -r number <"$fifo"
rm -f "$fifo"
export DISPLAY=":$number"
export HOME="$home" XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config"
echo "Demo desktop on $DISPLAY"

openbox --sm-disable >"$out/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

start_client() { "$@" >/dev/null 2>&1 & pids+=($!); }
start_client xterm -geometry 90x28+60+60 -title "Notes — project plan" -bg '#1d2b3a' -fg '#e8f0ff' \
    -e sh -c 'printf "Quorvex demo\n\nHold Super and press Tab.\n"; exec sleep 100000'
start_client xclock -geometry 300x300+900+80 -update 1
start_client xlogo -geometry 400x300+700+450
start_client xterm -geometry 80x24+200+380 -title "Build log" -bg '#2a1d1d' -fg '#ffe8e8' \
    -e sh -c 'seq 1 40 | sed "s/^/step /"; exec sleep 100000'
sleep 1.5
# One window on the second desktop, so the strip shows windows from both.
start_client xeyes -geometry 300x200+400+200
sleep 1
xdotool search --class xeyes set_desktop_for_window %@ 1 2>/dev/null || true
xdotool search --name "Build log" windowactivate --sync 2>/dev/null || true

"$binary" >"$out/quorvex.log" 2>&1 &
quorvex_pid=$!
pids+=($quorvex_pid)
for _ in $(seq 100); do
    grep -q "Event tap active" "$out/quorvex.log" 2>/dev/null && break
    sleep 0.1
done
cat "$out/quorvex.log"

xdotool keydown super
sleep 0.3
xdotool key Tab
sleep 0.8
import -window root "$out/switcher-open.png"
xdotool key Tab
sleep 0.5
import -window root "$out/switcher-second-tab.png"
xdotool keyup super
sleep 0.8
import -window root "$out/after-switch.png"

echo
echo "Screenshots are in $out:"
echo "  switcher-open.png        the switcher over real windows, second window highlighted"
echo "  switcher-second-tab.png  the highlight moved by one more Tab"
echo "  after-switch.png         the chosen window raised and focused"
echo "Quorvex's output: $out/quorvex.log"

if [ "$once" = "--once" ]; then
    exit 0
fi
echo "The demo keeps running on $DISPLAY; press Ctrl+C to end it."
wait "$quorvex_pid"
