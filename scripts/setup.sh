#!/usr/bin/env bash
# Installs everything the build, the tests, the demonstration and the benchmarks need.
# Idempotent, and quick when all is present. Run as root (or through sudo) on Debian 12.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
servers_dir="$repo/.cache/servers"

# Build and test tools, libraries, and the test servers that install side by side.
packages=(
    build-essential cmake g++ clang libclang-rt-14-dev pkg-config git
    libssl-dev libxml2-dev libgtest-dev libgmock-dev libbenchmark-dev
    openssl ca-certificates python3 python3-pyftpdlib python3-openssl
    vsftpd dante-server microsocks
    libhiredis0.14 libmemcached11 libmemcachedutil2 libpcre2-posix3
    lftp rclone time bc
    qt6-base-dev libqt6svg6 fonts-dejavu-core
)
# proftpd and pure-ftpd conflict with vsftpd as packages: they are unpacked instead.
unpacked=(proftpd-core proftpd-mod-crypto pure-ftpd)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    $SUDO apt-get update -qq
    # Servers must not start as system services when installed.
    policy=/usr/sbin/policy-rc.d
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
        $SUDO chmod +x "$policy"
        trap '$SUDO rm -f "$policy"' EXIT
    fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Unpack the conflicting servers (and any library they need that is not installed) into
# .cache/servers; the test fixtures run them from there.
stamp="$servers_dir/.unpacked-${#unpacked[@]}"
if [ ! -e "$stamp" ]; then
    echo "setup: unpacking ${unpacked[*]} into $servers_dir"
    rm -rf "$servers_dir"
    mkdir -p "$servers_dir/debs"
    (cd "$servers_dir/debs" && apt-get download "${unpacked[@]}" >/dev/null)
    for deb in "$servers_dir"/debs/*.deb; do
        dpkg-deb -x "$deb" "$servers_dir/root"
    done
    touch "$stamp"
fi
# A system account for the test servers that log in through the system (vsftpd through PAM,
# dante's username method). It has no login shell and an empty home (vsftpd enters the home
# before the test root); its password is generated here, once per machine, and kept in a
# root-only file that the test fixtures read.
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
if [ "$(getent passwd "$account" | cut -d: -f6)" != "$account_home" ]; then
    $SUDO usermod --home "$account_home" "$account"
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
# The PAM service the test vsftpd uses: the password check alone (Debian's own vsftpd service
# also wants a login shell, which the test account must not have), without the failure delay.
pam_service=/etc/pam.d/mirsand-test-ftp
pam_text='auth required pam_unix.so nodelay
account required pam_unix.so
session required pam_permit.so'
if [ "$(cat "$pam_service" 2>/dev/null)" != "$pam_text" ]; then
    printf '%s\n' "$pam_text" | $SUDO tee "$pam_service" >/dev/null
fi
echo "setup: ready"
