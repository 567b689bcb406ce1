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
    lftp rclone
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
echo "setup: ready"
