#!/usr/bin/env bash
# Checks the folder rule: a subsystem folder includes only its own headers and those of the
# libraries its CMakeLists.txt links (the folders below it in the README's layer order), so an
# upward include fails here before it becomes a cycle. standins/ and tests/ are outside the rule.
# tools/check-includes.sh
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(core tracking ui gaze services windows program drivertool)
failed=0
for folder in "${folders[@]}"; do
    # The tessivo_<name> libraries the folder's build file links are the folders it may use.
    allowed=" $folder $(grep -oE 'tessivo_[a-z]+' "$folder/CMakeLists.txt" | sed 's/^tessivo_//' \
        | { grep -vxE "subsystem|precompile|$folder" || true; } | sort -u | tr '\n' ' ')"
    while IFS=: read -r file line text; do
        target="${text#*\"}"
        target="${target%%/*}"
        case " ${folders[*]} " in *" $target "*) ;; *) continue ;; esac
        if [[ "$allowed " != *" $target "* ]]; then
            echo "$file:$line: $folder/ may not include $target/ (it links only:$allowed)" >&2
            failed=1
        fi
    done < <(git ls-files -z "$folder" | xargs -0 -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z0-9_]+/' /dev/null)
done
[ "$failed" = 0 ] || { echo "check-includes: a folder includes one above it (README, Layout)" >&2; exit 1; }
