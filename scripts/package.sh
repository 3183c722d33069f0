#!/usr/bin/env bash
# Builds the Debian package marrowick_<version>_<architecture>.deb from this checkout.
# Usage: scripts/package.sh [output-folder]   (default: the top of this checkout)
# Install it with: apt install ./marrowick_*.deb
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top}" && cd "${1:-$top}" && pwd)
build=$top/build-package
"$top/scripts/install-deps.sh"
# Only what the package holds is built: no tests, no benchmarks.
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DMARROWICK_BUILD_TESTS=OFF -DMARROWICK_BUILD_BENCH=OFF -DMARROWICK_HARDEN=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/marrowick_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
for deb in "$build"/marrowick_*.deb; do
    cp "$deb" "$out/"
    echo "$out/$(basename "$deb")"
done
