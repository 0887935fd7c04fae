#!/usr/bin/env bash
# Runs the whole test suite several times in a row on a clean checkout of HEAD, as CI runs it, with
# no second try for a failing test program, to tell how many full runs are clean:
#   repeat-suite.sh <count> [cores]
# With cores (e.g. 2), the builds and the runs are pinned to that many cores (taskset), as on a
# smaller CI machine. Each run's ctest output that was not clean is kept (its path is printed);
# the last line says "N of N clean" or which runs failed. Exit status 0 only when every run was clean.
set -uo pipefail

usage() { echo "usage: $0 <count> [cores]" >&2; exit 2; }
count="${1:-}"
cores="${2:-}"
[[ "$count" =~ ^[1-9][0-9]*$ ]] || usage
[ -z "$cores" ] || [[ "$cores" =~ ^[1-9][0-9]*$ ]] || usage

source_tree="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/repeat-suite.XXXXXX")"
git clone -q "$source_tree" "$work/tree" || exit 2
pin=()
[ -z "$cores" ] || pin=(taskset -c "0-$((cores - 1))")

started=$SECONDS
"${pin[@]}" "$work/tree/tools/build.sh" x86_64 "$work/tree/build/x86_64" -DTESSIVO_WERROR=ON >"$work/build.log" 2>&1 ||
    { echo "the build failed ($work/build.log)"; exit 2; }
echo "build: ${cores:-all} cores, $((SECONDS - started)) s"

cd "$work/tree/build/x86_64" || exit 2
jobs=$(( ${cores:-$(nproc)} / 2 )); [ "$jobs" -ge 2 ] || jobs=2
clean=0
failed=()
for ((run = 1; run <= count; run++)); do
    log="$work/run-$run.log"
    started=$SECONDS
    if "${pin[@]}" ctest --output-on-failure -j"$jobs" >"$log" 2>&1; then
        clean=$((clean + 1))
        echo "run $run: clean ($((SECONDS - started)) s)"
        rm -f "$log"
    else
        failed+=("$run")
        echo "run $run: FAILED after $((SECONDS - started)) s ($log)"
        grep -E '\*\*\*(Failed|Timeout)|^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | sort -u | sed 's/^/    /'
    fi
done

if [ $clean -eq "$count" ]; then
    echo "$count of $count clean"
    rm -rf "$work"
    exit 0
fi
echo "$clean of $count clean; failed runs: ${failed[*]}; logs in $work"
exit 1
