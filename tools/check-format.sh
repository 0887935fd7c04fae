#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says: tools/check-format.sh
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
[ "${1:-}" = "--fix" ] && mode=(-i)
git ls-files -z '*.cpp' '*.h' | xargs -0 -r -P "$(nproc)" -n 20 clang-format "${mode[@]}" \
    || { echo "check-format: run tools/check-format.sh --fix" >&2; exit 1; }
