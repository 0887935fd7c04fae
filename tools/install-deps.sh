#!/usr/bin/env bash
# Installs everything the build and the tests need, from Debian's packages only.
# Safe to run again: every step checks what is already there.
set -euo pipefail

DEPS_DIR="${TESSIVO_DEPS_DIR:-/var/cache/tessivo-deps}"
PACKAGES=(
    cmake ninja-build dpkg-dev
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64
    wine64 xvfb xauth x11-utils fonts-wine fonts-dejavu-core
    xserver-xorg-core xserver-xorg-video-dummy
    libz-mingw-w64-dev googletest clang-format gdb
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

enable_deb_src() {
    # Adds a deb-src twin of every configured Debian suite, leaving the original files alone.
    local out=/etc/apt/sources.list.d/tessivo-deb-src.sources
    [ -f "$out" ] && return 1
    local tmp; tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        grep -q 'debian\.org' "$f" || continue
        # Each stanza is copied with its type switched to source packages.
        awk 'BEGIN{RS="";ORS="\n\n"} /debian\.org/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
    done
    if [ -f /etc/apt/sources.list ]; then
        grep -E '^deb [^#]*debian\.org' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            >/etc/apt/sources.list.d/tessivo-deb-src.list || true
    fi
    if [ -s "$tmp" ]; then as_root cp "$tmp" "$out"; else as_root touch "$out"; fi
    rm -f "$tmp"
    return 0
}

need_update=0
[ ${#missing[@]} -gt 0 ] && need_update=1
if ! ls -d "$DEPS_DIR"/pugixml-*/src >/dev/null 2>&1; then
    enable_deb_src || true
    need_update=1
fi

if [ "$need_update" -eq 1 ]; then
    as_root apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ! ls -d "$DEPS_DIR"/pugixml-*/src >/dev/null 2>&1; then
    as_root mkdir -p "$DEPS_DIR"
    (cd "$DEPS_DIR" && as_root apt-get source -q pugixml)
fi
ls -d "$DEPS_DIR"/pugixml-*/src >/dev/null
