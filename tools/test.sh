#!/usr/bin/env bash
# Installs what is needed, checks the layout, builds both architectures with warnings as errors
# and runs every test under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
SECONDS=0
"$root/tools/check-format.sh"
"$root/tools/check-includes.sh"
"$root/tools/build.sh" i686 "$root/build/i686" -DTESSIVO_WERROR=ON
"$root/tools/build.sh" x86_64 "$root/build/x86_64" -DTESSIVO_WERROR=ON
echo "Both builds done in ${SECONDS} s"
"$root/tests/check-deliverables.sh" "$root/build/i686/bin" "$root/build/x86_64/bin"
cd "$root/build/x86_64"
# The environments run side by side (tests/CMakeLists.txt); half the cores' worth of test programs
# at a time leaves room for the programs they start (with three quarters, timing checks of real key
# presses, dwells and window moves missed their marks).
jobs=$(( $(nproc) / 2 )); [ "$jobs" -ge 2 ] || jobs=2
# A test program that fails is run once more, for two failures not yet mended: a program ended by a
# session-end notice that did not end in time (one of ten full runs), and the deadlock inside libX11
# between a layered window's update and Mesa's software GL (a hung ui_tests). One that fails twice
# fails the run. tests/harness/repeat-suite.sh runs the suite with no second try.
ctest --output-on-failure -j"$jobs" --repeat until-pass:2
