#!/usr/bin/env bash
# Configures and builds one architecture: tools/build.sh i686|x86_64 [build folder]
set -euo pipefail
arch="${1:?usage: tools/build.sh i686|x86_64 [build folder]}"
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${2:-$root/build/$arch}"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" >/dev/null
cmake --build "$dir"
