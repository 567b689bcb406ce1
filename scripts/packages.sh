# Sourced by the set-up scripts: installs the Debian packages of a list that are not installed
# yet, and nothing when all are. Runs apt as root (directly, or through sudo).
#
#   install_packages PACKAGE...
#
# A package counts as installed only when dpkg says "install ok installed" of it (or "hold ok
# installed": held at its version by the user, which apt-get install would refuse to change): a
# name dpkg does not know, a package never installed, one removed with its configuration kept,
# one selected for removal and one left half-installed or half-configured are all missing and
# get installed. A failing apt-get
# ends the calling script with a message that names the packages.
#
# No service a package brings is started during the installation: a policy-rc.d refuses every
# start while apt runs (a policy file already in place is left as it is).

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Prints the given packages that are not fully installed, one per line.
missing_packages() {
    local installed p
    # One query for all. dpkg-query exits 1 when any name is unknown to it; the names it knows
    # are still in its answer, so its status is not an error here.
    installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null || true; } |
        awk '($2 == "install" || $2 == "hold") && $3 == "ok" && $4 == "installed" {
            printf "%s ", $1 }')"
    for p in "$@"; do
        [[ "$installed" == *" $p "* ]] || echo "$p"
    done
}

install_packages() {
    local missing=()
    mapfile -t missing < <(missing_packages "$@")
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "setup: installing ${missing[*]}"
    if ! $SUDO apt-get update -qq; then
        echo "setup: apt-get update failed; could not install: ${missing[*]}" >&2
        exit 1
    fi
    local policy=/usr/sbin/policy-rc.d ours=no status=0
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
        $SUDO chmod +x "$policy"
        ours=yes
    fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" || status=$?
    if [ "$ours" = yes ]; then $SUDO rm -f "$policy"; fi
    if [ "$status" -ne 0 ]; then
        echo "setup: apt-get install failed (exit $status); could not install: ${missing[*]}" >&2
        exit 1
    fi
}
