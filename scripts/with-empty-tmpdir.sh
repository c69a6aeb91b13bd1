#!/usr/bin/env bash
# Runs a command (a test run) with TMPDIR at a fresh, empty folder of its own
# and fails, listing what is left, when that folder is not empty once the
# command ends: every test removes what it makes in the temporary folder,
# whether it passes or fails. The folder goes afterwards, also when the
# command fails or this script is interrupted. (An X server keeps its
# sockets and locks in /tmp/.X11-unix and /tmp/.X*-lock whatever TMPDIR
# says: they are not looked at.)
#   scripts/with-empty-tmpdir.sh COMMAND [ARGUMENTS...]
# Ends with the command's status when the command fails, else with 1 when
# something is left, else 0. The command sees the folder in TMPDIR. It runs
# through scripts/with-private-settings.sh, which holds it to leaving the
# settings files outside the tests' folders alone (as root, with an older
# settings file planted where the plug-in looks for it) and fails the run
# when it did not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-test-run.XXXXXX")

cleanup()
{
    # A test killed outright may have left a folder without permissions.
    rm -rf "$folder" 2>/dev/null || { chmod -R u+rwX "$folder" 2>/dev/null || true; rm -rf "$folder"; }
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

status=0
TMPDIR=$folder "$root/scripts/with-private-settings.sh" "$@" || status=$?

left=$(cd "$folder" && { find . -mindepth 1 2>&1 || true; } | sort)
if [ -n "$left" ]; then
    count=$(wc -l <<<"$left")
    echo "FAILED: the tests left $count entries in their temporary folder (TMPDIR=$folder):" >&2
    head -n 100 <<<"$left" | sed 's/^/    /' >&2
    [ "$count" -le 100 ] || echo "    ... and $((count - 100)) more" >&2
    [ "$status" -ne 0 ] || status=1
else
    echo "The tests left nothing in their temporary folder (TMPDIR=$folder)."
fi
exit "$status"
