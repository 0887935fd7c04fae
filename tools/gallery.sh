#!/usr/bin/env bash
# Makes the picture gallery: every control and window in its states, as PNG files in
# build/x86_64/gallery/, drawn under Wine on the tests' virtual display and read back from it.
#   tools/gallery.sh                 all pictures
#   tools/gallery.sh button check    only those whose names contain "button" or "check"
#   tools/gallery.sh --list          the names
# Builds the gallery program first (configuring build/x86_64 when needed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/x86_64"
if [ ! -f "$build/build.ninja" ]; then
    "$root/tools/build.sh" x86_64 "$build"
fi
cmake --build "$build" --target ui_gallery
cd "$build/bin"
TESSIVO_WINE_STATE="$build/wine-env" "$root/tests/harness/wine-env.sh" run ui_gallery.exe "$@"
