# A /var of the test's own for the tests of the guards around the older
# all-users settings file, /var/Orvik/Kalvo.config (sourced, not run; `work`
# names the test's folder, and the test runs as root).
#   with_own_var SETUP COMMAND [ARGUMENTS...]
# runs the command in a private mount namespace in which /var is a folder of
# the test's own: links to the entries of the machine's /var, and /var/Orvik
# as SETUP says: "missing", "empty", or "file" (holding $work/machine.config,
# which stands for a file of the machine's there). The machine's /var is never
# written. The command's output goes to $work/out, its status to
# $work/status, and what /var/Orvik holds afterwards to $work/after
# (var_orvik_state). Ends with 0 once the command has run.

# What /var/Orvik holds: "missing", "an empty folder", or its entries with
# their checksums.
var_orvik_state()
{
    if [ ! -e /var/Orvik ]; then
        echo missing
        return
    fi
    [ -n "$(ls -A /var/Orvik)" ] || echo "an empty folder"
    (cd /var/Orvik && find . -mindepth 1 -printf '%p %y\n' | sort)
    find /var/Orvik -mindepth 1 -type f -exec sha256sum {} + | sort
}

# Whether a private mount namespace can be made here, with a folder mounted in it.
can_make_own_var()
{
    [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private mount -t tmpfs kalvo-test-var "$work" 2>/dev/null
}

with_own_var()
{
    mkdir -p "$work/ns"
    unshare --mount --propagation private -- bash -c '
        set -euo pipefail
        setup=$1 work=$2
        shift 2
        '"$(declare -f var_orvik_state)"'
        # The machine'"'"'s /var stays reachable under a folder mounted in this
        # namespace alone, never under the test'"'"'s own folder.
        mount -t tmpfs -o mode=0755 kalvo-test-var "$work/ns"
        mkdir "$work/ns/var"
        mount --rbind /var "$work/ns/var"
        mount -t tmpfs -o mode=0755 kalvo-test-var /var
        for entry in "$work/ns/var"/* "$work/ns/var"/.[!.]*; do
            [ -e "$entry" ] || [ -L "$entry" ] || continue
            [ "${entry##*/}" != Orvik ] || continue
            ln -s "$entry" "/var/${entry##*/}"
        done
        case $setup in
            missing) ;;
            empty) mkdir /var/Orvik ;;
            file) mkdir /var/Orvik && cp "$work/machine.config" /var/Orvik/Kalvo.config ;;
        esac
        status=0
        "$@" >"$work/out" 2>&1 </dev/null || status=$?
        echo "$status" >"$work/status"
        var_orvik_state >"$work/after"
    ' with-own-var "$1" "$work" "${@:2}"
}

# The state /var/Orvik would have after SETUP, had nothing changed it.
var_orvik_state_for()
{
    case $1 in
        missing) echo missing ;;
        empty) echo "an empty folder" ;;
        file)
            echo "./Kalvo.config f"
            echo "$(sha256sum <"$work/machine.config" | cut -d' ' -f1)  /var/Orvik/Kalvo.config"
            ;;
    esac
}
