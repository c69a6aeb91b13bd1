#!/usr/bin/env bash
# scripts/with-private-settings.sh holds a test run to leaving the older
# all-users settings file alone, and nothing in the environment turns that
# off. As root, the command sees a planted file at /var/Orvik/Kalvo.config,
# and a command that removes or changes it fails the run; a file of the
# machine's there is never touched (not by a command that writes over what it
# sees there either, nor with KALVO_PRIVATE_SETTINGS set as the script once
# read it); where no private mount namespace can be made, a run that could
# remove such a file stops before it starts. The machine's /var stays as it
# was, /var/Orvik missing or not.
# Each case runs in a /var of the test's own (tests/host/private_var.sh): the
# machine's /var is never written. Skipped (status 77) when not run as root
# or where no private mount namespace can be made.
#   tests/private_settings_test.sh WITH_PRIVATE_SETTINGS
set -euo pipefail
guard=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/host/private_var.sh"

if ! can_make_own_var; then
    echo "not root, or no private mount namespace here: skipped"
    exit 77
fi

printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<PROPERTIES><VALUE name="SCALE" val="150"/></PROPERTIES>' \
    >"$work/machine.config"
export machine="$work/machine.config"

# Without the right to mount (as in a container that grants none), as root.
no_mount=(setpriv --bounding-set=-sys_admin --inh-caps=-sys_admin)

# name | /var/Orvik | the guarded command, as a shell text | environment | expected status
# ("fail": any but 0) | what its output says
cases=(
    'planted_file_removed|missing|rm /var/Orvik/Kalvo.config||fail|FAILED: the tests changed the older settings file planted'
    'planted_file_changed|empty|echo "<VALUE/>" >>/var/Orvik/Kalvo.config||fail|FAILED: the tests changed the older settings file planted'
    'planted_file_seen_and_kept|missing|grep -q "planted by" /var/Orvik/Kalvo.config||0|left the older settings file planted for the run'
    'command_failure_kept|empty|exit 3||3|left the older settings file planted for the run'
    'switch_1_ignored|missing|rm /var/Orvik/Kalvo.config|KALVO_PRIVATE_SETTINGS=1|fail|FAILED: the tests changed the older settings file planted'
    'switch_planted_ignored|missing|rm /var/Orvik/Kalvo.config|KALVO_PRIVATE_SETTINGS=planted|fail|FAILED: the tests changed the older settings file planted'
    'machine_file_hidden|file|! cmp -s /var/Orvik/Kalvo.config "$machine"||0|left the settings files outside their folders as they were'
    'machine_file_kept_with_switch|file|true|KALVO_PRIVATE_SETTINGS=planted|0|left the settings files outside their folders as they were'
    'machine_file_not_written|file|echo "<PROPERTIES/>" >/var/Orvik/Kalvo.config|KALVO_PRIVATE_SETTINGS=planted|fail|FAILED: the tests changed the older settings file planted'
    'no_namespace_machine_file|file|no_mount:touch "$machine.ran"||1|no private mount namespace can be made here'
    'no_namespace_no_file|missing|no_mount:true||0|No private mount namespace here'
)

failures=0
for case in "${cases[@]}"; do
    IFS='|' read -r name setup command environment expected message <<<"$case"
    prefix=()
    if [[ $command == no_mount:* ]]; then
        prefix=("${no_mount[@]}")
        command=${command#no_mount:}
    fi
    rm -f "$machine.ran"

    with_own_var "$setup" env $environment "${prefix[@]}" "$guard" sh -c "$command"
    status=$(cat "$work/status")

    problem=""
    if [ "$expected" = fail ] && [ "$status" -eq 0 ]; then
        problem="status 0, expected a failure"
    elif [ "$expected" != fail ] && [ "$status" -ne "$expected" ]; then
        problem="status $status, expected $expected"
    elif ! grep -qF -- "$message" "$work/out"; then
        problem="no \"$message\" in the output"
    elif [ "$(cat "$work/after")" != "$(var_orvik_state_for "$setup")" ]; then
        problem="/var/Orvik not as it was: $(cat "$work/after")"
    elif [ -e "$machine.ran" ]; then
        problem="the command ran"
    fi

    if [ -n "$problem" ]; then
        echo "FAIL ($name): $problem; the output:"
        sed 's/^/    /' "$work/out"
        failures=$((failures + 1))
    else
        echo "$name: status $status, /var/Orvik as it was"
    fi
done

# Two runs that overlap, the first ending first (as the groups of
# scripts/run-tests.sh may, or runs from other checkouts): the other still
# finds its planted file at the end, and /var/Orvik is as it was.
with_own_var missing bash -c '"$0" sleep 1 & first=$!; sleep 0.5
    "$0" sh -c "sleep 2; grep -q \"planted by\" /var/Orvik/Kalvo.config"; second=$?
    wait "$first" && [ "$second" -eq 0 ]' "$guard"
if [ "$(cat "$work/status")" -ne 0 ] || [ "$(cat "$work/after")" != missing ]; then
    echo "FAIL (overlapping_runs): status $(cat "$work/status"), /var/Orvik afterwards: $(cat "$work/after"); the output:"
    sed 's/^/    /' "$work/out"
    failures=$((failures + 1))
else
    echo "overlapping_runs: both kept their planted files, and /var/Orvik is as it was"
fi

[ "$failures" -eq 0 ]
