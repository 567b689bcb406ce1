#!/usr/bin/env bash
# Mirsand against the tools people would otherwise use to keep a server tree equal to a local
# one: lftp ("mirror -R --delete --parallel=N") and rclone ("sync", FTP backend), with the same
# number of connections, on the same generated trees, against vsftpd, proftpd and pure-ftpd on
# 127.0.0.1. Two floors go with them, measured in the same run: a minimal FTP client that knows
# the plan and sends only what the protocol needs (bench/floors.py), and for the large files a
# plain TCP copy of the same bytes. After every run the server's tree is checked against the
# local one; a peer that leaves it different on any row of a server is no peer on that server.
#
# The rows of the group "link" run through bench/delayproxy.py, which gives every connection
# (control and data) a round trip of --rtt-ms (50 ms unless told), as a server elsewhere has:
# 2 000 files of 1-8 KiB in 100 directories, all new (A), no change (C) and 10 % changed (D),
# each with 1, 4 and 10 connections; Mirsand copies the file times there. The proxy logs every
# command, so these rows also show what each tool sent (bench/command_counts.py).
#
# Prints, per server, the medians and minima of every row, Mirsand against the better correct
# peer and against the floors, the commands of the link rows, the peak memory of Mirsand's
# no-change run on 50 000 files and the machine's load.
#
#   bash bench/compare_peers.sh                 # every row, 5 runs each (many hours)
#   bash bench/compare_peers.sh --runs 2        # fewer runs of every row
#   bash bench/compare_peers.sh --servers "proftpd pure-ftpd"
#   bash bench/compare_peers.sh --rows "large"  # only some groups of rows: small, large, many, link
#   bash bench/compare_peers.sh --tools "mirsand minimal"  # only some of the tools
#   bash bench/compare_peers.sh --rows link --rtt-ms 50 --rate-mbit 100  # the link's figures
#   bash bench/compare_peers.sh --rows link --connections 10  # the link rows of 10 connections
#   bash bench/compare_peers.sh --rows link --keep-logs logs  # each run's command log kept
#   bash bench/compare_peers.sh --rows link --link-rows "C D"  # no upload of A before C and D
#   bash bench/compare_peers.sh --baseline old/MirsandCli --tools "mirsand baseline"
#   bash bench/compare_peers.sh --cli build-release/src/console/MirsandCli  # no build of its own
#   bash bench/compare_peers.sh --quick         # the same rows scaled down, to try the script
#
# --link-rows names the link rows to run (A, C, D; all unless told). Without A, every run of C
# and of D starts from the local tree copied onto the server's disk with its file times, as an
# upload that copied the times leaves it, instead of from the tool's own upload: the short rows
# can then be run many times.
#
# --baseline adds the tool "baseline": another MirsandCli run like Mirsand, to measure a change
# in pairs. The tools take turns row by row, in reverse order every other run.
#
# Needs root (vsftpd logs in the system test account made by scripts/setup.sh; the other two
# servers run as nobody with accounts of their own, as the test fixtures start them). For the
# link rows each server is started again with passive ports from a range of its own below the
# system's ephemeral ports (3 000 from --passive-base for vsftpd, the next 3 000 for proftpd,
# then pure-ftpd; 10000 unless told): the proxy makes a data connection reach the server 1.5
# round trips late, and it must never meet a port that another server on this machine took over
# meanwhile. Runs of the script at the same time need bases 9 000 apart. The other rows leave the
# ports to the system: a range runs dry when thousands of transfers a second leave their ports
# waiting.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
quick=no runs=5 servers="vsftpd proftpd pure-ftpd" groups="small large many link"
tools="mirsand lftp rclone minimal" rtt_ms=50 rate_mbit=0 baseline="" prebuilt="" passive_base=10000
link_connections="1 4 10" keep_logs="" link_rows="A C D"
while [ $# -gt 0 ]; do
    case "$1" in
    --quick) quick=yes ;;
    --runs) runs=$2; shift ;;
    --servers) servers=$2; shift ;;
    --rows) groups=$2; shift ;;
    --tools) tools=$2; shift ;;
    --rtt-ms) rtt_ms=$2; shift ;;
    --rate-mbit) rate_mbit=$2; shift ;;
    --baseline) baseline=$(realpath "$2"); shift ;;
    --cli) prebuilt=$(realpath "$2"); shift ;;
    --passive-base) passive_base=$2; shift ;;
    --connections) link_connections=$2; shift ;;
    --keep-logs) keep_logs=$(realpath "$2"); shift ;;
    --link-rows) link_rows=$2; shift ;;
    *) echo "usage: $0 [--quick] [--runs N] [--servers \"vsftpd proftpd pure-ftpd\"]" \
        "[--rows \"small large many link\"] [--tools \"mirsand lftp rclone minimal baseline\"]" \
        "[--rtt-ms MS] [--rate-mbit M] [--baseline MirsandCli] [--cli MirsandCli]" \
        "[--passive-base PORT] [--connections \"1 4 10\"] [--keep-logs FOLDER]" \
        "[--link-rows \"A C D\"]" >&2
    exit 2
    ;;
    esac
    shift
done
for row in $link_rows; do
    case "$row" in
    A | C | D) ;;
    *) echo "bench: unknown link row $row (A, C, D)" >&2; exit 2 ;;
    esac
done
for group in $groups; do
    case "$group" in
    small | large | many | link) ;;
    *) echo "bench: unknown group of rows $group (small, large, many, link)" >&2; exit 2 ;;
    esac
done
for tool in $tools; do
    case "$tool" in
    mirsand | lftp | rclone | minimal) ;;
    baseline)
        if [ -z "$baseline" ]; then
            echo "bench: the tool baseline needs --baseline MirsandCli" >&2
            exit 2
        fi
        ;;
    *) echo "bench: unknown tool $tool (mirsand, lftp, rclone, minimal, baseline)" >&2; exit 2 ;;
    esac
done
if [ -n "$baseline" ] && [[ " $tools " != *" baseline "* ]]; then
    tools="$tools baseline"
fi
# Whether the group of rows is to be run.
wanted() { [[ " $groups " == *" $1 "* ]]; }

if [ "$quick" = yes ]; then
    small_dirs=20 small_per_dir=25 large_count=4 large_mib=8 many_dirs=100 many_per_dir=50
    link_dirs=10 link_per_dir=20
else
    small_dirs=200 small_per_dir=25 large_count=20 large_mib=50 many_dirs=1000 many_per_dir=50
    link_dirs=100 link_per_dir=20
fi

cd "$repo"
bash scripts/setup.sh >/dev/null
# The compiler's output is shown only when the build fails: the results stay readable.
if [ -n "$prebuilt" ]; then
    cli=$prebuilt
    scramble="$(dirname "$prebuilt")/MirsandPassword"
else
    build_log=$(mktemp)
    if ! { cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMIRSAND_SANITIZE= \
        -DMIRSAND_WERROR=OFF -DMIRSAND_BUILD_TESTS=OFF -DMIRSAND_BUILD_BENCH=OFF &&
        cmake --build build-bench -j "${BENCH_BUILD_JOBS:-$(nproc)}" \
            --target MirsandCli MirsandPassword; } >"$build_log" 2>&1; then
        cat "$build_log" >&2
        rm -f "$build_log"
        echo "bench: the build failed" >&2
        exit 1
    fi
    rm -f "$build_log"
    cli="$repo/build-bench/src/console/MirsandCli"
    scramble="$repo/build-bench/src/console/MirsandPassword"
fi
floors="$repo/bench/floors.py"
proxy="$repo/bench/delayproxy.py"
counts="$repo/bench/command_counts.py"
servers_root="$repo/.cache/servers/root"
source "$repo/scripts/project_file.sh"

umask 077
work=$(mktemp -d /var/tmp/mirsand-bench.XXXXXX)
chmod 755 "$work"
server_pid="" proxy_pid=""
stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=""
    fi
}
stop_proxy() {
    if [ -n "$proxy_pid" ]; then
        kill "$proxy_pid" 2>/dev/null || true
        wait "$proxy_pid" 2>/dev/null || true
        proxy_pid=""
    fi
}
cleanup() {
    stop_proxy
    stop_server
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/config" "$work/empty"
results="$work/results.tsv"
commands="$work/commands.tsv"
: >"$results"
: >"$commands"

wait_for_port() { # port
    for _ in $(seq 1 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "bench: no server answers on port $1" >&2
    exit 1
}
# The proxy listens once its port shows in the kernel's table; a probe connection would reach
# the server and the command log.
wait_for_listener() { # port
    local hex
    hex=$(printf '%04X' "$1")
    for _ in $(seq 1 100); do
        if grep -q "^ *[0-9]*: 0100007F:$hex 00000000:0000 0A" /proc/net/tcp; then return 0; fi
        sleep 0.05
    done
    echo "bench: the delay proxy does not listen on port $1" >&2
    exit 1
}
# The delay proxy in front of the server, with a command log of its own; sets tool_port.
start_proxy() { # log
    tool_port=$(free_port)
    /usr/bin/python3 "$proxy" --listen-port "$tool_port" --target-port "$port" \
        --rtt-ms "$rtt_ms" --rate-mbit "$rate_mbit" --log "$1" 2>>"$work/proxy.err" &
    proxy_pid=$!
    wait_for_listener "$tool_port"
}
free_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
random_secret() { head -c 18 /dev/urandom | base64 | tr -d '/+='; }

# --- The servers. Each start sets port, root (on disk), remote (the root as the tools name it),
# user, password and listing (what the minimal client lists with). ---
passive_ranges=no
# With passive_ranges=yes: the server's configuration lines for its passive ports, from the
# format given the first and last port of the index-th range of --passive-base.
passive_lines() { # format index
    if [ "$passive_ranges" = yes ]; then
        local first=$((passive_base + 3000 * $2))
        # shellcheck disable=SC2059
        printf "$1" "$first" "$((first + 2999))"
    fi
}
start_server() { # server
    case "$1" in
    vsftpd) start_vsftpd ;;
    proftpd) start_proftpd ;;
    pure-ftpd) start_pureftpd ;;
    *) echo "bench: unknown server $1" >&2; exit 2 ;;
    esac
}
start_vsftpd() {
    local account_file=/etc/mirsand-tests/ftp-account
    user=$(sed -n 1p "$account_file")
    password=$(sed -n 2p "$account_file")
    root="$work/vsftpd/root" remote="$root" listing=list-mdtm
    mkdir -p "$root"
    chmod 755 "$work/vsftpd"
    chown "$user:" "$root"
    port=$(free_port)
    cat >"$work/vsftpd/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
local_root=$root
chroot_local_user=NO
secure_chroot_dir=$work/empty
pam_service_name=mirsand-test-ftp
userlist_enable=NO
tcp_wrappers=NO
seccomp_sandbox=NO
use_localtime=NO
connect_from_port_20=NO
pasv_enable=YES
$(passive_lines "pasv_min_port=%s\npasv_max_port=%s" 0)
port_enable=YES
max_clients=0
max_per_ip=0
idle_session_timeout=600
data_connection_timeout=600
syslog_enable=NO
xferlog_enable=NO
log_ftp_protocol=NO
EOF
    /usr/sbin/vsftpd "$work/vsftpd/vsftpd.conf" >"$work/vsftpd/output.log" 2>&1 &
    server_pid=$!
    wait_for_port "$port"
}
# proftpd and pure-ftpd run once per connection under tests/servers/inetd.py, as in the tests.
start_per_connection() { # folder program...
    local folder=$1
    shift
    rm -f "$folder/ready"
    /usr/bin/python3 "$repo/tests/servers/inetd.py" "$folder/ready" "$@" \
        >"$folder/output.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 100); do
        if [ -s "$folder/ready" ]; then break; fi
        sleep 0.1
    done
    port=$(cat "$folder/ready")
    wait_for_port "$port"
}
make_nobody_account() { # folder passwd-suffix
    user=tester password=$(random_secret)
    root="$1/root" remote=/
    mkdir -p "$root"
    chmod 755 "$1"
    chown 65534:65534 "$root"
    local hash
    hash=$(openssl passwd -6 "$password")
    printf '%s:%s:65534:65534::%s:%s\n' "$user" "$hash" "$root" "$2" >"$1/passwd"
}
start_proftpd() {
    local folder="$work/proftpd"
    make_nobody_account "$folder" /bin/sh
    listing=mlsd
    printf 'nogroup:x:65534:\n' >"$folder/group"
    cat >"$folder/proftpd.conf" <<EOF
ServerType inetd
ServerName "Mirsand bench proftpd"
DefaultServer on
UseIPv6 off
SocketBindTight on
User nobody
Group nogroup
WtmpLog off
UseReverseDNS off
ScoreboardFile $folder/proftpd.scoreboard
PidFile $folder/proftpd.pid
ModulePath $servers_root/usr/lib/proftpd
<IfModule mod_delay.c>
  DelayEngine off
</IfModule>
<IfModule mod_auth_pam.c>
  AuthPAM off
</IfModule>
<IfModule mod_ctrls.c>
  ControlsEngine off
</IfModule>
AuthOrder mod_auth_file.c
AuthUserFile $folder/passwd
AuthGroupFile $folder/group
RequireValidShell off
UseFtpUsers off
DefaultRoot ~
TimesGMT on
AllowOverwrite on
Umask 022
MaxLoginAttempts 1000
$(passive_lines "PassivePorts %s %s" 1)
SystemLog $folder/proftpd.log
TransferLog NONE
EOF
    start_per_connection "$folder" "$servers_root/usr/sbin/proftpd" -c "$folder/proftpd.conf"
}
start_pureftpd() {
    local folder="$work/pure-ftpd"
    mkdir -p "$folder"
    make_nobody_account "$folder" ""
    listing=mlsd
    # The home "<root>/./" makes pure-ftpd chroot the user there.
    printf '%s:%s:65534:65534::%s/./::::::::::::\n' "$user" \
        "$(openssl passwd -6 "$password")" "$root" >"$folder/passwd"
    "$servers_root/usr/bin/pure-pw" mkdb "$folder/pureftpd.pdb" -f "$folder/passwd" >/dev/null
    local range=()
    if [ "$passive_ranges" = yes ]; then
        range=(--passiveportrange "$(passive_lines "%s:%s" 2)")
    fi
    start_per_connection "$folder" "$servers_root/usr/sbin/pure-ftpd" \
        --login "puredb:$folder/pureftpd.pdb" --noanonymous --chrooteveryone --dontresolve \
        --ipv4only --displaydotfiles --minuid 1 --umask 133:022 --maxidletime 60 --tls 0 \
        "${range[@]}"
}

# --- The tools, each given the connection count and the local tree. What a user does once
# and not on every run (writing a project file or a script, obscuring a password) is done by
# prepare_<tool>, before the clock starts; run_<tool> is what is timed. ---
prepare_mirsand() { # connections local-folder
    local stored
    stored=$(printf '%s\n' "$password" | XDG_CONFIG_HOME="$work/config" "$scramble")
    write_project_file "$work/bench.mirsand" "" \
        localRoot="$2" hostName=127.0.0.1 port="$tool_port" remoteRoot="$remote" \
        encryption=plain anonymous=0 userName="$user" password="$stored" connectionCount="$1" \
        transferMode=passive copyFileTime="$copy_times"
}
run_cli() { # program
    local out
    out=$(XDG_CONFIG_HOME="$work/config" "$1" "$work/bench.mirsand" -update -q)
    case "$out" in
    "Update completed" | "There are no changes for uploading") ;;
    *) echo "bench: $1 failed: $out" >&2; return 1 ;;
    esac
}
run_mirsand() { run_cli "$cli"; } # connections local-folder
prepare_baseline() { prepare_mirsand "$@"; }
run_baseline() { run_cli "$baseline"; }
prepare_lftp() { # connections local-folder
    cat >"$work/lftp.script" <<EOF
set ftp:ssl-allow no
set ftp:passive-mode yes
set net:max-retries 2
set net:reconnect-interval-base 1
set cmd:fail-exit yes
open -u "$user","$password" -p $tool_port 127.0.0.1
mirror -R --delete --parallel=$1 "$2" "$remote"
EOF
}
run_lftp() { # connections local-folder
    lftp -f "$work/lftp.script" >"$work/lftp.out" 2>&1 || {
        cat "$work/lftp.out" >&2
        return 1
    }
}
prepare_rclone() { # connections local-folder
    : >"$work/rclone.conf"
    rclone_password=$(printf '%s\n' "$password" | rclone obscure -)
}
run_rclone() { # connections local-folder
    RCLONE_CONFIG="$work/rclone.conf" RCLONE_FTP_HOST=127.0.0.1 RCLONE_FTP_PORT="$tool_port" \
        RCLONE_FTP_USER="$user" RCLONE_FTP_PASS="$rclone_password" \
        rclone sync "$2" ":ftp:$remote" --ftp-concurrency "$1" --transfers "$1" --checkers "$1" \
        --stats 0 >"$work/rclone.out" 2>&1 || {
        cat "$work/rclone.out" >&2
        return 1
    }
}
prepare_minimal() { :; }
minimal_mode=upload
run_minimal() { # connections local-folder
    BENCH_PASSWORD="$password" /usr/bin/python3 "$floors" minimal 127.0.0.1 "$tool_port" "$user" \
        "$remote" "$2" "$minimal_mode" "$1" "$listing" "$work/changed.list"
}

# --- Trees, checks and timing. ---
generate() { # folder dirs files-per-dir min-bytes max-bytes
    /usr/bin/python3 - "$@" <<'EOF'
import os, random, sys, time
folder, dirs, per_dir, low, high = sys.argv[1], *map(int, sys.argv[2:])
rng = random.Random(7)
# Edited an hour ago, as a site's files usually are when it is uploaded: a server that lists
# times to the minute only cannot tell a file edited in the minute of its upload from a newer
# one.
edited = time.time() - 3600
for d in range(dirs):
    path = os.path.join(folder, "d%04d" % d)
    os.makedirs(path, exist_ok=True)
    for f in range(per_dir):
        name = os.path.join(path, "f%03d.bin" % f)
        with open(name, "wb") as out:
            out.write(rng.randbytes(rng.randint(low, high)))
        os.utime(name, (edited, edited))
EOF
}
# A copy of the tree with every tenth file changed, a quarter of those at the same size; the
# changed files' times lie two minutes ahead, later than any upload so far even on a server
# that keeps upload times and lists them to the minute. Names the changed files in
# changed.list.
make_changed_copy() { # folder copy
    rm -rf "$2"
    cp -a "$1" "$2"
    /usr/bin/python3 - "$2" "$work/changed.list" <<'EOF'
import os, random, sys, time
folder, listing = sys.argv[1], sys.argv[2]
rng = random.Random(11)
names = sorted(os.path.relpath(os.path.join(p, f), folder)
               for p, _, files in os.walk(folder) for f in files)
changed = names[::10]
edited = time.time() + 120
for i, name in enumerate(changed):
    path = os.path.join(folder, name)
    size = os.path.getsize(path)
    if i % 4 != 0:
        size += rng.randint(1, 4096)
    with open(path, "wb") as out:
        out.write(rng.randbytes(size))
    os.utime(path, (edited, edited))
with open(listing, "w") as out:
    out.write("\n".join(changed) + "\n")
EOF
}
digest() { # folder: names, kinds, sizes and contents of everything below
    (cd "$1" && find . -mindepth 1 -printf '%y %P %s\n' | grep -v '^d' | LC_ALL=C sort | md5sum &&
        find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort | md5sum &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r cat | md5sum) | md5sum
}
clear_server() { find "$root" -mindepth 1 -delete; }
# Whether the link row (A, C, D) is to be run.
link_row() { [[ " $link_rows " == *" $1 "* ]]; }
# The local tree copied onto the server's disk with its file times, owned as the server's root
# is: what an upload that copies the times leaves there. The root keeps its own owner and mode.
place_on_server() { # local-folder
    local owner mode
    owner=$(stat -c %u:%g "$root")
    mode=$(stat -c %a "$root")
    clear_server
    cp -a "$1/." "$root/"
    chown -R "$owner" "$root"
    chmod "$mode" "$root"
    sync
}
# The first upload of a freshly made tree took twice as long as the ones after it, whichever
# tool ran it (the file system's first writes of that much data): an untimed copy on the
# server's disk pays that before any tool is timed.
warm_up() { # local-folder
    cp -r "$1" "$root/warm-up"
    sync
    clear_server
    sync
}
declare -A wrong
via_proxy=no copy_times=0 tool_port=""
# The tools in the order of a run: as given, reversed every other run.
ordered_tools() { # run
    if [ $(($1 % 2)) -eq 1 ]; then
        echo "$tools"
    else
        echo "$tools" | tr ' ' '\n' | tac | tr '\n' ' '
    fi
}
measure() { # server row tool connections local-folder [keep-server]
    local server=$1 row=$2 tool=$3 n=$4 folder=$5 keep=${6:-}
    if [ -z "$keep" ]; then clear_server; fi
    tool_port=$port
    if [ "$via_proxy" = yes ]; then
        : >"$work/proxy.log"
        start_proxy "$work/proxy.log"
    fi
    "prepare_$tool" "$n" "$folder"
    sync
    local start end elapsed verdict=ok
    start=$(date +%s.%N)
    if ! "run_$tool" "$n" "$folder"; then verdict=failed; fi
    end=$(date +%s.%N)
    elapsed=$(echo "$end - $start" | bc -l)
    if [ "$via_proxy" = yes ]; then
        # The last replies (QUIT's) reach the log; the server sees the client leave.
        sleep "$(echo "($rtt_ms * 2 + 100) / 1000" | bc -l)"
        stop_proxy
        if [ -n "$keep_logs" ]; then
            mkdir -p "$keep_logs"
            cp "$work/proxy.log" "$keep_logs/$server, $row, $tool, $(date +%H%M%S).log"
        fi
        printf '%s\t%s\t%s\t%s\n' "$server" "$row" "$tool" \
            "$(/usr/bin/python3 "$counts" "$work/proxy.log" "$link_count" "$((link_dirs + 1))" \
                "$rtt_ms")" >>"$commands"
    fi
    if [ "$verdict" = ok ] && [ "$(digest "$folder")" != "$(digest "$root")" ]; then
        verdict=wrong
    fi
    if [ "$verdict" != ok ]; then
        case "$tool" in
        mirsand | baseline | minimal)
            echo "bench: $tool $verdict on $server ($row)" >&2
            exit 1
            ;;
        esac
        wrong["$server,$tool"]=1
    fi
    printf '%s\t%s\t%s\t%s\t%s\n' "$server" "$row" "$tool" "$elapsed" "$verdict" >>"$results"
    printf '  %-10s %-36s %-8s %8.2f s %s\n' "$server" "$row" "$tool" "$elapsed" "$verdict"
}

small="$work/small"
if wanted small; then generate "$small" "$small_dirs" "$small_per_dir" 1024 16384; fi
small_count=$((small_dirs * small_per_dir))
large="$work/large"
mkdir -p "$large"
for i in $(seq 1 "$(if wanted large; then echo "$large_count"; else echo 0; fi)"); do
    head -c "$((large_mib * 1048576))" /dev/urandom >"$large/big$i.bin"
    touch -d '1 hour ago' "$large/big$i.bin"
done
large_label="$large_count x $large_mib MiB"
many="$work/many"
if wanted many; then generate "$many" "$many_dirs" "$many_per_dir" 1024 1024; fi
many_count=$((many_dirs * many_per_dir))
link="$work/link"
if wanted link; then generate "$link" "$link_dirs" "$link_per_dir" 1024 8192; fi
link_count=$((link_dirs * link_per_dir))

echo "bench: $(nproc) CPUs; $runs runs of every row; trees in $work"
if wanted link; then
    echo "bench: link rows through the delay proxy, round trip $rtt_ms ms, rate ${rate_mbit} Mbit/s (0: none)"
fi
for server in $servers; do
    start_server "$server"
    printf '%s\tload before\t%s\n' "$server" "$(cut -d' ' -f1-3 /proc/loadavg)" >>"$work/load.tsv"
    echo "bench: $server on 127.0.0.1:$port, load $(cut -d' ' -f1-3 /proc/loadavg)"

    if wanted small; then
        warm_up "$small"
        for run in $(seq 1 "$runs"); do
            for tool in $(ordered_tools "$run"); do
                minimal_mode=upload
                measure "$server" "$small_count small files, 1 conn" "$tool" 1 "$small"
                measure "$server" "$small_count small files, 4 conn" "$tool" 4 "$small"
                minimal_mode=no-change
                measure "$server" "$small_count small files, no change" "$tool" 4 "$small" keep
                make_changed_copy "$small" "$work/small-changed"
                minimal_mode=changed
                measure "$server" "$small_count small files, 10 % changed" "$tool" 4 \
                    "$work/small-changed" keep
            done
        done
        rm -rf "$work/small-changed"
    fi

    if wanted large; then
        warm_up "$large"
        for run in $(seq 1 "$runs"); do
            for tool in $(ordered_tools "$run"); do
                minimal_mode=upload
                measure "$server" "$large_label, 1 conn" "$tool" 1 "$large"
                measure "$server" "$large_label, 4 conn" "$tool" 4 "$large"
            done
            # The plain TCP copy of the same bytes, into files on the server's disk.
            clear_server
            sync
            copied=$(/usr/bin/python3 "$floors" tcp-copy "$large" "$root")
            printf '%s\t%s\t%s\t%s\tok\n' "$server" "$large_label, 1 conn" tcp "$copied" >>"$results"
            printf '%s\t%s\t%s\t%s\tok\n' "$server" "$large_label, 4 conn" tcp "$copied" >>"$results"
            printf '  %-10s %-36s %-8s %8.2f s\n' "$server" "$large_label" tcp "$copied"
        done
    fi

    if wanted many; then
        warm_up "$many"
        for run in $(seq 1 "$runs"); do
            for tool in $(ordered_tools "$run"); do
                minimal_mode=upload
                measure "$server" "$many_count files of 1 KiB, 4 conn" "$tool" 4 "$many"
                minimal_mode=no-change
                measure "$server" "$many_count files of 1 KiB, no change" "$tool" 4 "$many" keep
            done
        done
        # Peak memory of Mirsand's no-change run on the many-files tree (the server holds it now:
        # the last tool's no-change run left it equal).
        if [[ " $tools " == *" mirsand "* ]]; then
            prepare_mirsand 4 "$many"
            XDG_CONFIG_HOME="$work/config" /usr/bin/time -f '%M' -o "$work/rss" \
                "$cli" "$work/bench.mirsand" -update -q >/dev/null
            printf '%s\tpeak memory KiB\t%s\n' "$server" "$(tail -1 "$work/rss")" >>"$work/load.tsv"
        fi
    fi
    if wanted link; then
        clear_server
        stop_server
        passive_ranges=yes
        start_server "$server"
        passive_ranges=no
        warm_up "$link"
        # Through the proxy, with the file times copied: what a site kept in sync over the
        # internet takes. Each tool's run of C and D starts from the tree its A left.
        via_proxy=yes copy_times=1
        for run in $(seq 1 "$runs"); do
            for n in $link_connections; do
                for tool in $(ordered_tools "$run"); do
                    if link_row A; then
                        minimal_mode=upload
                        measure "$server" "A: all new, $n conn" "$tool" "$n" "$link"
                    fi
                    if link_row C; then
                        if ! link_row A; then place_on_server "$link"; fi
                        minimal_mode=no-change
                        measure "$server" "C: no change, $n conn" "$tool" "$n" "$link" keep
                    fi
                    if link_row D; then
                        if ! link_row A; then place_on_server "$link"; fi
                        make_changed_copy "$link" "$work/link-changed"
                        minimal_mode=changed
                        measure "$server" "D: 10 % changed, $n conn" "$tool" "$n" \
                            "$work/link-changed" keep
                    fi
                done
            done
        done
        via_proxy=no copy_times=0
        rm -rf "$work/link-changed"
    fi
    printf '%s\tload after\t%s\n' "$server" "$(cut -d' ' -f1-3 /proc/loadavg)" >>"$work/load.tsv"
    clear_server
    stop_server
done

echo
/usr/bin/python3 - "$results" "$work/load.tsv" "$runs" "$commands" <<'EOF'
import statistics, sys
from collections import OrderedDict, defaultdict
results, loads, runs, commands = sys.argv[1:5]
times = defaultdict(list)
rows = OrderedDict()
wrong = defaultdict(set)
tools = set()
for line in open(results):
    server, row, tool, seconds, verdict = line.rstrip("\n").split("\t")
    rows.setdefault(server, OrderedDict())[row] = True
    tools.add(tool)
    if verdict != "ok":
        wrong[server].add(tool)
    else:
        times[server, row, tool].append(float(seconds))
info = defaultdict(dict)
for line in open(loads):
    server, what, value = line.rstrip("\n").split("\t")
    info[server][what] = value
sent = defaultdict(list)
for line in open(commands):
    server, row, tool, count, trips, per_file, per_directory, session, verbs = \
        line.rstrip("\n").split("\t")
    sent[server, row, tool].append((int(count), int(trips), float(per_file),
                                    float(per_directory), int(session), verbs))
def cell(values):
    if not values:
        return "-"
    return "%.2f (%.2f)" % (statistics.median(values), min(values))
def ratio(a, b):
    return "%.2f" % (statistics.median(a) / statistics.median(b)) if a and b else "-"
def paired(a, b):
    # The runs of two tools in the same round are a pair: the median of the differences, and
    # in how many pairs the first was faster.
    pairs = list(zip(a, b))
    if not pairs:
        return "-"
    return "%+.2f s, %d of %d" % (statistics.median(x - y for x, y in pairs),
                                  sum(x < y for x, y in pairs), len(pairs))
baseline = "baseline" in tools
columns = ["mirsand"] + (["baseline"] if baseline else []) + ["lftp", "rclone", "minimal", "tcp"]
names = {"mirsand": "Mirsand", "baseline": "baseline", "lftp": "lftp", "rclone": "rclone",
         "minimal": "minimal client", "tcp": "TCP copy"}
for server, server_rows in rows.items():
    peers = [p for p in ("lftp", "rclone") if p not in wrong[server]]
    print("### %s (median (minimum) of %s runs, seconds)" % (server, runs))
    print()
    print("Load average before %s, after %s. Peers that left the tree different: %s."
          % (info[server].get("load before"), info[server].get("load after"),
             ", ".join(sorted(wrong[server] & {"lftp", "rclone"})) or "none"))
    print()
    print("| row | %s | / better peer | / minimal | / TCP copy |%s"
          % (" | ".join(names[c] for c in columns), " Mirsand - baseline |" if baseline else ""))
    print("|---|%s--:|--:|--:|%s" % ("--:|" * len(columns), "--:|" if baseline else ""))
    for row in server_rows:
        m = times[server, row, "mirsand"]
        best = min((times[server, row, p] for p in peers if times[server, row, p]),
                   key=statistics.median, default=[])
        print("| %s | %s | %s | %s | %s |%s" % (
            row, " | ".join(cell(times[server, row, c]) for c in columns),
            ratio(m, best), ratio(m, times[server, row, "minimal"]),
            ratio(m, times[server, row, "tcp"]),
            " %s |" % paired(m, times[server, row, "baseline"]) if baseline else ""))
    link_rows = [row for row in server_rows if any((server, row, t) in sent for t in tools)]
    if link_rows:
        print()
        print("Commands through the proxy, medians of the runs: all commands, round trips (waits "
              "for the server), file commands per file of the tree, directory commands per "
              "directory, session commands; what the last run sent.")
        print()
        print("| row | tool | commands | round trips | per file | per directory | session | sent |")
        print("|---|---|--:|--:|--:|--:|--:|---|")
        for row in link_rows:
            for tool in columns:
                runs_sent = sent.get((server, row, tool))
                if not runs_sent:
                    continue
                med = lambda i: statistics.median(r[i] for r in runs_sent)
                print("| %s | %s | %d | %d | %.2f | %.2f | %d | %s |" % (
                    row, names[tool], med(0), med(1), med(2), med(3), med(4), runs_sent[-1][5]))
    kib = info[server].get("peak memory KiB")
    if kib:
        print()
        print("Peak memory of Mirsand's no-change run on the many-files tree: %.1f MiB."
              % (int(kib) / 1024))
    print()
EOF
