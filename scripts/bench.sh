#!/usr/bin/env bash
# Builds a release build with the benchmarks and runs every bench-* program inside a private
# session (see test-env.sh), printing one table: measure, figure, goal. A program that fails gets a
# row of its own saying so, the others still run, and the command then ends with a failure; finding
# no bench program at all is a failure too. Each bench has the null device as standard input. The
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

# Helpers the benches start (bench-echo-host) are no benches.
mapfile -t programs < <(find "$build/bench" -type f -name 'bench-*' -perm -u+x \
    ! -name 'bench-echo-host' | sort)
if [ "${#programs[@]}" -eq 0 ]; then
    echo "bench.sh: no bench-* program in $build/bench, so nothing was measured" >&2
    exit 1
fi

printf '%s\t%s\t%s\n' "measure" "figure" "goal"
status=0
for program in "${programs[@]}"; do
    code=0
    # Standard input is nobody's: a bench that reads it gets an end at once, not the terminal.
    "$here/test-env.sh" "$program" </dev/null || code=$?
    if [ "$code" -ne 0 ]; then
        if [ "$code" -gt 128 ]; then
            outcome="failed (signal $((code - 128)))"
        else
            outcome="failed (exit $code)"
        fi
        printf '%s\t%s\t%s\n' "$(basename "$program")" "$outcome" "exit 0"
        status=1
    fi
done
exit "$status"
