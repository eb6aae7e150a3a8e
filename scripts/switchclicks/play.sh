#!/usr/bin/env bash
# Plays the chapter once by real clicks on the X display $DISPLAY (1024 x 768, a window manager
# running), the game pinned to one core, and records each switch's click and the pictures the
# game hands to its window. Then: analyse.py OUT... gives click to changed picture per switch.
# Usage: play.sh OUT [BIN] (BIN: build/dev/bin/Wispvale); CORE=7 picks the game's core.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=$(mkdir -p "$1" && cd "$1" && pwd)
BIN=$(realpath "${2:-$HERE/../../build/dev/bin/Wispvale}")
TOOLS=${TMPDIR:-/tmp}/switchclicks-tools
mkdir -p "$TOOLS"
[ -x "$TOOLS/xclick" ] || gcc -O2 -o "$TOOLS/xclick" "$HERE/xclick.c" -lX11 -l:libXtst.so.6 || exit 1
[ -x "$TOOLS/xdrag" ] || gcc -O2 -o "$TOOLS/xdrag" "$HERE/xdrag.c" -lX11 -l:libXtst.so.6 || exit 1
[ -f "$TOOLS/presentlog.so" ] || gcc -O2 -shared -fPIC -o "$TOOLS/presentlog.so" "$HERE/presentlog.c" \
    $(pkg-config --cflags sdl2) -ldl || exit 1
rm -f "$OUT/clicks.txt"
cd "$(dirname "$BIN")"
H=$(mktemp -d)
export HOME=$H XDG_DATA_HOME=$H/data XDG_CONFIG_HOME=$H/config XDG_CACHE_HOME=$H/cache XDG_RUNTIME_DIR=$H/run
mkdir -p "$H/run" && chmod 700 "$H/run"
# The log lives in memory: a disk writer beside the game must not hold its lines.
LOG=$(mktemp /dev/shm/switchclicks.XXXX)
PRESENTLOG=$LOG LD_PRELOAD=$TOOLS/presentlog.so ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} \
    taskset -c "${CORE:-7}" "$BIN" > "$OUT/game.log" 2>&1 &
GAME=$!
click() { echo "$1 $("$TOOLS/xclick" "$2" "$3" 400)" >> "$OUT/clicks.txt"; }
tap() { "$TOOLS/xclick" "$1" "$2" 300 > /dev/null; }
timeout 60 xdotool search --sync --name Wispvale > /dev/null
sleep 5
# A fresh home: the first start asks for a player.
xdotool type --delay 50 Ada; sleep 0.3; xdotool key Return; sleep 3
click newgame 512 266; sleep 7
click well 470 560; sleep 2.5
click wellback 76 718; sleep 2.5
# The oil can and the lantern into the bar, the can onto the lantern, the lit lantern onto the door.
tap 202 648; sleep 1.5; tap 328 600; sleep 1.5
"$TOOLS/xdrag" 68 128 168 128 > /dev/null; sleep 1.5
echo "cellar $("$TOOLS/xdrag" 68 128 820 610)" >> "$OUT/clicks.txt"; sleep 3
click cellarup 76 718; sleep 3
click cellardoor 820 610; sleep 3
# The search: the seven items in the open, the crate, then the ring, whose find opens the chest;
# the chest's skip is live 20 s of game time later.
for p in "174 324" "324 204" "494 444" "664 264" "814 414" "244 584" "584 624"; do tap $p; sleep 1.2; done
tap 845 621; sleep 1.5
click chest 924 624; sleep 28
click skip 652 566; sleep 4
click menu 512 512; sleep 3
kill -TERM $GAME; sleep 2; kill -KILL $GAME 2>/dev/null
mv "$LOG" "$OUT/presents.txt"
rm -rf "$H"
