#!/usr/bin/env bash
# Seeds of the player's fuzz target: action sequences on the demo from its
# title (fuzz/player_input.cpp reads them): saving into a slot from the save
# screen, loading a quick save back, the backlog opened and scrolled, the
# glossary opened from it, the settings changed, the return to the title, skip held through the story to
# its choice, and the window's events in a transition, with its resizes.
# usage: player_input.sh BUILD_DIR OUT_DIR
set -euo pipefail
out=$2

source "$(dirname "$0")/player_actions.sh"

# The save screen's first slot, the load question's yes, the shortcut menu's
# return to the title and its question's yes.
slot=(332 162) yes=(320 364) title=(400 340)

{ read_on 6; tap F2; wait_passes 40; click 1 "${slot[@]}"; wait_passes 40; click 3 400 300; wait_passes 40; } \
    >"$out/save_slot"
{ read_on 3; tap F8; wait_passes 20; read_on 1; tap F9; wait_passes 40; click 1 "${yes[@]}"; wait_passes 60
  tap F3; wait_passes 40; click 1 "${slot[@]}"; wait_passes 40; click 1 "${yes[@]}"; wait_passes 60; } \
    >"$out/load_quick"
{ read_on 6; tap PAGEUP; wait_passes 30; wheel 1; wait_passes 10; wheel -1; tap HOME; wait_passes 10; tap END
  wait_passes 10; click 3 400 300; wait_passes 30; tap RETURN; wait_passes 30; } >"$out/backlog"
# The story's glossary link, drawn in the backlog at the line that names the
# other shore: its detail, the next page, back to the game.
{ read_on 11; tap PAGEUP; wait_passes 30; click 1 169 531; wait_passes 40; click 1 670 506; wait_passes 40
  click 1 88 568; wait_passes 40; } >"$out/glossary"
{ read_on 2; tap F1; wait_passes 40; click 1 352 30; wait_passes 30; click 1 520 100; wait_passes 30
  tap F12; wait_passes 40; click 1 188 340; wait_passes 40; read_on 1; } >"$out/settings"
{ read_on 6; tap F12; wait_passes 40; click 1 "${title[@]}"; wait_passes 40; click 1 "${yes[@]}"
  wait_passes 120; tap RETURN; wait_passes 60; } >"$out/title_return"
{ read_on 1; press LCTRL; wait_passes 250; wait_passes 250; release LCTRL; wait_passes 40; tap DOWN
  wait_passes 10; tap RETURN; wait_passes 60; tap F7; wait_passes 60; tap F6; wait_passes 200; } >"$out/skip_choice"
{ wait_passes 20; window focus_lost; wait_passes 30; window focus_gained; tap RETURN; tap F5; wait_passes 30
  window minimise; wait_passes 10; window restore; window focus_gained; move 400 300; window leave; wait_passes 10
  window enter; tap F5; window close; wait_passes 40; click 1 480 364; wait_passes 40; resize 401 301
  wait_passes 10; tap RETURN; resize 1001 1001; wait_passes 10; resize 801 601; wait_passes 10; } >"$out/window_events"
