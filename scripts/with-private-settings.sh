#!/usr/bin/env bash
# Runs a command (a test run) so that it cannot change the plug-in's settings
# files on the machine, and checks that it did not.
#   scripts/with-private-settings.sh COMMAND [ARGUMENTS...]
# The test programs and the host tests keep their settings in folders of their
# own (HOME and the XDG folders: tests/TestMain.cpp,
# tests/host/settings_folders.sh), but a built plug-in looks for the file that
# older versions kept for all users in a fixed folder, /var/Orvik, and moves
# it away when its user may remove it. So every test program, and every test
# that runs the plug-in in another program, hides that folder from itself
# when the file is there and could be removed, or refuses to run
# (tests/support/OlderSettingsFile.h, tests/host/older_settings_file.sh).
# This script holds a run to that:
# - As root, the command runs in a private mount namespace in which /var is a
#   folder of the run's own: the machine's entries of /var mounted into it
#   again, all but Orvik, and an Orvik folder holding a planted older settings
#   file (one that sets nothing) where the plug-in looks for it. A file of the
#   machine's there is hidden from the command, never touched, and nothing is
#   made or removed in the machine's /var; no other process sees the planted
#   file. When the command ends, the planted file must be as it was, byte for
#   byte, or the run fails: a test that would move such a file away fails the
#   run (tests/private_settings_test.sh shows that a command which removes or
#   changes the planted file fails).
# - Where no such namespace can be made (no unshare, no right to mount), and
#   for a user who is not root, the command runs as it is, with no planted
#   file (and says so as root); when it could remove a file in /var/Orvik
#   (as root, or as a user who may write that folder), the run stops before
#   it starts.
# In every case the settings files as the machine has them are noted before
# the command: the older all-users file and, as the caller's environment
# names them, the older per-user file and the current per-user and all-users
# files. Afterwards each must be as it was, byte for byte (or still missing),
# or the run fails listing those that changed. The script never writes any of
# them, and nothing in the environment turns a check off. A run within a run
# (this script again in the command) does all of this again, in a namespace
# within the outer one.
# Ends with the command's status when the command fails, else with 1 when a
# file changed, else 0.
set -euo pipefail

older_folder=/var/Orvik
older_file=$older_folder/Kalvo.config
home=${HOME:-$(cd ~ && pwd)}

# An XDG base folder as the plug-in reads it: the first entry of the value
# ($1) when that is an absolute path, else the fallback ($2).
xdg_folder()
{
    local first=${1%%:*}
    case $first in
        /*) echo "$first" ;;
        *) echo "$2" ;;
    esac
}

files=("$older_file"
       "$home/Orvik/Kalvo.config"
       "$(xdg_folder "${XDG_CONFIG_HOME:-}" "$home/.config")/Orvik/Kalvo/Kalvo.config"
       "$(xdg_folder "${XDG_CONFIG_DIRS:-}" /etc/xdg)/Orvik/Kalvo/Kalvo.config")

# What is at a path: its bytes' checksum, or what it is instead.
state()
{
    if [ -f "$1" ] && [ -r "$1" ]; then
        sha256sum <"$1" | cut -d' ' -f1
    elif [ -f "$1" ]; then
        stat -c 'unreadable, %s bytes, changed %z' "$1"
    elif [ -e "$1" ] || [ -L "$1" ]; then
        stat -c '%F' "$1"
    else
        echo "missing"
    fi
}

# Whether /var is the folder this run mounted, in a mount namespace other
# than the one the script was started in ($caller's): the topmost mount there
# is a tmpfs named kalvo-tests.
in_own_folder()
{
    [ ! /proc/self/ns/mnt -ef "/proc/$caller/ns/mnt" ] || return 1

    local id parent device root point rest found=""
    while read -r id parent device root point rest; do
        [ "$point" = /var ] || continue
        # After the optional fields and " - ": the file system type, the source.
        rest=${rest#* - }
        found=${rest%% *}/$(rest=${rest#* } && echo "${rest%% *}")
    done </proc/self/mountinfo
    [ "$found" = tmpfs/kalvo-tests ]
}

# Runs in the private mount namespace (as root): /var made again as a folder
# of the run's own, with the planted file in its Orvik folder, the command,
# and the planted file checked. It is handed to the namespace's shell as text.
run_with_planted_file()
{
    # The machine's /var stays reachable, while the run's own lies over it,
    # through a folder made for that and removed again before the command
    # runs: each entry but Orvik is mounted again (links copied), with
    # whatever is mounted below it.
    local machine_var entry name
    machine_var=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-var.XXXXXX")
    command mount --bind /var "$machine_var"
    command mount -t tmpfs -o size=1m,mode=0755 kalvo-tests /var
    if ! in_own_folder; then
        echo "FAILED: /var is not a folder of the run's own in a private mount namespace; nothing planted" >&2
        return 2
    fi
    for entry in "$machine_var"/* "$machine_var"/.[!.]*; do
        name=${entry##*/}
        if [ "$name" = Orvik ]; then
            continue
        elif [ -L "$entry" ]; then
            ln -s "$(readlink "$entry")" "/var/$name"
        elif [ -d "$entry" ]; then
            mkdir "/var/$name" && command mount --rbind "$entry" "/var/$name"
        elif [ -f "$entry" ]; then
            : >"/var/$name" && command mount --bind "$entry" "/var/$name"
        fi
    done
    command umount --lazy "$machine_var"
    rmdir "$machine_var"
    mkdir "$older_folder"

    # Written only into the folder just made; never over a file.
    set -o noclobber
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
        '<!-- planted by scripts/with-private-settings.sh for a test run; it sets nothing -->' \
        '<PROPERTIES/>' >"$older_file"
    set +o noclobber

    local planted now status=0
    planted=$(state "$older_file")
    "$@" || status=$?
    now=$(state "$older_file")

    if [ "$now" != "$planted" ]; then
        echo "FAILED: the tests changed the older settings file planted for the run at $older_file" >&2
        echo "    (was $planted, now $now): a test that loads the plug-in did not keep it away" >&2
        [ "$status" -ne 0 ] || status=1
    else
        echo "The tests left the older settings file planted for the run at $older_file as it was."
    fi
    return "$status"
}

trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

caller=$$
private=0
if [ "$(id -u)" -eq 0 ]; then
    if unshare --mount --propagation private mount -t tmpfs -o size=1m kalvo-tests /var 2>/dev/null; then
        private=1
    else
        echo "No private mount namespace here: no older settings file is planted for the run, and $older_folder is not hidden from it."
    fi
fi

if [ "$private" -eq 0 ] && [ -e "$older_file" ] && [ -w "$older_folder" ]; then
    echo "FAILED: the tests would load the plug-in, which moves $older_file (a settings file of" >&2
    echo "an older version) away, and no private mount namespace can be made here to hide it" >&2
    echo "from them (unshare --mount, as root). Move the file elsewhere while the tests run." >&2
    exit 1
fi

before=()
for file in "${files[@]}"; do
    before+=("$(state "$file")")
done

run_command()
{
    if [ "$private" -eq 1 ]; then
        unshare --mount --propagation private -- bash -c "set -euo pipefail
            $(declare -p older_folder older_file caller)
            $(declare -f state in_own_folder run_with_planted_file)
            run_with_planted_file \"\$@\"" with-private-settings "$@"
    else
        "$@"
    fi
}

status=0
run_command "$@" || status=$?

changed=()
for i in "${!files[@]}"; do
    now=$(state "${files[$i]}")
    [ "$now" = "${before[$i]}" ] || changed+=("${files[$i]}: was ${before[$i]}, now $now")
done

if [ ${#changed[@]} -gt 0 ]; then
    echo "FAILED: the tests changed settings files outside their folders:" >&2
    printf '    %s\n' "${changed[@]}" >&2
    [ "$status" -ne 0 ] || status=1
else
    echo "The tests left the settings files outside their folders as they were."
fi
exit "$status"
