#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test inside a private session (see test-env.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

# Run as root for another user, the folders this makes in the tree go to that user however the
# run ends, so that their scripts/run.sh builds beside them and they remove them without root:
# build/ itself when this made it, the tests' builds with all they hold. That user is the one who
# called sudo, or else (su -c, which names nobody) the owner of the checkout. In a checkout that
# root owns, as root alone, nothing changes hands.
owner=""
if [ "$(id -u)" -eq 0 ]; then
    if [ -n "${SUDO_UID:-}" ] && [ -n "${SUDO_GID:-}" ]; then
        owner="$SUDO_UID:$SUDO_GID"
    elif [ "$(stat -c %u "$root")" -ne 0 ]; then
        owner=$(stat -c %u:%g "$root")
    fi
fi
if [ -n "$owner" ]; then
    made_build=no
    [ -e "$root/build" ] || made_build=yes
    # give FOLDER [chown's options]: true when it is given or not there.
    give() {
        [ -e "$1" ] || return 0
        chown "${@:2}" "$owner" "$1" && return 0
        echo "test.sh: $1 could not be given to user ${owner%%:*}" >&2
        return 1
    }
    give_back() {
        local status=$? given=yes
        if [ "$made_build" = yes ]; then give "$root/build" || given=no; fi
        give "$root/build/asan" -R || given=no
        give "$root/build/fuzz" -R || given=no
        if [ "$given" = no ] && [ "$status" -eq 0 ]; then status=1; fi
        exit "$status"
    }
    trap give_back EXIT
fi

"$here/install-deps.sh" runtime build test
# The sources keep their form: a file clang-format would change fails the command before the build.
"$here/check-format.sh"

build="$root/build/asan"
# Warnings are errors here, so that the build stays free of them. The benchmarks are built with
# the tests, and each runs once among them in its short mode (label "bench"): a change in what a
# bench drives fails here rather than in scripts/bench.sh.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON \
    -DQUORVEL_BUILD_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$here/test-env.sh" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300

# The windows again in the fonts of the desktops people have (scripts/fonts/): lines, glyphs and
# the colours thin strokes reach differ from font to font. A Japanese desktop's also in Japanese,
# where its font draws the Latin letters too. The Japanese locale is made for these runs alone
# (LOCPATH), leaving the machine's own locales as they are.
locales="$build/locales"
mkdir -p "$locales"
localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8"
for run in "japanese C.UTF-8" "japanese ja_JP.UTF-8" "kde C.UTF-8"; do
    read -r fonts language <<<"$run"
    echo "test.sh: the windows in the fonts \"$fonts\", in $language" >&2
    env -u LC_ALL -u LC_MESSAGES -u LC_CTYPE -u LANGUAGE LANG="$language" LOCPATH="$locales" \
        QUORVEL_TEST_FONTS="$fonts" "$here/test-env.sh" \
        ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 -L 'look|ui|shell'
done

# Fuzz stage: the decoders of untrusted input under libFuzzer (clang), each for a short fixed
# time from its seed corpus. A crash, a sanitizer report or a leak fails the command.
fuzz_build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_FUZZ=ON >/dev/null
cmake --build "$fuzz_build" -j "$(nproc)"
"$here/test-env.sh" ctest --test-dir "$fuzz_build" --output-on-failure -j "$(nproc)" -L fuzz
