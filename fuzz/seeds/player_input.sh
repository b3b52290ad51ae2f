#!/usr/bin/env bash
# Seeds of the player's fuzz target: action sequences on the demo from its
# title (fuzz/player_input.cpp reads them): saving into a slot from the save
# screen, loading a quick save back, the backlog opened and scrolled, the
# glossary opened from it, the settings changed, the return to the title, skip held through the story to
# its choice, and the window's events in a transition, with its resizes.
# usage: player_input.sh BUILD_DIR OUT_DIR
set -euo pipefail
out=$2

# The player's keys by their index in the target's table.
declare -A key=([RETURN]=0 [SPACE]=1 [UP]=2 [DOWN]=3 [LEFT]=4 [RIGHT]=5 [LCTRL]=6 [RCTRL]=7 [TAB]=8
    [ESCAPE]=9 [F1]=10 [F2]=11 [F3]=12 [F4]=13 [F5]=14 [F6]=15 [F7]=16 [F8]=17 [F9]=18 [F10]=19
    [F11]=20 [F12]=21 [HOME]=25 [END]=26 [PAGEUP]=27 [PAGEDOWN]=28)
declare -A window=([focus_lost]=0 [focus_gained]=1 [minimise]=2 [restore]=3 [moved]=4 [exposed]=5
    [close]=6 [leave]=7 [enter]=8)

bytes() {
    local b
    for b in "$@"; do printf "\\x$(printf %02x "$b")"; done
}
tap() { bytes 0 "${key[$1]}"; }
press() { bytes 1 "${key[$1]}"; }
release() { bytes 2 "${key[$1]}"; }
# Window pixels to the target's 256ths of the width and height.
at() { echo $(($1 * 256 / 800)) $(($2 * 256 / 600)); }
move() { bytes 3 $(at "$1" "$2"); }
click() { bytes 4 $(($1 - 1)) $(at "$2" "$3"); }
wheel() { bytes 6 $(($1 & 255)); }
wait_passes() { bytes 7 $(($1 - 1)); }
window() { bytes 8 "${window[$1]}"; }
# The window made w x h (a multiple of 4, plus 1).
resize() { bytes 9 $((($1 - 1) / 4)) $((($2 - 1) / 4)); }
# The title faded in and left, then the story read on by n messages.
read_on() {
    wait_passes 120
    local i
    for ((i = 0; i < $1; i++)); do
        tap RETURN
        wait_passes 40
    done
}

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
