#!/usr/bin/env bash
# Seeds of the save seam's fuzz target: a player's play on the demo from its
# title (fuzz/save_seam.cpp reads it) that leaves the game in a state of its
# own before the harness saves: the story read on, the window hidden, auto
# mode on, skip held, the backlog scrolled and left open, the settings
# changed, the focus lost in a resized window, auto mode switched on and off.
# usage: save_seam.sh BUILD_DIR OUT_DIR
set -euo pipefail
out=$2

source "$(dirname "$0")/player_actions.sh"

{ read_on 2; } >"$out/read_on"
{ read_on 1; click 3 400 300; wait_passes 20; } >"$out/hidden"
{ read_on 1; tap F6; wait_passes 100; } >"$out/auto"
{ read_on 1; press LCTRL; wait_passes 100; } >"$out/skip_held"
{ read_on 3; tap PAGEUP; wait_passes 30; wheel 1; wait_passes 10; } >"$out/backlog"
{ read_on 1; tap F1; wait_passes 40; click 1 352 30; wait_passes 30; click 1 520 100; wait_passes 30
  tap F12; wait_passes 40; click 1 188 340; wait_passes 40; } >"$out/settings"
{ read_on 1; resize 401 301; wait_passes 10; window focus_lost; wait_passes 20; } >"$out/focus_lost"
# Auto mode on at the title's first message, switched off as the story goes
# on: the auto button cross-fades up to the save.
{ tap RETURN; wait_passes 40; tap F6; } >"$out/auto_title"
