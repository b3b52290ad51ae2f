#!/usr/bin/env bash
# Sourced by the seed scripts of the targets whose input patches a base file:
# seed NAME OFFSET BYTES writes $out/NAME, the offset as four bytes
# little-endian and then the bytes (printf escapes).
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
seed() { { printf "$(le32 "$2")"; printf "$3"; } > "$out/$1"; }
