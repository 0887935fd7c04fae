#!/usr/bin/env bash
# Installs what is needed, builds both architectures and runs every test under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh" i686
"$root/tools/build.sh" x86_64
"$root/tests/check-deliverables.sh" "$root/build/i686/bin" "$root/build/x86_64/bin"
cd "$root/build/x86_64"
# A test program that fails is run once more: the connection tests start real server processes
# under Wine, whose first window can be slow on a loaded machine.
ctest --output-on-failure -j2 --repeat until-pass:2
