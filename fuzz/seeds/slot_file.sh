#!/usr/bin/env bash
# Seeds of the slot target: patches at the offsets of the records a
# loader reads (four bytes of offset, little-endian, then the patch), and one
# thumbnail header put before the records (bit 31 of the offset).
# usage: slot_file.sh BUILD_DIR OUT_DIR
set -euo pipefail
out=$2
source "$(dirname "$0")/patch_seeds.sh"
seed script_name 4 'title\0'
seed program_counter 21 '\x10\x00\x00\x00'
seed call_stack_depth 25 '\x02\x00\x00\x00\x00\x00\x00\x00\x08\x00\x00\x00START\0'
seed message_state 257 '\x01\x00\x00\x00\x01\x00\x00\x00'
seed choice_state 15641 '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00'
seed music_state 20909 '\x01\x00\x00\x00\xff\xff\xff\xff\x05\x00\x00\x00bgm01.ogg\0'
seed background_layer 21205 '\x01\x00\x00\x00\x01\x00\x00\x00'
seed effect_slots 911553 '\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00'
seed rule_mask 911813 '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00rule01\0'
seed click_map 2028137 '\x01\x00\x00\x00map.tbl\0'
seed face_picture 2029689 '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00face01\0'
seed movie_mode 2030869 '\x03\x00\x00\x00'
seed movie_time 2030873 '\x00\x2d\x31\x01\x00\x00\x00\x00'
seed movie_name 2030881 'movie.mpg\0'
seed chapter_title 2034625 'Chapter\\n1'
seed thumbnail 2147483648 'GUXF\x01\x00\x18\x00\x58\x00\x00\x00\x42\x00\x00\x00\0\0\0\0\0\0\0\0\0\0\0\0\x03\x00\x00\x00\x00\x00\x00'
