#!/usr/bin/env bash
# Runs one test program several times in a row under the Wine harness, each run with a time limit,
# to tell a flaky or hanging program from a clean one:
#   repeat-tests.sh <build dir> <test program> <count> [limit seconds, 300] [-- program arguments]
# e.g. repeat-tests.sh build/x86_64 ui_tests 20
# Prints one line per run and then "N of N clean", or how many were clean and which runs failed or
# hung. The output of every run that was not clean is kept (its path is printed). Exit status 0 only
# when every run was clean.
set -uo pipefail

usage() { echo "usage: $0 <build dir> <test program> <count> [limit seconds] [-- program arguments]" >&2; exit 2; }
[ $# -ge 3 ] || usage
build="$(cd "$1" && pwd)" || usage
program="${2%.exe}.exe"
count="$3"
shift 3
limit=300
if [ $# -gt 0 ] && [ "$1" != "--" ]; then limit="$1"; shift; fi
[ "${1:-}" = "--" ] && shift
[[ "$count" =~ ^[1-9][0-9]*$ && "$limit" =~ ^[1-9][0-9]*$ ]] || usage

harness="$(cd "$(dirname "$0")" && pwd)/wine-env.sh"
bin="$build/bin"
[ -f "$bin/$program" ] || { echo "no $bin/$program" >&2; exit 2; }
export TESSIVO_WINE_STATE="$build/wine-env"
"$harness" start || { echo "the Wine environment did not start" >&2; exit 2; }

logs="$(mktemp -d "${TMPDIR:-/tmp}/repeat-${program%.exe}.XXXXXX")"
clean=0
failed=()
hung=()
for ((run = 1; run <= count; run++)); do
    log="$logs/run-$run.log"
    started=$SECONDS
    # A hung program ignores nothing but SIGKILL for sure: it follows 10 s after the limit's SIGTERM.
    (cd "$bin" && timeout --kill-after=10 "$limit" "$harness" run "$program" --gtest_color=no "$@") >"$log" 2>&1
    status=$?
    took=$((SECONDS - started))
    if [ $status -eq 0 ]; then
        clean=$((clean + 1))
        echo "run $run: clean (${took} s)"
        rm -f "$log"
    elif [ $status -eq 124 ] || [ $status -eq 137 ]; then
        hung+=("$run")
        echo "run $run: HUNG, stopped after ${took} s ($log)"
    else
        failed+=("$run")
        echo "run $run: FAILED with exit status $status after ${took} s ($log)"
        grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | sort -u | sed 's/^/    /'
    fi
done

if [ $clean -eq "$count" ]; then
    echo "$count of $count clean"
    rmdir "$logs" 2>/dev/null
    exit 0
fi
echo "$clean of $count clean; failed runs: ${failed[*]:-none}; hung runs: ${hung[*]:-none}; logs in $logs"
exit 1
