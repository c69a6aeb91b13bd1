#!/usr/bin/env bash
# What scripts/setup.sh would install on a minimal Debian 12 machine (its
# required and important packages, as debootstrap installs them), worked out
# by apt from the package lists this machine holds, without installing
# anything and without root: first the packages of scripts/run.sh, then those
# that scripts/test.sh (setup.sh --tests) adds after them. For each step it
# prints how many packages apt would install and their sizes as apt prints
# them (download, and the disk space they take once unpacked), and every
# package the step would remove. Exits 1 when a step would remove a package,
# 2 when it cannot work it out (a package the lists do not hold: run
# apt-get update first).
#   scripts/package-plan.sh [SETUP_SCRIPT]
# SETUP_SCRIPT (default: the setup.sh beside this script) is read for its
# package lists, the arrays "packages" and "test_packages"; it is not run.
# The installed state each step starts from is a package status file of the
# script's own, made of the package lists' records of what the steps before
# installed; apt reads it in place of the machine's (Dir::State::status), so
# what this machine has installed plays no part.
set -euo pipefail
setup=${1:-$(cd "$(dirname "$0")" && pwd)/setup.sh}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The two lists, as setup.sh defines them (read, not copied).
read_lists()
{
    local definitions
    definitions=$(sed -n '/^packages=(/,/)/p; /^test_packages=(/,/)/p' "$setup")
    # shellcheck disable=SC1090
    source <(printf '%s\n' "$definitions")
    [ ${#packages[@]} -gt 0 ] && [ ${#test_packages[@]} -gt 0 ] || {
        echo "package-plan.sh: no \"packages\" and \"test_packages\" lists in $setup" >&2
        exit 2
    }
}
packages=() test_packages=()
read_lists

# apt on the script's own state: a status file, no record of automatic
# installs, an empty download folder (so that the download is counted whole)
# and caches in the scratch folder (the one of the lists is made once).
: >"$work/status"
: >"$work/extended_states"
mkdir -p "$work/archives/partial"
apt_options=(-o Dir::State::status="$work/status" -o Dir::State::extended_states="$work/extended_states"
             -o Dir::Cache::archives="$work/archives" -o Dir::Cache::pkgcache=
             -o Dir::Cache::srcpkgcache="$work/srcpkgcache.bin" -o Debug::NoLocking=1)

# Every name must be in the lists; otherwise apt's answer means nothing.
known=" $(apt-cache "${apt_options[@]}" show "${packages[@]}" "${test_packages[@]}" 2>/dev/null |
    awk '/^Package:/ { printf "%s ", $2 }')"
missing=()
for package in "${packages[@]}" "${test_packages[@]}"; do
    [[ $known == *" $package "* ]] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "package-plan.sh: apt's package lists hold no ${missing[*]} (run apt-get update first)" >&2
    exit 2
fi

# The minimal system: the required and important packages of the lists.
mapfile -t minimal < <(apt-cache "${apt_options[@]}" dumpavail |
    awk '/^Package:/ { name = $2 } /^Priority: (required|important)$/ { print name }' | sort -u)

installed=() # name:architecture=version of everything installed so far
removals=0

# step TITLE PACKAGE...: what installing the packages does to the state the
# steps before left; then that state includes them.
step()
{
    local title=$1 simulation plan download disk
    shift
    simulation=$(apt-get "${apt_options[@]}" --simulate --no-install-recommends install "$@" 2>&1) || {
        echo "package-plan.sh: apt cannot install the packages of $title:" >&2
        echo "$simulation" >&2
        exit 2
    }
    plan=$(apt-get "${apt_options[@]}" --print-uris --no-install-recommends install "$@" 2>&1)
    download=$(sed -n 's/^Need to get \(.*\) of archives\.$/\1/p' <<<"$plan")
    disk=$(sed -n 's/^After this operation, \(.*\) of additional disk space will be used\.$/\1/p' <<<"$plan")

    # "Inst name (version origins [architecture])", "Remv name [version]".
    local new removed
    mapfile -t new < <(awk '/^Inst / { architecture = $NF; gsub(/[][)]/, "", architecture); name = $2; sub(/:.*/, "", name)
                                       print name ":" architecture "=" substr($3, 2) }' <<<"$simulation")
    mapfile -t removed < <(awk '/^Remv / { print $2 }' <<<"$simulation")

    echo "$title: ${#new[@]} packages, ${download:-0 B} to download, ${disk:-0 B} of disk space"
    if [ ${#removed[@]} -gt 0 ]; then
        echo "$title: would REMOVE ${removed[*]}"
        removals=$((removals + ${#removed[@]}))
    fi

    # The new state: what was there, less what the step removes, and what it
    # installs, each as the lists' record marked installed.
    local kept=() entry
    for entry in "${installed[@]}"; do
        [[ " ${removed[*]} " == *" ${entry%%=*} "* || " ${removed[*]} " == *" ${entry%%:*} "* ]] || kept+=("$entry")
    done
    installed=("${kept[@]}" "${new[@]}")
    : >"$work/status"
    apt-cache "${apt_options[@]}" show "${installed[@]}" 2>/dev/null |
        awk '/^Package:/ { print; print "Status: install ok installed"; next } { print }' >"$work/status.new"
    mv "$work/status.new" "$work/status"
    [ "$(grep -c '^Package:' "$work/status")" -eq ${#installed[@]} ] || {
        echo "package-plan.sh: the lists lack a record of a package $title installs" >&2
        exit 2
    }
}

step "minimal Debian 12 (${#minimal[@]} required and important packages)" "${minimal[@]}"
step "scripts/run.sh (scripts/setup.sh)" "${packages[@]}"
step "scripts/test.sh (scripts/setup.sh --tests) after it" "${test_packages[@]}"

[ "$removals" -eq 0 ]
