#!/usr/bin/env bash
# The README's commands on a fresh machine: makes a minimal Debian 12 (debootstrap
# --variant=minbase, nothing installed beyond it), puts a clean export of the checkout into it
# (git archive) and runs there, as root in a chroot with a clean environment:
#   demo        bash scripts/demo.sh
#   setup       bash scripts/setup.sh, then a check that it left no system service enabled
#   configure   cmake with the default options, in a folder of its own
#   test build  the tests, without sanitizers, in the demonstration's Release build folder
#               (its programs are built already, so only the tests are compiled)
#   tests       every test of that build (ctest): the real servers, the SOCKS proxies, the
#               console program end to end and the windowed program's tests among them
# Each step's output goes to a log; a step that fails ends the check with the last lines of its
# log, and a failed tests step with the output of each failed test (the whole log is kept in the
# cache folder, see below).
#
# The machine is one whose host name resolves nowhere, as on many minimal systems and
# containers: the chroot runs in a UTS namespace of its own named mirsand-fresh-machine.invalid,
# its /etc/hosts names localhost only, and the tests step is not run when the name resolves
# there (the host's /etc/hosts and host name are left alone).
#
#   bash scripts/fresh_machine.sh [COMMIT]      # default: HEAD
#
# MIRSAND_JOBS sets the parallel jobs of the builds and the tests (default: the processors).
#
# Exits 0 when every step passed, 1 when one failed, 2 when the check cannot be made on this
# machine (not root, no debootstrap or unshare, no Debian package source in apt's
# configuration), 3 when it cannot be made from this checkout (not a git checkout, as an export
# is, or one without COMMIT); it says which.
#
# Debian's packages come from the source this machine's own apt configuration names (its
# sources files, read at run time); an apt proxy configured for http is used as well.
#
# Kept between runs, in MIRSAND_FRESH_CACHE (default /var/cache/mirsand-fresh-machine): the
# pristine base, made once, and the packages apt downloaded inside it, so that a later run only
# copies the base and downloads what changed. Runs on one machine take turns (a lock in that
# folder). /proc, /dev and the package folder are mounted into the copy for the run and
# unmounted again whatever happens; the copy is removed at the end.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-HEAD}
suite=bookworm
cache=${MIRSAND_FRESH_CACHE:-/var/cache/mirsand-fresh-machine}
step_timeout=80m # far beyond what a step needs, even on a busy machine
tail_lines=40
jobs=${MIRSAND_JOBS:-$(nproc)}
host_name=mirsand-fresh-machine.invalid

say() { echo "fresh machine: $*"; }
cannot() {
    echo "fresh machine: cannot run here: $*" >&2
    exit 2
}

[ "$(id -u)" -eq 0 ] || cannot "it needs root (debootstrap, chroot, mount)"
command -v debootstrap >/dev/null || cannot "debootstrap is not installed (scripts/setup.sh installs it)"
command -v unshare >/dev/null || cannot "unshare (util-linux) is not installed"
if ! git -C "$repo" rev-parse --git-dir >/dev/null 2>&1; then
    echo "fresh machine: cannot run from this checkout: $repo is not a git checkout (an export" \
        "has no .git), and the check puts a git archive of a commit on the fresh machine" >&2
    exit 3
fi
if ! git -C "$repo" rev-parse --verify --quiet "$commit^{commit}" >/dev/null; then
    echo "fresh machine: cannot run from this checkout: it holds no commit $commit" >&2
    exit 3
fi

# Prints "URI SUITE" for every enabled deb entry of apt's sources, one-line and deb822 files.
apt_sources() {
    local dir list
    dir=$(apt-config dump --format '%v%n' Dir::Etc::sourceparts 2>/dev/null | head -n 1)
    list=$(apt-config dump --format '%v%n' Dir::Etc::sourcelist 2>/dev/null | head -n 1)
    python3 - "/etc/apt/${list:-sources.list}" "/etc/apt/${dir:-sources.list.d}" <<'EOF'
import glob, os, re, sys

listfile, partsdir = sys.argv[1], sys.argv[2]
def one_line(path):
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.split("#", 1)[0].strip()
        line = re.sub(r"\[[^]]*\]", " ", line)
        fields = line.split()
        if len(fields) >= 3 and fields[0] == "deb":
            print(fields[1], fields[2])
def deb822(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    for stanza in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in stanza.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and key:
                fields[key] += " " + line.strip()
            elif ":" in line:
                key, value = line.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
        if fields.get("enabled", "yes").lower() == "no":
            continue
        if "deb" not in fields.get("types", "").split():
            continue
        for uri in fields.get("uris", "").split():
            for suite in fields.get("suites", "").split():
                print(uri, suite)
if os.path.isfile(listfile):
    one_line(listfile)
for path in sorted(glob.glob(os.path.join(partsdir, "*.list"))):
    one_line(path)
for path in sorted(glob.glob(os.path.join(partsdir, "*.sources"))):
    deb822(path)
EOF
}
sources=$(apt_sources) || cannot "could not read apt's sources"
# The main archive: the source of the suite itself; its -updates and -security sources join it
# in the new system's apt configuration, as on an installed Debian 12.
mirror=$(awk -v s="$suite" '$2 == s { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || cannot "apt's sources name no Debian package source for $suite"
chroot_sources=$(awk -v s="$suite" '$2 == s || $2 == s "-updates" || $2 == s "-security" {
        print "deb " $1 " " $2 " main" }' <<<"$sources" | awk '!seen[$0]++')
proxy=$(apt-config dump --format '%v%n' Acquire::http::Proxy 2>/dev/null | head -n 1)
if [ -n "$proxy" ] && [ "$proxy" != DIRECT ]; then export http_proxy=$proxy; fi

# Ends the processes whose root is under a folder and unmounts everything mounted under it,
# innermost first (lazily when busy). Returns 1, after naming them, when mounts remain: the
# folder must then not be removed, which would reach into them (the host's /dev).
release() { # folder
    local folder pid point left
    folder=$(cd "$1" && pwd -P) || return 0
    for pid in $(find /proc -mindepth 2 -maxdepth 2 -name root -printf '%h %l\n' 2>/dev/null |
        awk -v folder="$folder" '$2 == folder || index($2, folder "/") == 1 {
            sub("^/proc/", "", $1); print $1 }'); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    for point in $(awk -v prefix="$folder/" 'index($5, prefix) == 1 { print $5 }' \
        /proc/self/mountinfo | sort -r); do
        umount "$point" 2>/dev/null || umount -l "$point" ||
            echo "fresh machine: could not unmount $point" >&2
    done
    left=$(awk -v prefix="$folder/" 'index($5, prefix) == 1 { print $5 }' /proc/self/mountinfo)
    if [ -n "$left" ]; then
        echo "fresh machine: still mounted, so $folder is left in place:" >&2
        echo "$left" >&2
        return 1
    fi
}

mkdir -p "$cache"
exec 9>"$cache/lock"
if ! flock -n 9; then
    say "waiting for another run on this machine to finish"
    flock 9
fi

base="$cache/base-$suite"
if [ ! -e "$base/.complete" ]; then
    say "making the pristine $suite base in $base (once per machine)"
    # debootstrap mounts /proc and more in the new system while it works, and may leave them
    # when it fails.
    if [ -e "$base.new" ]; then
        release "$base.new" || exit 1
        rm -rf "$base.new"
    fi
    start=$SECONDS
    status=0
    debootstrap --variant=minbase "$suite" "$base.new" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        status=$?
    release "$base.new" || exit 1
    if [ "$status" -ne 0 ]; then
        echo "fresh machine: debootstrap failed (exit $status); the last lines of $cache/debootstrap.log:" >&2
        tail -n "$tail_lines" "$cache/debootstrap.log" | sed 's/^/    /' >&2
        exit 1
    fi
    rm -rf "$base"
    touch "$base.new/.complete"
    mv "$base.new" "$base"
    say "base made in $((SECONDS - start)) s"
fi

run=$(mktemp -d "$cache/run.XXXXXX")
root="$run/root"

cleanup() {
    local status=$?
    trap - EXIT INT TERM
    release "$run" || exit 1
    rm -rf "$run"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mount_into() { # mount arguments..., mount point
    if ! mount "$@"; then
        echo "fresh machine: could not mount ${*: -1}" >&2
        exit 1
    fi
}

start=$SECONDS
cp -a "$base" "$root"
rm -f "$root/.complete"
mkdir -p "$cache/archives" "$root/var/cache/apt/archives" "$root/root/mirsand"
printf '%s\n' "$chroot_sources" >"$root/etc/apt/sources.list"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# An installed system's files, but for the line that would name the machine itself.
printf '%s\n' "$host_name" >"$root/etc/hostname"
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
git -C "$repo" archive --format=tar "$commit" | tar -x -C "$root/root/mirsand"
# What the tests use of a running system: processes and sockets (/proc), devices, terminals,
# shared memory, sysfs.
mount_into -t proc proc "$root/proc"
mount_into -t sysfs sysfs "$root/sys"
mount_into --bind /dev "$root/dev"
mount_into --bind /dev/pts "$root/dev/pts"
mount_into -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
mount_into --bind "$cache/archives" "$root/var/cache/apt/archives"
say "$(git -C "$repo" rev-parse --short "$commit") on a copy of the minimal $suite base ($((SECONDS - start)) s)"

# A login's environment, nothing of this one's (no compiler cache, no sanitizer settings), on a
# machine of its own name (a UTS namespace; the host keeps its name).
in_chroot() { # shell command
    local environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
        HOME=/root LANG=C.UTF-8 TERM=dumb)
    if [ -n "${http_proxy:-}" ]; then environment+=("http_proxy=$http_proxy"); fi
    timeout --kill-after=30s "$step_timeout" \
        unshare --uts /bin/sh -c 'hostname "$0" && exec "$@"' "$host_name" \
        chroot "$root" /usr/bin/env -i "${environment[@]}" /bin/bash -c "cd /root/mirsand && $1"
}

# Prints what ctest's output (--output-on-failure) says of each test that failed: its result
# line and its output, up to the next test's line.
failed_tests_output() { # log
    awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { show = !/( Passed|\*\*\*Skipped) +[0-9.]+ sec$/ }
        /^ *Start +[0-9]+: / { show = 0 }
        /^[0-9]+% tests passed/ { show = 0 }
        show' "$1"
}

# Says ctest's closing in this check's words, "tests: N passed, N failed" (", N skipped" when
# any): ctest counts a skipped test among the passed ones and lists it as "(Skipped)".
say_test_counts() { # log
    local total failures skips closing
    read -r total failures < <(sed -n \
        's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\2 \1/p' "$1") ||
        return 0
    skips=$(grep -c '^[[:space:]]*[0-9]* - .* (Skipped)$' "$1" || true)
    closing="$((total - failures - skips)) passed, $failures failed"
    if [ "$skips" -gt 0 ]; then closing+=", $skips skipped"; fi
    say "tests: $closing"
}

step() { # name, shell command
    local name=$1 log="$run/${1// /-}.log" status=0 began=$SECONDS
    say "$name: ${2%%$'\n'*}"
    in_chroot "$2" >"$log" 2>&1 </dev/null || status=$?
    if [ "$name" = tests ]; then say_test_counts "$log"; fi
    if [ "$status" -eq 0 ]; then
        say "$name: passed ($((SECONDS - began)) s)"
        return 0
    fi
    if [ "$status" -eq 124 ]; then
        echo "fresh machine: $name: stopped after $step_timeout" >&2
    else
        echo "fresh machine: $name FAILED (exit $status, $((SECONDS - began)) s)" >&2
    fi
    local kept="$cache/failed-${name// /-}.log"
    cp "$log" "$kept"
    if [ "$name" = tests ] && grep -q '^[0-9]*% tests passed' "$log"; then
        echo "fresh machine: the output of each test that failed (all of it: $kept):" >&2
        failed_tests_output "$log" | head -n 2000 | sed 's/^/    /' >&2
        sed -n '/^[0-9]*% tests passed/,$p' "$log" | sed 's/^/    /' >&2
    elif [ -s "$log" ]; then
        echo "fresh machine: the last lines of its output (all of it: $kept):" >&2
        tail -n "$tail_lines" "$log" | sed 's/^/    /' >&2
    else
        echo "fresh machine: it printed nothing" >&2
    fi
    exit 1
}

step demo "bash scripts/demo.sh"
# The set-up leaves no system service enabled, with or without systemd: no SysV start link and
# no systemd link of vsftpd or dante-server.
step setup "bash scripts/setup.sh && enabled=\$(ls -d /etc/rc[2-5].d/S*vsftpd \
    /etc/rc[2-5].d/S*danted /etc/systemd/system/multi-user.target.wants/vsftpd.service \
    /etc/systemd/system/multi-user.target.wants/danted.service 2>/dev/null || true) &&
    if [ -n \"\$enabled\" ]; then
        echo \"fresh machine: the set-up left system services enabled: \$enabled\" >&2; exit 1
    fi"
step configure "cmake -S . -B build-default"
# The demonstration's Release folder already holds the programs' build: compiling the tests
# there is the shortest way to them (a folder of their own would compile everything again).
step "test build" "cmake -S . -B build -DMIRSAND_BUILD_TESTS=ON >/dev/null &&
    cmake --build build -j $jobs"
# The case the tests are run in: the machine's host name resolves nowhere (the set-up must not
# have added it to /etc/hosts).
if in_chroot 'getent hosts "$(hostname)"' >"$run/host-name.log" 2>&1; then
    echo "fresh machine: the host name $host_name resolves in the fresh machine:" >&2
    sed 's/^/    /' "$run/host-name.log" >&2
    echo "fresh machine: the tests must run where it does not (is it in its /etc/hosts?)" >&2
    exit 1
fi
step tests "ctest --test-dir build -j $jobs --output-on-failure"
# Packages that can no longer be downloaded are of no use to a later run.
in_chroot "apt-get autoclean -qq" >/dev/null 2>&1 || true
say "passed ($((SECONDS - start)) s)"
