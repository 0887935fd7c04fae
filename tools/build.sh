#!/usr/bin/env bash
# Configures and builds one architecture: tools/build.sh i686|x86_64 [build folder] [cmake options...]
# i686 is what ships: the program, its libraries, the driver tool and the stand-ins an install
# needs, without the tests (32-bit programs cannot run here), and without precompiled headers, so
# the includes of each batch of sources stand on their own (-DTESSIVO_UNITY=OFF: of each source).
# x86_64 is the test build: the tests too, with assert() checks kept, precompiled headers for speed
# and no debug information (it only slows the build). Later cmake options override these.
set -euo pipefail
arch="${1:?usage: tools/build.sh i686|x86_64 [build folder] [cmake options...]}"
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${2:-$root/build/$arch}"
shift $(($# < 2 ? $# : 2))
case "$arch" in
    i686) defaults=(-DTESSIVO_TESTS=OFF -DTESSIVO_ASSERTS=OFF -DTESSIVO_PCH=OFF) ;;
    x86_64) defaults=(-DTESSIVO_TESTS=ON -DTESSIVO_ASSERTS=ON -DTESSIVO_PCH=ON -DTESSIVO_DEBUG_INFO=OFF) ;;
    *) echo "tools/build.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" "${defaults[@]}" "$@" >/dev/null
# TESSIVO_TARGETS, when set, names the only targets to build (tools/run.sh builds just what it runs).
targets=()
for target in ${TESSIVO_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" "${targets[@]}"
