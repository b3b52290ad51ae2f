#!/usr/bin/env bash
# Seeds of the weather target: the ".fil" reader's own (archive_fil.sh).
# usage: weather_fil.sh BUILD_DIR OUT_DIR
set -euo pipefail
exec bash "$(dirname "$0")/archive_fil.sh" "$@"
