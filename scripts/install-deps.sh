#!/usr/bin/env bash
# Installs the Debian 12 packages the program, its tests and its Debian package need, if any are missing.
set -euo pipefail
packages=(build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev
          libglib2.0-dev mdbtools-dev mdbtools sqlite3 fonts-liberation poppler-utils xvfb xauth
          dpkg-dev file desktop-file-utils appstream lintian postgresql libqt6sql6-psql
          libpq-dev pgbouncer libzint-dev zbar-tools)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
