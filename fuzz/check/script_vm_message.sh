#!/usr/bin/env bash
# The script target after scripts that show a message: a script that shows
# none, run after two that do, covers what it covers alone (the message of an
# earlier input does not hold it up). The scripts are assembled with ryk.
# usage: script_vm_message.sh COVERAGE_BIN BUILD_DIR
set -euo pipefail
bin=$1 build=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/message.txt" <<'TEXT'
    var 1 5 0 7
    message 1 0 15 "你好"
    message 2 0 15 "世界"
    end
TEXT
cat >"$work/no_message.txt" <<'TEXT'
    var 1 5 0 7
    var 2 5 0 1
    if 1 5 9 skip
    set_timer 0
skip:
    yield
    test_timer 10
    bg 0 0 0 0 "bg_lake"
    yield
    end
TEXT
for name in message no_message; do
  "$build/ryk" asm "$work/$name.txt" "$work/$name.ryk"
done
bash "$here/same_coverage.sh" "$bin" "$work/no_message.ryk" "$work/message.ryk" "$work/message.ryk"
