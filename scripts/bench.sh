#!/usr/bin/env bash
# Builds a release build with the benchmarks and runs every bench-* program inside a private
# session (see test-env.sh), printing one table: measure, figure, goal. A program that fails gets a
# row of its own saying so, the others still run, and the command then ends with a failure. The
# test command runs each bench once in a short mode that judges no figure; this is where they
# measure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

# Everything before the table goes to standard error, so that standard output is the table alone.
"$here/install-deps.sh" >&2

build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF \
    -DQUORVEL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >&2

printf '%s\t%s\t%s\n' "measure" "figure" "goal"
status=0
while read -r program; do
    code=0
    "$here/test-env.sh" "$program" || code=$?
    if [ "$code" -ne 0 ]; then
        if [ "$code" -gt 128 ]; then
            outcome="failed (signal $((code - 128)))"
        else
            outcome="failed (exit $code)"
        fi
        printf '%s\t%s\t%s\n' "$(basename "$program")" "$outcome" "exit 0"
        status=1
    fi
done < <(find "$build/bench" -type f -name 'bench-*' -perm -u+x ! -name 'bench-echo-host' | sort)
exit "$status"
