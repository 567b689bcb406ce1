# Sourced by the set-up scripts: installs the Debian packages of a list that are not installed
# yet, and nothing when all are. Runs apt as root (directly, or through sudo). The sourcing
# script names itself in package_user ("setup" unless set), which begins every line said here.
#
#   install_packages PACKAGE...
#
# A package counts as installed only when dpkg says "install ok installed" of it (or "hold ok
# installed": held at its version by the user, which apt-get install would refuse to change): a
# name dpkg does not know, a package never installed, one removed with its configuration kept,
# one selected for removal and one left half-installed or half-configured are all missing and
# get installed.
#
# Says one line per step; apt's and dpkg's own output (hundreds of lines) goes to a log file,
# removed when the installation succeeded. A failing step ends the calling script with a message
# that names the packages, the log and its last lines.
#
# No service a package brings is started during the installation: a policy-rc.d refuses every
# start while apt runs (a policy file already in place is left as it is).

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
package_user=${package_user:-setup}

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

# Ends the calling script after a failed apt step: what failed, the log and its last lines.
apt_step_failed() { # what, status, log, packages...
    local what=$1 status=$2 log=$3
    shift 3
    echo "$package_user: $what failed (exit $status); could not install: $*" >&2
    echo "$package_user: the last lines of its output (all of it: $log):" >&2
    tail -n 25 "$log" | sed 's/^/    /' >&2
    exit 1
}

install_packages() {
    local missing=()
    mapfile -t missing < <(missing_packages "$@")
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    local log began=$SECONDS status=0
    log=$(mktemp -t mirsand-apt.XXXXXX --suffix=.log)
    echo "$package_user: installing ${missing[*]} (apt's output goes to $log)"
    echo "$package_user: reading the package lists (apt-get update)"
    $SUDO apt-get update >"$log" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        apt_step_failed "apt-get update" "$status" "$log" "${missing[@]}"
    fi
    local policy=/usr/sbin/policy-rc.d ours=no
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
        $SUDO chmod +x "$policy"
        ours=yes
    fi
    echo "$package_user: downloading and installing them with what they need (apt-get install)"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends \
        "${missing[@]}" >>"$log" 2>&1 </dev/null || status=$?
    if [ "$ours" = yes ]; then $SUDO rm -f "$policy"; fi
    if [ "$status" -ne 0 ]; then
        apt_step_failed "apt-get install" "$status" "$log" "${missing[@]}"
    fi
    local count
    count=$(sed -n 's/^.* \([0-9][0-9]*\) newly installed.*$/\1/p' "$log" | tail -n 1)
    echo "$package_user: installed ${count:-the} packages in $((SECONDS - began)) s"
    rm -f "$log"
}
