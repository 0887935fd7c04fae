#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it under Wine with the stand-in tracker:
# on the current X display when there is one, else on an Xvfb of its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh" x86_64
build="$root/build/x86_64"
export TESSIVO_WINE_STATE="$build/wine-run"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    export TESSIVO_WINE_DISPLAY="$DISPLAY"
fi
env="$root/tests/harness/wine-env.sh"
trap '"$env" stop' EXIT
"$env" start
echo "Tessivo is running (display $(cat "$TESSIVO_WINE_STATE/display")); end it with Ctrl+C."
cd "$build/bin"
"$env" run "$build/bin/Tessivo.exe" "$@"
