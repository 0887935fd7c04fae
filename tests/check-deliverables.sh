#!/usr/bin/env bash
# Checks what the two builds deliver: tests/check-deliverables.sh <i686 bin> <x86_64 bin>
set -euo pipefail
i686="$1"; x64="$2"
fail() { echo "check-deliverables: $*" >&2; exit 1; }

expect_format() {  # file, objdump format
    [ -f "$1" ] || fail "missing $1"
    i686-w64-mingw32-objdump -f "$1" 2>/dev/null | grep -q "file format $2" \
        || x86_64-w64-mingw32-objdump -f "$1" | grep -q "file format $2" || fail "$1 is not $2"
}
for f in Tessivo.exe Pennant32.exe; do
    expect_format "$i686/$f" pei-i386
    expect_format "$x64/$f" pei-x86-64
done
# The stand-ins the program loads from its own folder.
for f in Resources.dll QuarvelAPI.dll; do
    expect_format "$i686/$f" pei-i386
    expect_format "$x64/$f" pei-x86-64
done
for f in "$i686"/*.dll; do [ -e "$f" ] && expect_format "$f" pei-i386; done
for f in "$x64"/*.dll; do [ -e "$f" ] && expect_format "$f" pei-x86-64; done

# The program's manifest asks for accessibility access.
grep -a -q 'uiAccess="true"' "$i686/Tessivo.exe" || fail "Tessivo.exe manifest lacks uiAccess"

# The driver tool is a windowless GUI program that asks for administrator rights.
for f in "$i686/Pennant32.exe" "$x64/Pennant32.exe"; do
    grep -a -q 'level="requireAdministrator"' "$f" || fail "$f manifest does not require administrator rights"
    headers=$(x86_64-w64-mingw32-objdump -p "$f")  # whole, so grep -q cannot cut objdump off under pipefail
    grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "$f is not a Windows GUI program"
done

# The tracker library is bound by plain function names, also in the 32-bit build.
if [ -f "$i686/QuarvelAPI.dll" ]; then
    exports=$(i686-w64-mingw32-objdump -p "$i686/QuarvelAPI.dll" | sed -n '/Ordinal\/Name Pointer/,/^$/p')
    for name in qv_Start qv_Connect qv_SetSampleCallback qv_GetTrackingStatus qv_Calibrate; do
        echo "$exports" | grep -q -E "\] $name\$" || fail "QuarvelAPI.dll does not export $name undecorated"
    done
    echo "$exports" | grep -q '@' && fail "QuarvelAPI.dll exports decorated names"
fi
echo "check-deliverables: ok"
