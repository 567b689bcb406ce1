#!/usr/bin/env bash
# The test set-up: installs everything the build, the tests and the benchmarks need, the test
# servers included, and makes the system account the test servers log in with. Leaves no server
# enabled or running as a system service. Idempotent, and quick when all is present. Run as
# root (or through sudo) on Debian 12. (The demonstration needs much less: scripts/demo.sh.)
set -Eeuo pipefail
# Whatever ends the script early says what it was.
trap 'echo "setup: stopped: \"$BASH_COMMAND\" failed (exit $?, line $LINENO)" >&2' ERR

repo=$(cd "$(dirname "$0")/.." && pwd)
servers_dir="$repo/.cache/servers"
package_user=setup
source "$repo/scripts/packages.sh"

# Build and test tools, libraries, Qt 6 for the windowed program and its tests, the test servers
# that install side by side, the libraries the unpacked servers link, the benchmarks' peers and
# tools, and debootstrap for the test command's fresh-machine check.
packages=(
    build-essential cmake g++ clang libclang-rt-14-dev pkg-config git
    libssl-dev libxml2-dev libgtest-dev libgmock-dev libbenchmark-dev
    openssl ca-certificates python3 python3-pyftpdlib python3-openssl
    vsftpd dante-server microsocks
    libhiredis0.14 libmemcached11 libmemcachedutil2 libpcre2-posix3 libsodium23
    lftp rclone time bc
    qt6-base-dev libqt6svg6 fonts-dejavu-core
    debootstrap
)
# proftpd and pure-ftpd conflict with vsftpd as packages: they are unpacked instead.
unpacked=(proftpd-core proftpd-mod-crypto pure-ftpd)

install_packages "${packages[@]}"

# The tests run the servers themselves, on 127.0.0.1 with configurations of their own. The
# packages enable their system services (vsftpd would serve local users on port 21 after the
# next boot, dante its default configuration): disable them. With systemctl (whether or not
# systemd runs the machine: --no-reload) that also turns their SysV start links off; without it
# (a minimal system, a container) update-rc.d turns the SysV start links off and removes the
# systemd link the package made all the same.
declare -A pid_files=([vsftpd]=/run/vsftpd/vsftpd.pid [danted]=/run/danted.pid)
for service in vsftpd danted; do
    if command -v systemctl >/dev/null; then
        if [ "$(systemctl is-enabled "$service.service" 2>/dev/null)" = enabled ]; then
            echo "setup: disabling the system service $service"
            $SUDO systemctl --no-reload disable "$service.service"
        fi
        if systemctl is-active --quiet "$service.service" 2>/dev/null; then
            echo "setup: stopping the system service $service"
            $SUDO systemctl stop "$service.service"
        fi
        continue
    fi
    if compgen -G "/etc/rc[2-5].d/S*$service" >/dev/null ||
        [ -e "/etc/systemd/system/multi-user.target.wants/$service.service" ]; then
        echo "setup: disabling the system service $service (SysV start links, systemd link)"
        $SUDO update-rc.d "$service" disable >/dev/null
    fi
    # Running only when the process its pid file names is the daemon (the init scripts' own
    # status answers are not to be trusted: dante's says 0 either way, vsftpd's counts any
    # vsftpd, a test server's too).
    if [ -x "/etc/init.d/$service" ] &&
        start-stop-daemon --status --pidfile "${pid_files[$service]}" --exec "/usr/sbin/$service"; then
        echo "setup: stopping the system service $service"
        $SUDO service "$service" stop
    fi
done

# proftpd and pure-ftpd are unpacked into .cache/servers, not installed; the test fixtures run
# them from there. Only their own packages are unpacked: the libraries they link are in the
# list above and installed with apt. The folder is unpacked again whenever the list of unpacked
# packages changes (the stamp holds the list), into a new folder that then takes the old one's
# place, so that tests running from the old one meanwhile do not see it half-made.
# .cache may be a link to a cache shared by several checkouts; a link that leads to no folder
# holds nothing and is replaced by a folder of this checkout's own.
if [ -L "$repo/.cache" ] && [ ! -d "$repo/.cache/" ]; then
    rm "$repo/.cache"
fi
stamp="$servers_dir/.unpacked"
if [ "$(cat "$stamp" 2>/dev/null)" != "${unpacked[*]}" ]; then
    echo "setup: unpacking ${unpacked[*]} into $servers_dir"
    new_dir="$servers_dir.new.$$"
    rm -rf "$new_dir"
    mkdir -p "$new_dir/debs"
    if ! (cd "$new_dir/debs" && apt-get download "${unpacked[@]}" >/dev/null); then
        echo "setup: apt-get download failed; could not unpack: ${unpacked[*]}" >&2
        rm -rf "$new_dir"
        exit 1
    fi
    for deb in "$new_dir"/debs/*.deb; do
        if ! dpkg-deb -x "$deb" "$new_dir/root"; then
            echo "setup: could not unpack $deb" >&2
            rm -rf "$new_dir"
            exit 1
        fi
    done
    printf '%s\n' "${unpacked[*]}" >"$new_dir/.unpacked"
    if [ -e "$servers_dir" ]; then mv "$servers_dir" "$servers_dir.old.$$"; fi
    mv "$new_dir" "$servers_dir"
    rm -rf "$servers_dir.old.$$"
fi
# Every program and library unpacked must find the libraries it links on this machine (a
# library another package brought to the developers' machines may be missing on a fresh one):
# ldd names each missing one, and a missing one ends the set-up here instead of failing every
# test that starts the server. Checked again whenever the unpacked folder or the installed
# packages (dpkg's status file) changed since the last check that passed.
libraries_stamp="$servers_dir/.libraries-found"
libraries_state="$(cat "$stamp") $(stat -c %Y /var/lib/dpkg/status)"
if [ "$(cat "$libraries_stamp" 2>/dev/null)" != "$libraries_state" ]; then
    missing_libraries=$(find "$servers_dir/root" -type f | sort | while read -r file; do
        magic=""
        LC_ALL=C read -r -n 4 magic <"$file" || true
        if [ "$magic" = $'\177ELF' ]; then
            { ldd "$file" 2>/dev/null || true; } |
                awk -v file="${file#"$servers_dir/root"}" \
                    '$2 == "=>" && $3 == "not" { print $1 " (" file ")" }'
        fi
    done)
    if [ -n "$missing_libraries" ]; then
        echo "setup: the unpacked servers (${unpacked[*]}) need libraries this machine lacks:" >&2
        sed 's/^/    /' <<<"$missing_libraries" >&2
        echo "setup: install the packages that hold them (and add them to scripts/setup.sh's" \
            "list)" >&2
        exit 1
    fi
    printf '%s\n' "$libraries_state" >"$libraries_stamp"
fi

# A system account for the test servers that log in through the system (vsftpd through PAM,
# dante's username method against the shadow file). Its password is generated here, once per
# machine, and kept in a root-only file that the test fixtures read. The account is good for
# nothing else:
# - no login shell (nologin) and an empty home, which vsftpd enters before the test root;
# - expired since 1970: the account check of every PAM service that uses pam_unix (login, su,
#   ssh, cron) refuses it, whatever the password; the password check alone does not look at
#   the expiry, so dante, which compares the password itself, still accepts it;
# - the test vsftpd logs in through a PAM service of its own, which admits this one account,
#   checks its password without the failure delay, and stands in for the expiry check with
#   the same user test (Debian's own vsftpd service would also want a login shell).
account=mirsand-ftp
account_home=/var/lib/mirsand-ftp
account_file=/etc/mirsand-tests/ftp-account
new_account=no
if ! id "$account" >/dev/null 2>&1; then
    echo "setup: creating the test account $account"
    new_account=yes
    $SUDO useradd --system --no-create-home --home-dir "$account_home" \
        --shell /usr/sbin/nologin "$account"
fi
if [ "$(getent passwd "$account" | cut -d: -f6,7)" != "$account_home:/usr/sbin/nologin" ]; then
    $SUDO usermod --home "$account_home" --shell /usr/sbin/nologin "$account"
fi
if [ ! -d "$account_home" ]; then
    $SUDO install -d -m 755 -o "$account" -g "$account" "$account_home"
fi
if [ "$new_account" = yes ] || ! $SUDO test -s "$account_file"; then
    echo "setup: generating the password of the test account $account"
    $SUDO install -d -m 700 "$(dirname "$account_file")"
    password=$(head -c 64 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
    echo "$account:$password" | $SUDO chpasswd
    printf '%s\n%s\n' "$account" "$password" | $SUDO tee "$account_file" >/dev/null
    $SUDO chmod 600 "$account_file"
fi
pam_service=/etc/pam.d/mirsand-test-ftp
pam_text="auth required pam_succeed_if.so quiet user = $account
auth required pam_unix.so nodelay
account required pam_succeed_if.so quiet user = $account
session required pam_permit.so"
if [ "$(cat "$pam_service" 2>/dev/null)" != "$pam_text" ]; then
    printf '%s\n' "$pam_text" | $SUDO tee "$pam_service" >/dev/null
fi
# Expired last, once the test service no longer asks pam_unix about the account.
if [ "$($SUDO getent shadow "$account" | cut -d: -f8)" != 1 ]; then
    echo "setup: expiring the test account $account for every service but the test servers"
    $SUDO usermod --expiredate 1970-01-02 "$account"
fi
echo "setup: ready"
