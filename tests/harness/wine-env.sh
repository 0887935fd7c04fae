#!/usr/bin/env bash
# One Xvfb and one warm Wine prefix per build tree, shared by every test program of a run.
#   wine-env.sh start          start Xvfb and the Wine server (creates the prefix once)
#   wine-env.sh run prog args  run a Windows program in that environment (starts it when needed)
#   wine-env.sh stop           end the Wine server and Xvfb
# TESSIVO_WINE_DISPLAY, when set, is an X display to use instead of an Xvfb of our own.
# TESSIVO_WINE_MONITORS=2 gives Wine two monitors (Xorg's dummy driver with Xinerama, see
# xorg-two-monitors.conf) instead of Xvfb's one; such a display needs a state folder of its own.
# TESSIVO_WINE_STATE names the folder for the prefix and the run's state (default: beside this
# script's caller, in the build tree: ./wine-env).
set -euo pipefail

STATE="${TESSIVO_WINE_STATE:-$PWD/wine-env}"
MONITORS="${TESSIVO_WINE_MONITORS:-1}"
# TESSIVO_WINE_MANAGED=1 keeps Wine's windows managed on a one-monitor display.
MANAGED="${TESSIVO_WINE_MANAGED:-0}"
HARNESS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

export WINEPREFIX="$STATE/prefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d"

# Runs "$@" holding the state lock; children that outlive it must not inherit the lock's fd.
with_lock() { mkdir -p "$STATE"; ( flock 9; "$@" ) 9>"$STATE/lock"; }

display_alive() {
    [ -f "$STATE/display" ] || return 1
    [ -n "${TESSIVO_WINE_DISPLAY:-}" ] && [ "$(cat "$STATE/display")" = "$TESSIVO_WINE_DISPLAY" ] && return 0
    local pid; pid=$(cat "$STATE/xserver.pid" 2>/dev/null || true)
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

# Starts the X server "$@" (which writes its display number to fd 3) and records its display.
start_xserver() {
    local fifo="$STATE/displayfd"
    rm -f "$fifo"; mkfifo "$fifo"
    "$@" 3>"$fifo" 9>&- </dev/null >"$STATE/xserver.log" 2>&1 &
    echo $! >"$STATE/xserver.pid"
    local num; read -r num <"$fifo"
    rm -f "$fifo"
    echo ":$num" >"$STATE/display"
}

start_xvfb() {
    start_xserver Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset
}

# Xorg takes its configuration from our file only (an empty folder stands in for the system's
# xorg.conf.d) and keeps its log in the state folder.
start_xorg_two_monitors() {
    mkdir -p "$STATE/xorg.conf.d"
    start_xserver Xorg -displayfd 3 -config "$HARNESS/xorg-two-monitors.conf" -configdir "$STATE/xorg.conf.d" \
        -logfile "$STATE/xorg.log" -nolisten tcp -noreset -novtswitch -sharevts
}

# Wine's modules and tables (about 680 MB a prefix) are the same in every environment and never
# written: each prefix shares them by hard links with one template made once beside the state
# folders. Everything else (registry, ini files) is a copy of its own, since Wine rewrites those.
TEMPLATE="${TESSIVO_WINE_TEMPLATE:-$(dirname "$STATE")/wine-prefix-template}"
SHARED_MODULES='.*\.\(dll\|exe\|drv\|sys\|ocx\|cpl\|acm\|ax\|ds\|nls\|tlb\)'

make_template_locked() {
    [ -f "$TEMPLATE/.tessivo-template-ready" ] && return 0
    WINEPREFIX="$TEMPLATE" "$WINESERVER" -k 2>/dev/null || true  # left by a make that failed midway
    rm -rf "$TEMPLATE"
    WINEPREFIX="$TEMPLATE" "$WINE" wineboot --init 9>&- >"$TEMPLATE.log" 2>&1
    # DirectWrite draws nothing for a family that is not installed.
    WINEPREFIX="$TEMPLATE" "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Helvetica /t REG_SZ \
        /d 'DejaVu Sans' /f 9>&- >/dev/null 2>&1
    register_wine_fonts
    WINEPREFIX="$TEMPLATE" "$WINESERVER" -w
    touch "$TEMPLATE/.tessivo-template-ready"
}

# DirectWrite lists only the fonts named in the registry's Fonts key, and Wine does not name its
# own there: the check box's glyphs come from Wingdings (Debian's fonts-wine).
register_wine_fonts() {
    local font=/usr/share/wine/fonts/wingding.ttf
    [ -f "$font" ] || return 0
    WINEPREFIX="$TEMPLATE" "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
        /v 'Wingdings (TrueType)' /t REG_SZ /d "Z:${font//\//\\}" /f 9>&- >/dev/null 2>&1
}

# The template's files as hard links (a copy where the file system cannot link), then a copy of its
# own of every file that is not a shared module.
copy_template() {
    cp -al "$TEMPLATE/." "$WINEPREFIX" 2>/dev/null || { rm -rf "$WINEPREFIX"; cp -a "$TEMPLATE/." "$WINEPREFIX"; }
    find "$WINEPREFIX" -type f ! -iregex "$SHARED_MODULES" -links +1 -print0 |
        while IFS= read -r -d '' file; do cp -p "$file" "$file.own" && mv -f "$file.own" "$file"; done
}

ensure_prefix() {
    if [ ! -f "$WINEPREFIX/.tessivo-ready-4" ]; then
        "$WINESERVER" -k 2>/dev/null || true  # a server left by a start that failed midway
        rm -rf "$WINEPREFIX"
        mkdir -p "$(dirname "$TEMPLATE")"
        ( flock 8; make_template_locked ) 8>"$TEMPLATE.lock"
        mkdir -p "$WINEPREFIX"
        copy_template
        if [ "$MONITORS" != 2 ] && [ "$MANAGED" != 1 ]; then
            # No window manager runs on these displays: a managed window that hides waits two
            # seconds for one to withdraw it, which made every window's close and hide take that
            # long. The two-monitor display keeps managed windows: unmanaged ones were placed
            # elsewhere on its second monitor than the program put them.
            "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f 9>&- >/dev/null 2>&1
            "$WINESERVER" -w
        fi
        if [ "$MONITORS" = 2 ]; then
            # With XVidMode Wine reports only the first Xinerama screen.
            "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v UseXVidMode /t REG_SZ /d N /f 9>&- >/dev/null 2>&1
            "$WINESERVER" -w
        fi
        touch "$WINEPREFIX/.tessivo-ready-4"
    fi
}

# Runs "$@" with each command written to the log first, so a start's log shows the step that failed.
traced() { set -x; "$@"; }

start_locked() {
    if ! display_alive; then
        "$WINESERVER" -k 2>/dev/null || true   # a running server keeps the old display's monitor layout
        if [ -n "${TESSIVO_WINE_DISPLAY:-}" ]; then
            echo "$TESSIVO_WINE_DISPLAY" >"$STATE/display"
        elif [ "$MONITORS" = 2 ]; then
            start_xorg_two_monitors
        else
            start_xvfb
        fi
    fi
    export DISPLAY; DISPLAY=$(cat "$STATE/display")
    ensure_prefix
    # Keep the server alive between programs: a start then costs milliseconds, not a second.
    "$WINESERVER" -p 9>&- || true  # already running from an earlier start
    # Boot Wine's own services now: started by a test program they would inherit its output pipe
    # and keep ctest waiting for it to close.
    "$WINE" wineboot 9>&-
    # Likewise the desktop process, which the first program that makes a window would start.
    "$WINE" rundll32.exe user32.dll,MessageBeep 9>&- || true
}

stop_locked() {
    "$WINESERVER" -k 2>/dev/null || true
    if [ -f "$STATE/xserver.pid" ]; then kill "$(cat "$STATE/xserver.pid")" 2>/dev/null || true; fi
    rm -f "$STATE/xserver.pid" "$STATE/display"
}

# With TESSIVO_STACKS_AFTER=<seconds> (set per test, shortly before its time limit), a program still
# running then is taken for hung: its threads' stacks (the system side, where Wine's and the X
# libraries' locks are) go to its output before the limit's kill leaves nothing to look at. Prints
# the watcher's process group, or nothing when there is no watcher.
watch_for_hang() {
    local program=$1 output=$2
    [ -n "${TESSIVO_STACKS_AFTER:-}" ] && command -v gdb >/dev/null || return 0
    setsid bash -c '
        sleep "$1"
        kill -0 "$2" 2>/dev/null || exit 0
        echo "=== still running after $1 s: the stacks of its threads ==="
        gdb -p "$2" -batch -ex "thread apply all bt 30" </dev/null 2>&1 | grep -v "^\[New LWP"
    ' watcher "$TESSIVO_STACKS_AFTER" "$program" >>"$output" 2>&1 </dev/null &
    echo $!
}

mkdir -p "$STATE"
case "${1:-}" in
    start)
        # Made with many others at once, a prefix now and then fails a step: it is made again.
        with_lock traced start_locked </dev/null >>"$STATE/start.log" 2>&1 ||
            with_lock traced start_locked </dev/null >>"$STATE/start.log" 2>&1
        ;;
    stop) with_lock stop_locked ;;
    run)
        shift
        display_alive || with_lock start_locked </dev/null >>"$STATE/start.log" 2>&1
        export DISPLAY; DISPLAY=$(cat "$STATE/display")
        # The program writes to a file that is followed until it ends: a process it started and
        # left running (a tracker server of a program that did not quit) keeps the file open, not
        # the caller's pipe, which ctest would wait on for ever.
        output=$(mktemp "$STATE/run-output.XXXXXX")
        "$WINE" "$@" >"$output" 2>&1 </dev/null &
        program=$!
        watcher=$(watch_for_hang "$program" "$output")
        tail -n +1 -s 0.2 -f --pid="$program" "$output"
        status=0; wait "$program" || status=$?
        [ -z "$watcher" ] || kill -- "-$watcher" 2>/dev/null || true
        # A program that failed before writing a line would leave nothing to go on.
        if [ "$status" -ne 0 ] && [ ! -s "$output" ]; then
            echo "wine-env.sh: $1 ended with status $status before writing anything" >&2
        fi
        rm -f "$output"
        exit "$status"
        ;;
    *) echo "usage: $0 start|run prog [args]|stop" >&2; exit 2 ;;
esac
