#!/usr/bin/env bash
# Starts the game on the X display $DISPLAY (1024 x 768, a window manager running) pinned to one
# core with framelog.c preloaded, starts a new game by real clicks, stays SECONDS in the square with
# the pointer still, then quits and prints analyse.py's figures for the stay.
# Usage: play.sh OUT [SECONDS] [BIN]; CORE=5 picks the game's core.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=$(mkdir -p "$1" && cd "$1" && pwd)
SECONDS_IN=${2:-30}
BIN=$(realpath "${3:-$HERE/../../build/dev/bin/Wispvale}")
TOOLS=${TMPDIR:-/tmp}/frametimes-tools
mkdir -p "$TOOLS"
gcc -O2 -shared -fPIC -o "$TOOLS/framelog.so" "$HERE/framelog.c" $(pkg-config --cflags sdl2) -ldl -lpthread || exit 1
now() { python3 -c 'import time; print(time.monotonic_ns())'; }
cd "$(dirname "$BIN")"
H=$(mktemp -d)
export HOME=$H XDG_DATA_HOME=$H/data XDG_CONFIG_HOME=$H/config XDG_CACHE_HOME=$H/cache XDG_RUNTIME_DIR=$H/run
mkdir -p "$H/run" && chmod 700 "$H/run"
FRAMELOG=$OUT/framelog.txt LD_PRELOAD=$TOOLS/framelog.so ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} \
    taskset -c "${CORE:-5}" "$BIN" > "$OUT/game.log" 2>&1 &
GAME=$!
timeout 60 xdotool search --sync --name Wispvale > /dev/null
sleep 5
# A fresh home: the first start asks for a player.
xdotool type --delay 50 Ada; sleep 0.3; xdotool key Return; sleep 3
xdotool mousemove 512 266 click 1; sleep 7
FROM=$(now); sleep "$SECONDS_IN"; TO=$(now)
kill -TERM $GAME; wait $GAME
rm -rf "$H"
python3 "$HERE/analyse.py" "$OUT/framelog.txt" "$FROM" "$TO" | tee "$OUT/figures.txt"
