#!/usr/bin/env bash
# Seeds of the game data parser: the demo game's file as it ships.
# usage: game_data.sh BUILD_DIR OUT_DIR
set -euo pipefail
out=$2
here=$(cd "$(dirname "$0")" && pwd)
cp "$here/../../demo/gamedata.txt" "$out/demo.txt"
