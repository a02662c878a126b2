#!/usr/bin/env bash
# Installs every package the build and the tests use. Safe to run again.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache mold pkg-config git
    clang libclang-rt-14-dev
    qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev
    python3 python3-crcmod python3-pymodbus python3-serial-asyncio python3-canmatrix python3-openpyxl python3-xlsxwriter zlib1g-dev
    socat mosquitto mosquitto-clients libmodbus-dev mbpoll openssl
    libxml2-utils librsvg2-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
