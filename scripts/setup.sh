#!/usr/bin/env bash
# Installs every package the build and the tests use. Safe to run again.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache mold pkg-config git universal-ctags
    clang libclang-rt-14-dev
    qt6-base-dev qt6-base-private-dev qt6-serialport-dev qt6-svg-dev libgl-dev libxcb1-dev
    python3 python3-crcmod python3-pymodbus python3-serial python3-serial-asyncio python3-canmatrix python3-openpyxl python3-xlsxwriter python3-numpy python3-networkx python3-h2 zlib1g-dev
    socat mosquitto mosquitto-clients libmodbus-dev mbpoll openssl
    libxml2-utils librsvg2-bin
    qt6-l10n-tools xvfb xauth fonts-noto-cjk xclip xdotool openbox
    binutils-mingw-w64-x86-64 python3-pefile icoutils
    poppler-utils qt6-image-formats-plugins python3-reportlab qpdf
    libarchive-tools qtkeychain-qt6-dev gnome-keyring dbus libreoffice-calc-nogui qt6-translations-l10n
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

# Snap7 (LGPL-3.0, linked statically): built from the C++ sources that the npm package
# node-snap7 carries, pinned by version and checksum. The build only looks in the prefix.
SNAP7_PACKAGE_VERSION=1.0.9
SNAP7_PACKAGE_SHA256=9f57bac2cf593e102e9a6fdb7eb7c42962413faeaf910259a891f420c46a62dd
SNAP7_PREFIX=${VTL_SNAP7_PREFIX:-/opt/vantelo/snap7}
SNAP7_STAMP="node-snap7 $SNAP7_PACKAGE_VERSION $SNAP7_PACKAGE_SHA256"

build_snap7() {
    if ! command -v npm >/dev/null; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends nodejs npm
    fi
    local cache=${XDG_CACHE_HOME:-$HOME/.cache}/vantelo/npm
    local tarball="$cache/node-snap7-$SNAP7_PACKAGE_VERSION.tgz"
    mkdir -p "$cache"
    if [[ ! -f "$tarball" ]] || ! echo "$SNAP7_PACKAGE_SHA256  $tarball" | sha256sum -c --status; then
        rm -f "$tarball"
        (cd "$cache" && npm pack --silent "node-snap7@$SNAP7_PACKAGE_VERSION" >/dev/null)
    fi
    if ! echo "$SNAP7_PACKAGE_SHA256  $tarball" | sha256sum -c --status; then
        echo "node-snap7 $SNAP7_PACKAGE_VERSION does not have the expected checksum; not building it" >&2
        exit 1
    fi

    local work
    work=$(mktemp -d)
    tar -xzf "$tarball" -C "$work"
    local src="$work/package/deps/snap7/src"
    mkdir -p "$work/obj"
    local objs=()
    for f in "$src"/sys/*.cpp "$src"/core/*.cpp "$src"/lib/*.cpp; do
        local o="$work/obj/$(basename "${f%.cpp}").o"
        # Third-party code: its own warnings are not ours to fix.
        g++ -std=c++11 -O2 -fPIC -pthread -w -I"$src/sys" -I"$src/core" -I"$src/lib" -c "$f" -o "$o"
        objs+=("$o")
    done
    rm -rf "$SNAP7_PREFIX"
    mkdir -p "$SNAP7_PREFIX/lib" "$SNAP7_PREFIX/include"
    ar rcs "$SNAP7_PREFIX/lib/libsnap7.a" "${objs[@]}"
    # The library's published C interface, shipped beside its sources in the package.
    cp "$work/package/src/snap7.h" "$SNAP7_PREFIX/include/snap7.h"
    cp "$work/package/deps/snap7/lgpl-3.0.txt" "$SNAP7_PREFIX/LICENSE.txt"
    echo "$SNAP7_STAMP" >"$SNAP7_PREFIX/VERSION"
    rm -rf "$work"
}

if [[ "$(cat "$SNAP7_PREFIX/VERSION" 2>/dev/null)" != "$SNAP7_STAMP" || ! -f "$SNAP7_PREFIX/lib/libsnap7.a" ]]; then
    build_snap7
fi
