#!/usr/bin/env bash
# Mirsand against the tools people would otherwise use to keep a server tree equal to a local
# one: lftp ("mirror -R --delete --parallel=N") and rclone ("sync", FTP backend), with the same
# number of connections, on the same generated trees, against vsftpd on 127.0.0.1. After every
# run the server's tree is checked against the local one. Prints wall times, the ratios
# Mirsand/lftp and Mirsand/rclone, the single-transfer loopback ceiling for the large files, and
# the peak memory of Mirsand's no-change run on 50 000 files.
#
#   bash bench/compare_peers.sh            # the full rows (a few GiB of disk, some minutes)
#   bash bench/compare_peers.sh --quick    # the same rows, scaled down, to try the script
#
# Needs root (vsftpd logs in the system test account made by scripts/setup.sh).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
quick=no
if [ "${1:-}" = "--quick" ]; then quick=yes; fi

if [ "$quick" = yes ]; then
    small_dirs=20 small_per_dir=25 large_count=4 large_mib=8 many_dirs=100 many_per_dir=50
else
    small_dirs=200 small_per_dir=25 large_count=20 large_mib=50 many_dirs=1000 many_per_dir=50
fi

cd "$repo"
bash scripts/setup.sh >/dev/null
# The compiler's output is shown only when the build fails: the results stay readable.
build_log=$(mktemp)
if ! { cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMIRSAND_SANITIZE= \
    -DMIRSAND_WERROR=OFF -DMIRSAND_BUILD_TESTS=OFF -DMIRSAND_BUILD_BENCH=OFF &&
    cmake --build build-bench -j "$(nproc)" --target MirsandCli MirsandPassword; } \
    >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    echo "bench: the build failed" >&2
    exit 1
fi
rm -f "$build_log"
cli="$repo/build-bench/src/console/MirsandCli"
scramble="$repo/build-bench/src/console/MirsandPassword"
source "$repo/scripts/project_file.sh"

umask 077
work=$(mktemp -d /var/tmp/mirsand-bench.XXXXXX)
chmod 755 "$work"
vsftpd_pid=""
cleanup() {
    if [ -n "$vsftpd_pid" ]; then
        kill "$vsftpd_pid" 2>/dev/null || true
        wait "$vsftpd_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# --- The server: vsftpd, standalone on a free loopback port, logging nothing. ---
account_file=/etc/mirsand-tests/ftp-account
user=$(sed -n 1p "$account_file")
password=$(sed -n 2p "$account_file")
root="$work/root"
mkdir -p "$root" "$work/empty" "$work/config"
chown "$user:" "$root"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$work/vsftpd.conf" <<EOF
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
port_enable=YES
max_clients=0
max_per_ip=0
idle_session_timeout=600
data_connection_timeout=600
syslog_enable=NO
xferlog_enable=NO
log_ftp_protocol=NO
EOF
/usr/sbin/vsftpd "$work/vsftpd.conf" >"$work/vsftpd.log" 2>&1 &
vsftpd_pid=$!
for _ in $(seq 1 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.1
done

# --- The three tools, each given the connection count and the local tree. ---
stored_password=$(printf '%s\n' "$password" | XDG_CONFIG_HOME="$work/config" "$scramble")
run_mirsand() { # connections local-folder
    write_project_file "$work/bench.mirsand" "" \
        localRoot="$2" hostName=127.0.0.1 port="$port" remoteRoot="$root" encryption=plain \
        anonymous=0 userName="$user" password="$stored_password" connectionCount="$1" \
        transferMode=passive
    local out
    out=$(XDG_CONFIG_HOME="$work/config" "$cli" "$work/bench.mirsand" -update -q)
    case "$out" in
    "Update completed" | "There are no changes for uploading") ;;
    *) echo "bench: MirsandCli failed: $out" >&2; return 1 ;;
    esac
    last_note="$out"
}
run_lftp() { # connections local-folder
    cat >"$work/lftp.script" <<EOF
set ftp:ssl-allow no
set ftp:passive-mode yes
set net:max-retries 2
set net:reconnect-interval-base 1
set cmd:fail-exit yes
open -u "$user","$password" -p $port 127.0.0.1
mirror -R --delete --parallel=$1 "$2" "$root"
EOF
    lftp -f "$work/lftp.script" >"$work/lftp.out" 2>&1 || {
        cat "$work/lftp.out" >&2
        return 1
    }
    last_note=""
}
obscured=$(printf '%s\n' "$password" | rclone obscure -)
run_rclone() { # connections local-folder
    : >"$work/rclone.conf"
    RCLONE_CONFIG="$work/rclone.conf" RCLONE_FTP_HOST=127.0.0.1 RCLONE_FTP_PORT="$port" \
        RCLONE_FTP_USER="$user" RCLONE_FTP_PASS="$obscured" \
        rclone sync "$2" ":ftp:$root" --ftp-concurrency "$1" --transfers "$1" --checkers "$1" \
        --stats 0 >"$work/rclone.out" 2>&1 || {
        cat "$work/rclone.out" >&2
        return 1
    }
    last_note=""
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
digest() { # folder: names, kinds, sizes and contents of everything below
    (cd "$1" && find . -mindepth 1 -printf '%y %P %s\n' | grep -v '^d' | LC_ALL=C sort | md5sum &&
        find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort | md5sum &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r cat | md5sum) | md5sum
}
clear_server() { find "$root" -mindepth 1 -delete; }
check_server() { # local-folder tool row
    if [ "$(digest "$1")" != "$(digest "$root")" ]; then
        echo "bench: after $2 ($3) the server differs from the local tree" >&2
        exit 1
    fi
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
elapsed=0
timed() { # command...
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    elapsed=$(echo "$end - $start" | bc -l)
}

declare -A times
rows=()
measure() { # row tool connections local-folder [keep-server]
    local row=$1 tool=$2 n=$3 folder=$4 keep=${5:-}
    if [ -z "$keep" ]; then clear_server; fi
    sync
    timed "run_$tool" "$n" "$folder"
    check_server "$folder" "$tool" "$row"
    times["$row,$tool"]=$elapsed
    printf '  %-34s %-8s %8.2f s %s\n' "$row" "$tool" "$elapsed" "$last_note"
}

echo "bench: vsftpd on 127.0.0.1:$port; trees in $work"
# Other work on the machine slows the three tools unequally (Mirsand runs a worker thread per
# connection, the others one event loop): the load is printed with the results.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

small="$work/small"
generate "$small" "$small_dirs" "$small_per_dir" 1024 16384
warm_up "$small"
small_count=$((small_dirs * small_per_dir))
for tool in mirsand lftp rclone; do
    measure "$small_count small files, 1 conn" "$tool" 1 "$small"
    measure "$small_count small files, 4 conn" "$tool" 4 "$small"
    measure "$small_count small files, no change" "$tool" 4 "$small" keep
done
rows+=("$small_count small files, 1 conn" "$small_count small files, 4 conn"
    "$small_count small files, no change")
rm -rf "$small"

large="$work/large"
mkdir -p "$large"
for i in $(seq 1 "$large_count"); do
    head -c "$((large_mib * 1048576))" /dev/urandom >"$large/big$i.bin"
    touch -d '1 hour ago' "$large/big$i.bin"
done
warm_up "$large"
large_label="$large_count x $large_mib MiB"
for tool in mirsand lftp rclone; do
    measure "$large_label, 1 conn" "$tool" 1 "$large"
    measure "$large_label, 4 conn" "$tool" 4 "$large"
done
rows+=("$large_label, 1 conn" "$large_label, 4 conn")
# The loopback ceiling: the same bytes as one plain STOR on one data connection.
clear_server
sync
ceiling_start=$(date +%s.%N)
BENCH_PASSWORD="$password" /usr/bin/python3 - "$port" "$user" "$root" "$large" <<'EOF'
import ftplib, os, sys
port, user, root, folder = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
class Concatenated:
    def __init__(self, paths):
        self.files = [open(p, "rb") for p in paths]
    def read(self, size):
        while self.files:
            data = self.files[0].read(size)
            if data:
                return data
            self.files.pop(0).close()
        return b""
ftp = ftplib.FTP()
ftp.connect("127.0.0.1", port)
ftp.login(user, os.environ["BENCH_PASSWORD"])
ftp.cwd(root)
names = sorted(os.listdir(folder))
ftp.storbinary("STOR all.bin", Concatenated([os.path.join(folder, n) for n in names]), 1 << 20)
ftp.quit()
EOF
ceiling=$(echo "$(date +%s.%N) - $ceiling_start" | bc -l)
printf '  %-34s %-8s %8.2f s\n' "$large_label, one plain transfer" ceiling "$ceiling"
rm -rf "$large"
clear_server

many="$work/many"
generate "$many" "$many_dirs" "$many_per_dir" 1024 1024
warm_up "$many"
many_count=$((many_dirs * many_per_dir))
for tool in mirsand lftp rclone; do
    measure "$many_count files of 1 KiB, 4 conn" "$tool" 4 "$many"
    measure "$many_count files of 1 KiB, no change" "$tool" 4 "$many" keep
done
rows+=("$many_count files of 1 KiB, 4 conn" "$many_count files of 1 KiB, no change")

# Peak memory of Mirsand's no-change run on the many-files tree (the server holds it now).
run_mirsand 4 "$many" # writes the project file for this tree
XDG_CONFIG_HOME="$work/config" /usr/bin/time -f '%M' -o "$work/rss" \
    "$cli" "$work/bench.mirsand" -update -q >/dev/null
peak_kib=$(tail -1 "$work/rss")

echo
echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) CPUs"
printf '%-34s %10s %10s %10s %12s %14s\n' row mirsand lftp rclone mirsand/lftp mirsand/rclone
for row in "${rows[@]}"; do
    m=${times["$row,mirsand"]} l=${times["$row,lftp"]} r=${times["$row,rclone"]}
    printf '%-34s %9.2fs %9.2fs %9.2fs %12.2f %14.2f\n' "$row" "$m" "$l" "$r" \
        "$(echo "$m / $l" | bc -l)" "$(echo "$m / $r" | bc -l)"
done
echo
for row in "$large_label, 1 conn" "$large_label, 4 conn"; do
    printf '%-34s mirsand / loopback ceiling (%.2fs): %.2f\n' "$row" "$ceiling" \
        "$(echo "${times["$row,mirsand"]} / $ceiling" | bc -l)"
done
printf 'peak memory of the no-change run on %d files: %.1f MiB\n' "$many_count" \
    "$(echo "$peak_kib / 1024" | bc -l)"
