#!/usr/bin/env bash
# Seeds of the script interpreter's fuzz target, assembled with ryk from the
# text form: loops, calls into the script itself, timers, variables, choices,
# the scene's instructions over the demo's pictures and sounds, and the demo's
# own scripts.
# usage: script_vm.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seed() {
    local name=$1
    cat > "$work/$name.txt"
    "$build/ryk" asm "$work/$name.txt" "$out/$name.ryk"
}

seed loop <<'TEXT'
top:
    var 1 1 0 0
loop:
    var 2 1 0 1
    if 1 1 100 loop
    yield
    jump top
TEXT

seed calls <<'TEXT'
    var 2 7 0 1
    if 1 7 5 deeper
    return
deeper:
    call "A"
    fill 100 20 -3
    return
TEXT

seed timers <<'TEXT'
    set_timer 0
    wait_timer 1
    test_timer 10
    wait_ms 30
    lock_input 1
    status
    test_skip 11
    test_motion
    end_game
TEXT

seed variables <<'TEXT'
    var 1 5 0 7
    var 1 7 0 42
    var 4 9 1 5
    var 5 9 0 -5
    var 6 10 0 100
    if 0x13 9 5 skip
    var 0 0 0 0
skip:
    fill -1 3 1
    nop_81
    yield2
    end
TEXT

seed families <<'TEXT'
    bg 0 0 0 0 "bg_lake"
    message 1 0 0 "你好\n世界"
    choice 2
        item 1 "是" 0 1 6 after
        item 2 "否" 1 5 3 1 10 0 5
after:
    message_name 2 0 1 2 "名" "text"
    se 0 1 0 0 0 10 0 0 0 "bell"
    transition 25 500 0
    goto_script "A"
TEXT

seed conditional_loop <<'TEXT'
again:
    if 0 0 0 again
TEXT

seed scene <<'TEXT'
    layer_anim 1 10 20 0 "achr"
    track_start 1 0 1
    anim_image 1 3 0 -5 5
    layer_move 101 4 -3 300 1 100 20
    layer_move 0 10 10 200 -2 100 0
    motion_a 1 2 0 30
    var 1 3 0 1
    test_motion
    layer_zoom 2 150 80 1 900 200 -1 50 10
    motion_ab 0 1 2 0
    sprite_zoom 1 120 120 450
    transform_centre 100 100
    transform_mode 1
    bg_zoom 150 50 400 300
    bg_zoom_target 500 200
    top_image 3 1 2 "NmBase"
    top_move 10 10 100
    inset 0 0 0 0 "bg_pier"
    inset_rect 0 0 10 10
    inset_glide 5 5 100 1 2 -1 50
    inset_scroll 3 3 50
    parts 0 1 1 "ali02"
    parts_show 2 1
    overlay 6 "tdfilt"
    stick_pan 1
    track_finish 1 0 1
    track_stop 1 0 0
    end
TEXT

demo=$(cd "$(dirname "$0")/../../demo" && pwd)
for source in "$demo"/scripts/*.txt; do
    "$build/ryk" --game-data "$demo/gamedata.txt" asm "$source" "$out/demo_$(basename "$source" .txt).ryk"
done
