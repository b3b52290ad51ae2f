#!/usr/bin/env bash
# The player's actions as the targets that play the demo read them
# (fuzz/support/player_actions.h), written as bytes to standard output; sourced
# by the seed scripts of those targets.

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
