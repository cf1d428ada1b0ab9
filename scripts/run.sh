#!/usr/bin/env bash
# Installs what running and building need and is missing, builds the programs and starts the
# application. Run it as yourself, in your desktop session: it asks sudo for the packages alone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build/release"

# su_c COMMAND: the line that runs COMMAND as root with su, which asks for root's password.
su_c() {
    local quote="'" escaped="'\\''"
    printf "su -c '%s'" "${1//$quote/$escaped}"
}
# as_root COMMAND: the line that runs COMMAND as root on this machine. A Debian installed with a
# root password has no sudo; su is always there.
as_root() {
    if command -v sudo >/dev/null; then printf 'sudo %s' "$1"; else su_c "$1"; fi
}

# sudo hands the program root's environment without the session's bus and display, and a desktop
# program keeps its state in the home of whoever runs it: refuse before anything is built as root.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}${PKEXEC_UID:-}" ]; then
    cat >&2 <<EOF
run.sh: started through sudo. Pellorim runs as you, in your desktop session (its bus, display
and keyring are yours), so start it without sudo:

    bash scripts/run.sh

It asks sudo for the Debian packages it needs by itself. If your user may not use sudo, install
them first as root with: $(su_c "bash $(printf %q "$here/install-deps.sh") runtime build")
EOF
    exit 1
fi

# A run as root leaves folders that only root can write. Each is named with the smallest way back,
# and nothing is removed: build/ is given back alone (the tests' build beside build/release stays
# as it is), build/release with all it holds, so that its build goes on as yours.
me=$(id -un 2>/dev/null || id -u)
way_back=()
if [ -e "$root/build" ] && [ ! -w "$root/build" ]; then
    way_back+=("$(as_root "chown $me: $(printf %q "$root/build")")")
fi
if [ -e "$build" ] && [ ! -w "$build" ]; then
    way_back+=("$(as_root "chown -R $me: $(printf %q "$build")")")
fi
if [ ${#way_back[@]} -gt 0 ]; then
    echo "run.sh: a build folder belongs to another user (an earlier run as root?) and you cannot" \
        "write it. Make it yours, then run this again:" >&2
    printf '    %s\n' "${way_back[@]}" >&2
    exit 1
fi

"$here/install-deps.sh" runtime build

if [ ! -f "$build/build.ninja" ] || [ ! -x "$build/bin/QuorvelMac" ]; then
    echo "run.sh: building Pellorim in $build (the first build takes some minutes)" >&2
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# Both programs sit in bin/: the application starts the daemon from its own folder.
exec "$build/bin/QuorvelMac" "$@"
