# Sourced by the set-up scripts: installs the Debian packages of a list that are not installed
# yet, and nothing when all are. Runs apt as root (directly, or through sudo).
#
#   install_packages PACKAGE...
#
# No service a package brings is started during the installation: a policy-rc.d refuses every
# start while apt runs (a policy file already in place is left as it is).

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

install_packages() {
    local missing=() p installed
    # One query for all: a name dpkg does not know is left out of its answer.
    installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null |
        awk '$3 == "ok" && $4 == "installed" { printf "%s ", $1 }')"
    for p in "$@"; do
        [[ "$installed" == *" $p "* ]] || missing+=("$p")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "setup: installing ${missing[*]}"
    $SUDO apt-get update -qq
    local policy=/usr/sbin/policy-rc.d ours=no status=0
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
        $SUDO chmod +x "$policy"
        ours=yes
    fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" || status=$?
    if [ "$ours" = yes ]; then $SUDO rm -f "$policy"; fi
    return "$status"
}
