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
# Only what the run uses: the program with its stand-ins, a window of ours for the gaze to click and
# the screenshot taker.
TESSIVO_TARGETS="Tessivo tessivo_standins click_target screen_capture" "$root/tools/build.sh" x86_64
build="$root/build/x86_64"
export TESSIVO_WINE_STATE="$build/wine-run"
env="$root/tests/harness/wine-env.sh"
screens="$build/run-screens"
interval=3 keep=40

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

helpers=()
trap 'for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null; done; "$env" stop' EXIT
"$env" start
display=$(cat "$TESSIVO_WINE_STATE/display")

# The first run of this prefix starts past every question a hand would answer: no start-up
# calibration, and on the run's own virtual display, whose monitor (like every monitor under Wine)
# does not tell its size, the answer a user would give for a 24-inch 1920 x 1080 screen. Later
# runs keep whatever was changed since.
key='HKCU\Software\Norvale\Quarvel Tessivo'
if ! "$env" run reg query "$key" >/dev/null 2>&1; then
    add() { "$env" run reg add "$key$1" /v "$2" /t "$3" /d "$4" /f >/dev/null; }
    add '' CurrentUserProfile REG_SZ default
    add '' AvailableUserProfiles REG_SZ default
    add '' Config_1_4_Imported REG_DWORD 1
    add '\default' StartupCalibration REG_DWORD 0
    if [ -z "${TESSIVO_WINE_DISPLAY:-}" ]; then
        add '' MeasuredScreenId_Primary REG_SZ Default_Monitor
        add '' MeasuredScreenWidth_Primary REG_DWORD 531
        add '' MeasuredScreenHeight_Primary REG_DWORD 299
    fi
fi

# A window of ours beside the mode bar that shows the clicks it gets and keeps the display's pointer
# where the program sends it.
target_left=1320 target_top=560 target_width=540 target_height=380
"$env" run "$build/bin/click_target.exe" $target_left $target_top $target_width $target_height \
    "Z:${build//\//\\}\\run-clicks.txt" follow-pointer >/dev/null 2>&1 &
helpers+=($!)

# The simulated eyes rest on the mode bar's "move and click" button long enough for a dwell, then on
# two spots of our window, and start over. Each point is a fixation of about half a second; a
# repeated point keeps the eyes there.
rest() { local i; for i in 1 2 3 4 5 6; do printf '%s ' "$1"; done; }
spot_a="$((target_left + 160)),$((target_top + 200))"
spot_b="$((target_left + 400)),$((target_top + 240))"
# The bar comes up centred on the screen at its smallest size; "move and click" is its second button.
move_and_click="959,481"
export QVSIM_SCRIPT="points $(rest "$move_and_click") $(rest "$spot_a") $(rest "$spot_b")"

mkdir -p "$screens"
rm -f "$screens"/screen-*.png*
take_screenshots &
helpers+=($!)
echo "Tessivo is running on display $display; end it with Ctrl+C."
echo "Screenshots every ${interval} s (the last $keep): $screens/screen-NNN.png"
cd "$build/bin"
# Started as from the desktop (a show command that shows its window), so the mode bar comes up.
"$env" run start /wait Tessivo.exe "$@"
