#!/usr/bin/env bash
# The demonstration: installs what it needs, builds the programs, starts a throwaway FTP server
# on 127.0.0.1 (pyftpdlib, a temporary root, a generated password), writes a small local web
# site and a project file for it, and lets MirsandCli list and upload the changes, then upload a
# second round of changes. With --window it then changes the site once more and opens the
# windowed program, Mirsand, on the same project and server; closing the window ends it.
# Everything it makes is removed at the end; the packages and the build folder stay. It makes
# no account and no system service (the test set-up, scripts/setup.sh, installs much more).
#
#   bash scripts/demo.sh [--window]
#
# Exits 0 when the demonstration ran through, 1 when a step failed (it says which), 2 on a
# wrong argument or --window without a display.
set -Eeuo pipefail
# Whatever ends the script early says what it was.
trap 'echo "demo: stopped: \"$BASH_COMMAND\" failed (exit $?, line $LINENO)" >&2' ERR

usage() {
    echo "usage: bash scripts/demo.sh [--window]" >&2
    exit 2
}
window=no
case "$*" in
"") ;;
--window) window=yes ;;
*) usage ;;
esac
# Said before anything is installed or built.
if [ "$window" = yes ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "demo: --window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
    echo "demo: run it from a terminal of a desktop session (with sudo, which keeps DISPLAY)," >&2
    echo "demo: or without --window for the console demonstration alone." >&2
    exit 2
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
package_user=demo
source scripts/packages.sh
# The compiler and build tools, the two libraries the programs link, Qt 6 for the windowed
# program (its X11 and Wayland platforms, the SVG icons, a font), and the FTP server the
# demonstration runs (plain FTP, so without pyOpenSSL).
install_packages build-essential cmake pkg-config libssl-dev libxml2-dev \
    qt6-base-dev libqt6svg6 qt6-wayland fonts-dejavu-core python3 python3-pyftpdlib
# The compiler's output goes to a log that is shown only when the build fails, so that the
# demonstration's own lines are what one reads; of the build tool's progress, a line at every
# tenth of the way and one for each finished part. Without tests and benchmarks the folder builds
# the three programs and their libraries, nothing else; building them as one target (all) keeps
# the build tool's percentage running from 0 to 100 once.
echo "demo: building MirsandCli and Mirsand (the first time takes a few minutes)"
build_log=$(mktemp -t mirsand-demo-build.XXXXXX)
build_progress() {
    awk '/^\[ *[0-9]+%\] / {
            percent = $0; sub(/^\[ */, "", percent); sub(/%.*/, "", percent); percent += 0
            if (/\] Built target /) {
                sub(/^.*Built target /, ""); printf "demo: built %s (%d%%)\n", $0, percent
            } else if (percent >= shown + 10) {
                shown = percent - percent % 10; printf "demo: building, %d%%\n", percent
            }
            fflush()
        }'
}
began=$SECONDS
if ! cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMIRSAND_SANITIZE= -DMIRSAND_WERROR=OFF \
    -DMIRSAND_BUILD_TESTS=OFF -DMIRSAND_BUILD_BENCH=OFF -DMIRSAND_BUILD_UI=ON >"$build_log" 2>&1 ||
    ! cmake --build build -j "$(nproc)" 2>&1 |
    tee -a "$build_log" | build_progress; then
    cat "$build_log" >&2
    echo "demo: the build failed (output above)" >&2
    rm -f "$build_log"
    exit 1
fi
echo "demo: built in $((SECONDS - began)) s"
rm -f "$build_log"
cli="$repo/build/src/console/MirsandCli"
source "$repo/scripts/project_file.sh"
scramble="$repo/build/src/console/MirsandPassword"

umask 077 # the project file holds the (scrambled) password
work=$(mktemp -d -t mirsand-demo.XXXXXX)
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        echo "demo: stopping the FTP server"
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
    echo "demo: removed $work"
}
trap cleanup EXIT

# The server: pyftpdlib under Debian's own Python, on a port the kernel picks.
mkdir -p "$work/server" "$work/site" "$work/config"
chmod 755 "$work" "$work/server"
password=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
cat >"$work/server.json" <<EOF
{
  "root": "$work/server",
  "user": "demo",
  "password": "$password",
  "ready_file": "$work/server.port",
  "command_log": "$work/server.commands"
}
EOF
/usr/bin/python3 tests/servers/pyftpd.py "$work/server.json" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/server.port" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "demo: the FTP server did not start:" >&2
        cat "$work/server.log" >&2
        exit 1
    fi
    sleep 0.1
done
port=$(cat "$work/server.port")
echo "demo: FTP server on 127.0.0.1:$port, user demo, root $work/server"

# A small local site.
site="$work/site"
mkdir -p "$site/css" "$site/images" "$site/about"
printf '<!doctype html>\n<title>Demo</title>\n<h1>Hello</h1>\n' >"$site/index.html"
printf 'body { font-family: sans-serif; }\n' >"$site/css/style.css"
printf '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>\n' >"$site/images/logo.svg"
printf '<!doctype html>\n<title>About</title>\n' >"$site/about/index.html"
printf 'Draft notes\n' >"$site/notes.txt"
printf 'scratch\n' >"$site/editor.tmp"

# The project: the local root, the server and its login, and one exclude pattern.
project="$work/demo.mirsand"
stored_password=$(printf '%s\n' "$password" | XDG_CONFIG_HOME="$work/config" "$scramble")
write_project_file "$project" "*.tmp" \
    localRoot="$site" hostName=127.0.0.1 port="$port" remoteRoot=/ encryption=plain \
    anonymous=0 userName=demo password="$stored_password" connectionCount=3 encoding=utf-8
echo "demo: the project file $project:"
cat "$project"

# The settings folder is a fresh one, so the demonstration does not depend on this user's
# program settings (a default proxy, say).
run() {
    echo
    echo "\$ MirsandCli demo.mirsand $*"
    local status=0
    XDG_CONFIG_HOME="$work/config" "$cli" "$project" "$@" || status=$?
    echo "(exit code $status)"
    return "$status"
}

run -list
run -update
run -list

echo
echo "demo: changing index.html and deleting notes.txt"
printf '<p>Updated.</p>\n' >>"$site/index.html"
rm "$site/notes.txt"
run -list
run -update

echo
echo "demo: the server now holds:"
(cd "$work/server" && find . -mindepth 1 | sort | sed 's|^\./|  |')

if [ "$window" = no ]; then
    exit 0
fi
echo
echo "demo: changing css/style.css and adding contact.html, for the window to show"
printf 'h1 { color: #246; }\n' >>"$site/css/style.css"
printf '<!doctype html>\n<title>Contact</title>\n' >"$site/contact.html"
echo "demo: opening Mirsand on $project; F9 uploads the changes. Close the window to end the"
echo "demo: demonstration: the server and the site are removed then."
status=0
XDG_CONFIG_HOME="$work/config" "$repo/build/src/ui/Mirsand" "$project" || status=$?
echo "demo: Mirsand closed (exit code $status)"
if [ "$status" -ne 0 ]; then
    echo "demo: the windowed program failed (its messages are above)" >&2
    exit 1
fi
