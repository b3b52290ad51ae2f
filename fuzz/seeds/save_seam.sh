#!/usr/bin/env bash
# Seeds of the save seam's fuzz target: a player's play on the demo from its
# title or one of its scenes (fuzz/save_seam.cpp reads it: the first byte
# picks where the game starts) that leaves the game in a state of its own
# before the harness saves: the story read on, the window hidden, auto mode
# on, skip held, the backlog scrolled and left open, the settings changed,
# the focus lost in a resized window, auto mode switched on and off, a voice
# replayed, the choice walked over with skip to go on after it, the decide key
# let go only after the cap on passes; three of them saved on the save screen.
# usage: save_seam.sh BUILD_DIR OUT_DIR
set -euo pipefail
out=$2

source "$(dirname "$0")/player_actions.sh"

# Where the game starts, by its index in the target's table; with "screen"
# the harness saves on the save screen instead of quick-saving.
declare -A start=([title]=0 [lake]=1 [pier]=2)
from() {
    local b=${start[$1]}
    if [ "${2:-}" = screen ]; then b=$((b | 128)); fi
    bytes "$b"
}
# The message window's buttons (the window at the bottom).
voice_button=(575 583)

{ from title; read_on 2; } >"$out/read_on"
{ from title; read_on 1; click 3 400 300; wait_passes 20; } >"$out/hidden"
{ from title; read_on 1; tap F6; wait_passes 100; } >"$out/auto"
{ from title; read_on 1; press LCTRL; wait_passes 100; } >"$out/skip_held"
{ from title; read_on 3; tap PAGEUP; wait_passes 30; wheel 1; wait_passes 10; } >"$out/backlog"
{ from title; read_on 1; tap F1; wait_passes 40; click 1 352 30; wait_passes 30; click 1 520 100; wait_passes 30
  tap F12; wait_passes 40; click 1 188 340; wait_passes 40; } >"$out/settings"
{ from title; read_on 1; resize 401 301; wait_passes 10; window focus_lost; wait_passes 20; } >"$out/focus_lost"
# Auto mode on at the title's first message, switched off as the story goes
# on: the auto button cross-fades up to the save.
{ from title; tap RETURN; wait_passes 40; tap F6; } >"$out/auto_title"
# The third message's voice replayed from the window's button.
{ from lake; wait_passes 60; tap RETURN; wait_passes 40; tap RETURN; wait_passes 60; click 1 "${voice_button[@]}"
  wait_passes 20; } >"$out/voice_replay"
# The choice walked over by the keys, skip switched on to go on after it.
{ from pier; press LCTRL; wait_passes 120; release LCTRL; wait_passes 5; tap DOWN; wait_passes 5; tap F7
  wait_passes 5; } >"$out/choice_walked"
# The decide key held past the cap on passes, with the window minimised on
# the way: its release comes after the player's play, and the saved game
# must see it as the loaded one does.
{ from lake screen; wait_passes 124; tap RCTRL; tap ESCAPE; press RETURN; wait_passes 256; release RETURN
} >"$out/release_after_cap"
# Saved on the save screen: at the lake's voice, and at the choice walked over.
{ from lake screen; wait_passes 60; tap RETURN; wait_passes 40; tap RETURN; wait_passes 40; } >"$out/screen_voice"
{ from pier screen; press LCTRL; wait_passes 120; release LCTRL; wait_passes 5; tap DOWN; } >"$out/screen_choice"
