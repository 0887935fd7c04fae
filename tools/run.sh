#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it under Wine with the stand-in tracker.
#   tools/run.sh [--current-display] [program arguments]
# The simulated gaze moves the pointer and clicks, so the program gets a virtual display of its own
# unless --current-display hands it this session's X display. Every few seconds a screenshot of
# that display is saved to build/x86_64/run-screens, the latest few kept.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = --current-display ]; then
    [ -n "${DISPLAY:-}" ] || { echo "--current-display: DISPLAY is not set" >&2; exit 2; }
    export TESSIVO_WINE_DISPLAY="$DISPLAY"
    shift
fi
"$root/tools/install-deps.sh"
"$root/tools/build.sh" x86_64
build="$root/build/x86_64"
export TESSIVO_WINE_STATE="$build/wine-run"
env="$root/tests/harness/wine-env.sh"
screens="$build/run-screens"
interval=5 keep=12

# screen-001.png, screen-002.png, ...: the screen with the pointer, written beside and renamed, so a
# viewer never sees half a file.
take_screenshots() {
    local n=0 file
    while sleep "$interval"; do
        n=$((n + 1))
        file=$(printf '%s/screen-%03d.png' "$screens" "$n")
        "$env" run "$build/bin/screen_capture.exe" "Z:${file//\//\\}.part" >/dev/null 2>&1 && mv "$file.part" "$file"
        rm -f "$(printf '%s/screen-%03d.png' "$screens" $((n - keep)))"
    done
}

shooter=""
trap '[ -z "$shooter" ] || kill "$shooter" 2>/dev/null; "$env" stop' EXIT
"$env" start
display=$(cat "$TESSIVO_WINE_STATE/display")

# The first run of this prefix gets a profile that clicks by dwell, so that the simulated gaze
# shows the dwell icon and its clicks; later runs keep whatever was changed since.
key='HKCU\Software\Norvale\Quarvel Tessivo'
if ! "$env" run reg query "$key" >/dev/null 2>&1; then
    "$env" run reg add "$key" /v CurrentUserProfile /t REG_SZ /d default /f >/dev/null
    "$env" run reg add "$key" /v AvailableUserProfiles /t REG_SZ /d default /f >/dev/null
    "$env" run reg add "$key" /v Config_1_4_Imported /t REG_DWORD /d 1 /f >/dev/null
    "$env" run reg add "$key\default" /v MouseMode /t REG_DWORD /d 2 /f >/dev/null
fi
mkdir -p "$screens"
rm -f "$screens"/screen-*.png*
take_screenshots &
shooter=$!
echo "Tessivo is running on display $display; end it with Ctrl+C."
echo "Screenshots every ${interval} s (the last $keep): $screens/screen-NNN.png"
cd "$build/bin"
"$env" run "$build/bin/Tessivo.exe" "$@"
