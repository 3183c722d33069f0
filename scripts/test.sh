#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in the normal build and in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$jobs"
(cd "$top/build" && ctest --output-on-failure -j"$jobs")
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DMARROWICK_SANITIZE=ON >/dev/null
cmake --build "$top/build-asan" -j"$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$top/build-asan" && ctest --output-on-failure -j"$jobs")
