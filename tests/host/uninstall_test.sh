#!/usr/bin/env bash
# The README's commands for removing what scripts/run.sh made, as they stand
# in its section "Uninstalling": after the steps of
# run.sh that write into the user's folders (scripts/install-plugins.sh with
# the built plug-ins, kalvo_render on the installed VST3, the Standalone
# started on the current X display and quit), run by the same user in a home
# folder of the test's own, they leave that folder, and the all-users
# settings folder, as they were. The first block runs for every user, the
# second as root too. Run as root, the test does this as root and as a
# throw-away user (setpriv to an unused id); otherwise as its own user.
#   tests/host/uninstall_test.sh README.md scripts/install-plugins.sh ARTEFACTS_DIR KALVO_RENDER
# ARTEFACTS_DIR is the build's Kalvo_artefacts/Release folder.
set -euo pipefail
source "$(dirname "$0")/older_settings_file.sh"
source "$(dirname "$0")/window_checks.sh"
source "$(dirname "$0")/helper_processes.sh"
readme=$1 install=$2 artefacts=$3 render=$4

# As root the test runs in a private mount namespace of its own, so that the
# throw-away user can reach the test's folder (below).
if [ "$(id -u)" -eq 0 ] && [ -z "${KALVO_UNINSTALL_TEST_NAMESPACE:-}" ]; then
    exec env KALVO_UNINSTALL_TEST_NAMESPACE=1 unshare --mount --propagation private -- "$BASH" "$0" "$@"
fi

work=$(mktemp -d)
parent=$(dirname "$work")
lifted=false

cleanup()
{
    stop_helpers
    if $lifted; then
        rm -rf "${work:?}"/* "$work"/.[!.]*
        umount "$work" "$parent"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }

# The programs reach the display with a copy of its key for any host name
# (the key file of the display may lie in the folder lifted below).
chmod 755 "$work"
: >"$work/xauthority"
xauth nlist "$DISPLAY" 2>/dev/null | sed 's/^..../ffff/' | xauth -f "$work/xauthority" nmerge - 2>/dev/null || :
export XAUTHORITY=$work/xauthority

# The README's commands run as root here: in this namespace the machine's
# all-users settings folder lies under an empty one, so that a command that
# names it outright, not through XDG_CONFIG_DIRS, changes nothing of the
# machine's (and fails the test: what the run made stays).
if [ -n "${KALVO_UNINSTALL_TEST_NAMESPACE:-}" ] && [ -d /etc/xdg ]; then
    mount -t tmpfs -o mode=0755 kalvo-uninstall-test /etc/xdg
fi

# A temporary folder only root may search (the test runner's own TMPDIR) is
# lifted, in this namespace alone, onto a searchable one holding the test's
# folder: the programs check paths with access(), as the user would.
if [ -n "${KALVO_UNINSTALL_TEST_NAMESPACE:-}" ] && [ $((0$(stat -c %a "$parent") & 1)) -eq 0 ]; then
    exec 8<"$work"
    mount -t tmpfs -o mode=0755 kalvo-uninstall-test "$parent"
    mkdir "$work"
    mount --no-canonicalize --bind /proc/self/fd/8 "$work"
    exec 8<&-
    lifted=true
fi

# Block N (1, 2, ...) of the indented commands of the README's section.
readme_block()
{
    awk -v want="$1" '
        /^#+ / { inside = ($0 ~ /^## Uninstalling$/) }
        inside && /^    / { if (! inblock) { n++; inblock = 1 } if (n == want) print substr($0, 5); next }
        { inblock = 0 }' "$readme"
}

for n in 1 2; do
    [ -n "$(readme_block "$n")" ] || { echo "the README's section has no command block $n"; exit 1; }
done

# Every entry below a folder with its type and mode, the folder itself too.
tree_of() { find "$1" -printf '%P %y %m\n' | sort; }

failures=0

# check_user NAME [UID]: the run.sh steps, then the README's commands, as the
# test's user or as UID, in a fresh home folder; what is left is compared.
check_user()
{
    local name=$1 uid=${2:-} as=() folder=$work/$1 status=0
    mkdir -p "$folder/home" "$folder/xdg" "$folder/tmp" "$folder/run"
    chmod 700 "$folder/run"

    if [ -n "$uid" ]; then
        chown "$uid:$uid" "$folder/home" "$folder/tmp" "$folder/run" "$work/xauthority"
        as=(setpriv --reuid="$uid" --regid="$uid" --clear-groups --)
    fi

    # The environment of a login session: no settings folder named, so the
    # defaults hold (~/.config); a runtime folder (XDG_RUNTIME_DIR, where
    # dconf keeps a file when the framework asks gsettings for the desktop's
    # theme); the all-users folder, which only root may write, is the
    # test's. No JACK server is started for the Standalone.
    local environment=(env -i PATH="$PATH" HOME="$folder/home" TMPDIR="$folder/tmp" XDG_CONFIG_DIRS="$folder/xdg"
                       XDG_RUNTIME_DIR="$folder/run" DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY"
                       JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="kalvo-uninstall-test-$$")
    local before_home before_xdg
    before_home=$(tree_of "$folder/home")
    before_xdg=$(tree_of "$folder/xdg")

    "${as[@]}" "${environment[@]}" "$install" "$artefacts" >"$folder/log" 2>&1 || status=$?
    "${as[@]}" "${environment[@]}" "$render" "$folder/home/.vst3/Kalvo.vst3" "$folder/tmp/out" >>"$folder/log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || echo "FAIL ($name): the install or the render failed: $(cat "$folder/log")"

    # The Standalone saves its settings as it quits, which it does on SIGINT.
    start_helper "$folder/standalone.log" "${as[@]}" "${environment[@]}" "$artefacts/Standalone/Kalvo"
    local pid=$helper_pid
    [ -n "$(wait_for_window "$pid")" ] || { echo "FAIL ($name): no Standalone window: $(cat "$folder/standalone.log")"; status=1; }
    kill -INT "$pid" 2>/dev/null || :
    for _ in $(seq 1 100); do helper_running "$pid" || break; sleep 0.1; done
    stop_helper "$pid"

    [ -f "$folder/home/.config/Kalvo.settings" ] || { echo "FAIL ($name): the Standalone saved no settings: $(cat "$folder/standalone.log")"; status=1; }
    [ "$status" -eq 0 ] || { failures=$((failures + 1)); return; }
    rm -rf "$folder/tmp/out"

    local blocks=(1)
    [ "$("${as[@]}" id -u)" -ne 0 ] || blocks+=(2)
    for n in "${blocks[@]}"; do
        readme_block "$n" | "${as[@]}" "${environment[@]}" bash >>"$folder/log" 2>&1 || :
    done

    local after_home after_xdg
    after_home=$(tree_of "$folder/home")
    after_xdg=$(tree_of "$folder/xdg")

    if [ "$after_home" != "$before_home" ] || [ "$after_xdg" != "$before_xdg" ]; then
        echo "FAIL ($name): left behind:"
        diff <(echo "$before_home"; echo "$before_xdg") <(echo "$after_home"; echo "$after_xdg") | grep '^>' || :
        failures=$((failures + 1))
        return
    fi

    echo "$name: the README's commands removed all that run.sh's steps made"
}

if [ "$(id -u)" -eq 0 ]; then
    check_user root
    # An id of no account or group of the machine's.
    uid=$((60000 + $$ % 5000))
    while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do uid=$((uid + 1)); done
    check_user user "$uid"
else
    check_user "$(id -un)"
fi

[ "$failures" -eq 0 ]
