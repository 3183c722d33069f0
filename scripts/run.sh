#!/usr/bin/env bash
# Builds the program, prepares its program folder and starts it there.
# Usage: scripts/run.sh [program-folder]   (default: ./program beside this checkout's sources)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$top/program}
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target marrowick -j"$(nproc)"
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
cd "$folder"
# The folder is named, so that a home folder given here is used as it stands; the program creates its
# files there on the first start.
exec "$top/build/marrowick" --folder "$folder"
