#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Norvane need.
# Idempotent: when everything is installed already it only checks and returns.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    clang libclang-rt-14-dev clang-format
    googletest libgtest-dev libgmock-dev libbenchmark-dev libkissfft-dev
    qt6-base-dev qt6-connectivity-dev fonts-wqy-microhei
    xvfb xauth imagemagick
    g++-mingw-w64-x86-64-posix wine wine64
    python3 python3-dbusmock dbus-daemon python3-scipy
    dpkg-dev file desktop-file-utils appstream man-db lintian
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
