#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game on the sample content in assets/.
# Without a display the game runs in a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/release -j "$(nproc)" --target Wispvale

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  exec xvfb-run -a build/release/bin/Wispvale "$@"
fi
exec build/release/bin/Wispvale "$@"
