#!/usr/bin/env bash
# Runs a command (a test run) so that it cannot change the plug-in's settings
# files on the machine, and checks that it did not.
#   scripts/with-private-settings.sh COMMAND [ARGUMENTS...]
# The test programs and the host tests keep their settings in folders of their
# own (HOME and the XDG folders: tests/TestMain.cpp,
# tests/host/settings_folders.sh), but a built plug-in looks for the file that
# older versions kept for all users in a fixed folder, /var/Orvik, and moves
# it away when it may. Where this user could change that folder (as root),
# the command runs in a private mount namespace in which an empty folder lies
# over it; where no such namespace can be made (no unshare, no rights to
# mount), a file there stops the run before it starts.
# Before the command the settings files are noted: the older all-users file
# and, as the caller's environment names them, the older per-user file and
# the current per-user and all-users files. Afterwards each must be as it
# was, byte for byte (or still missing), or the run fails listing those that
# changed. When there is no older all-users file and the folder can be
# hidden, one is planted for the run, and it goes afterwards (with
# /var/Orvik, if that was made for it): so a run as root, as CI runs, always
# shows that it leaves that file alone. A file that was there is only
# compared, never touched; one planted by another run is left to that run.
# Ends with the command's status when the command fails, else with 1 when a
# file changed, else 0. Within a run (KALVO_PRIVATE_SETTINGS set) it only
# runs the command: scripts/with-empty-tmpdir.sh runs every command through
# this script, and scripts/run-tests.sh runs itself through that one.
set -euo pipefail

if [ -n "${KALVO_PRIVATE_SETTINGS:-}" ]; then
    exec "$@"
fi
export KALVO_PRIVATE_SETTINGS=1

older_folder=/var/Orvik
older_file=$older_folder/Kalvo.config
planted_mark="planted by scripts/with-private-settings.sh"
own_mark="$planted_mark (process $$)"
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
    if [ -f "$1" ] && grep -qsF "$planted_mark" "$1" && ! grep -qsF "$own_mark" "$1"; then
        echo "planted by another run"
    elif [ -f "$1" ] && [ -r "$1" ]; then
        sha256sum <"$1" | cut -d' ' -f1
    elif [ -f "$1" ]; then
        stat -c 'unreadable, %s bytes, changed %z' "$1"
    elif [ -e "$1" ] || [ -L "$1" ]; then
        stat -c '%F' "$1"
    else
        echo "missing"
    fi
}

made_folder="" planted=""
cleanup()
{
    if [ -n "$planted" ] && grep -qsF "$own_mark" "$planted"; then
        rm -f "$planted"
    fi
    if [ -n "$made_folder" ]; then
        rmdir "$made_folder" 2>/dev/null || true
    fi
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mount_empty=(mount -t tmpfs -o size=1m,mode=0755 kalvo-tests "$older_folder")
hide=()
if [ "$(id -u)" -eq 0 ]; then
    if [ ! -e "$older_folder" ] && [ ! -L "$older_folder" ] && mkdir "$older_folder" 2>/dev/null; then
        made_folder=$older_folder
    fi
    if [ -d "$older_folder" ] && unshare --mount --propagation private "${mount_empty[@]}" 2>/dev/null; then
        hide=(unshare --mount --propagation private sh -c "${mount_empty[*]} && exec \"\$@\"" sh)
    fi
fi

if [ ${#hide[@]} -eq 0 ]; then
    if [ -n "$made_folder" ]; then
        rmdir "$made_folder"
        made_folder=""
    fi
    if [ -f "$older_file" ] && [ -w "$older_folder" ]; then
        echo "FAILED: the tests would load the plug-in, which moves $older_file (a settings file of" >&2
        echo "an older version) away, and no private mount namespace can be made here to hide it" >&2
        echo "from them (unshare --mount, as root). Move the file elsewhere while the tests run." >&2
        exit 1
    fi
elif [ ! -e "$older_file" ] && [ ! -L "$older_file" ]; then
    # Written as a settings file that sets nothing the plug-in reads.
    if (set -C && printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' "<!-- $own_mark for a test run -->" \
        '<PROPERTIES/>' >"$older_file") 2>/dev/null; then
        planted=$older_file
    fi
fi

before=()
for file in "${files[@]}"; do
    before+=("$(state "$file")")
done

status=0
"${hide[@]}" "$@" || status=$?

changed=()
for i in "${!files[@]}"; do
    [ "${before[$i]}" != "planted by another run" ] || continue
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
