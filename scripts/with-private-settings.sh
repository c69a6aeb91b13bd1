#!/usr/bin/env bash
# Runs a command (a test run) so that it cannot change the plug-in's settings
# files on the machine, and checks that it did not.
#   scripts/with-private-settings.sh COMMAND [ARGUMENTS...]
# The test programs and the host tests keep their settings in folders of their
# own (HOME and the XDG folders: tests/TestMain.cpp,
# tests/host/settings_folders.sh), but a built plug-in looks for the file that
# older versions kept for all users in a fixed folder, /var/Orvik, and moves
# it away when it may. As root, the command runs in a private mount namespace
# in which an empty folder lies over /var/Orvik. Where no such namespace can
# be made (no unshare, no right to mount) and the run could remove a file
# there (as root, or as a user who may write that folder), it stops before
# it starts.
# Before the command the settings files are noted: the older all-users file
# and, as the caller's environment names them, the older per-user file and
# the current per-user and all-users files. Afterwards each must be as it
# was, byte for byte (or still missing), or the run fails listing those that
# changed. A file that was there is only compared, never touched. As root
# with no older all-users file, the run gets one to be held to: a mount
# namespace of its own lays an empty folder over /var/Orvik, a file is
# planted there, and the command runs in a namespace within that one, with
# the usual empty folder over it. So every run as root, as CI runs, shows
# that it leaves such a file alone, and no other process on the machine ever
# sees the planted file (plug-ins run as root elsewhere would move it).
# /var/Orvik is made for the run when missing, and removed afterwards.
# Ends with the command's status when the command fails, else with 1 when a
# file changed, else 0. Within a run (KALVO_PRIVATE_SETTINGS=1) it only runs
# the command: scripts/with-empty-tmpdir.sh runs every command through this
# script, and scripts/run-tests.sh runs itself through that one.
set -euo pipefail

[ "${KALVO_PRIVATE_SETTINGS:-}" != 1 ] || exec "$@"

older_folder=/var/Orvik
older_file=$older_folder/Kalvo.config
mount_empty="mount -t tmpfs -o size=1m,mode=0755 kalvo-tests $older_folder"
home=${HOME:-$(cd ~ && pwd)}

# Runs a command in a private mount namespace with an empty folder over
# /var/Orvik.
with_empty_older_folder()
{
    unshare --mount --propagation private sh -c "$mount_empty && exec \"\$@\"" sh "$@"
}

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

made_folder=""
trap '[ -z "$made_folder" ] || rmdir "$made_folder" 2>/dev/null || true' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

hide=() planted=""
if [ "${KALVO_PRIVATE_SETTINGS:-}" = planted ]; then
    # Here /var/Orvik is an empty folder of this run's own (see below).
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
        '<!-- planted by scripts/with-private-settings.sh for a test run; it sets nothing -->' \
        '<PROPERTIES/>' >"$older_file"
    planted=$older_file
    hide=(with_empty_older_folder)
elif [ "$(id -u)" -eq 0 ]; then
    if [ ! -e "$older_folder" ] && [ ! -L "$older_folder" ] && mkdir "$older_folder" 2>/dev/null; then
        made_folder=$older_folder
    fi
    if [ -d "$older_folder" ] && unshare --mount --propagation private $mount_empty 2>/dev/null; then
        if [ ! -e "$older_file" ] && [ ! -L "$older_file" ]; then
            status=0
            with_empty_older_folder env KALVO_PRIVATE_SETTINGS=planted "$0" "$@" || status=$?
            exit "$status"
        fi
        hide=(with_empty_older_folder)
    fi
fi

if [ ${#hide[@]} -eq 0 ]; then
    [ "$(id -u)" -ne 0 ] || echo "No private mount namespace here: $older_folder is not hidden from the tests."
    if [ -f "$older_file" ] && [ -w "$older_folder" ]; then
        echo "FAILED: the tests would load the plug-in, which moves $older_file (a settings file of" >&2
        echo "an older version) away, and no private mount namespace can be made here to hide it" >&2
        echo "from them (unshare --mount, as root). Move the file elsewhere while the tests run." >&2
        exit 1
    fi
fi

before=()
for file in "${files[@]}"; do
    before+=("$(state "$file")")
done

status=0
export KALVO_PRIVATE_SETTINGS=1
"${hide[@]}" "$@" || status=$?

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
    echo "The tests left the settings files outside their folders as they were${planted:+ ($planted planted for the run)}."
fi
exit "$status"
