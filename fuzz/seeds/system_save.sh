#!/usr/bin/env bash
# Seeds of the system-save target: patches of a file of zeros at the fields a
# game reads (four bytes of offset, little-endian, then the patch): the play
# time, persistent variables the fuzz game's script SYSSAVE tests, read flags
# of its messages and choice items (block 0 ids 10 to 12, block 999 ids 7997
# to 7999), counters at their end, and glossary states (one met, one viewed,
# one out of the states' range).
# usage: system_save.sh BUILD_DIR OUT_DIR
set -euo pipefail
out=$2
source "$(dirname "$0")/patch_seeds.sh"
seed play_time 0 '\xff\xff\xff\xff'
seed variables 4 '\x07\x00\x05\x00'
seed last_variable 4002 '\xff\x7f'
seed read_block_0 4005 '\x1c'
seed read_block_999 1004003 '\xe0'
seed read_counts 1004004 '\xff\xff\xff\xff'
seed choice_counts 1011000 '\xff\xff\xff\xff'
seed keyword_states 1012005 '\x02\x01'
seed keyword_out_of_range 1012259 '\xc8'
