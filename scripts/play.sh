#!/usr/bin/env bash
# Sets up, builds the engine and the demo game, installs the game (its
# configuration key, then the demo's first settings) and plays it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
game_dir=$(pwd)/build/game
./build/install-game "$game_dir"
# The demo's first settings, where the player has none of their own yet.
./build/demo-settings
exec ./build/sorvane "$@"
