#!/usr/bin/env bash
# Sets up, builds the engine and the demo game, installs the game (its
# configuration key) and plays it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
game_dir=$(pwd)/build/game
./build/install-game "$game_dir"
exec ./build/sorvane "$@"
