#!/usr/bin/env bash
# Run directly as root (ctest, a test program alone, a host test script), the
# tests leave an older all-users settings file, /var/Orvik/Kalvo.config,
# byte for byte as it was, though the plug-in they load moves such a file
# away when it may: a test program and a test that runs the plug-in in
# another program hide the folder from themselves
# (tests/support/OlderSettingsFile.h, older_settings_file.sh), or, without
# the right to mount, refuse to run and say why. Each case runs in a /var of
# the test's own (private_var.sh) holding such a file; the machine's /var is
# never written. Skipped (status 77) when not run as root or where no private
# mount namespace can be made.
#   tests/host/older_settings_file_test.sh HOST_TEST_PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/private_var.sh"

if ! can_make_own_var; then
    echo "not root, or no private mount namespace here: skipped"
    exit 77
fi

printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<PROPERTIES><VALUE name="SCALE" val="150"/></PROPERTIES>' \
    >"$work/machine.config"

# A host test loads the VST3 plug-in, which moves an older file it can
# remove. The stand-in test script does what the plug-in would.
loads_plugin=("$program" --gtest_filter='Formats/PluginHostTest.ReportsTheProductIdentity/VST3')
cat >"$work/script_test.sh" <<EOF
#!/usr/bin/env bash
set -euo pipefail
source "$here/older_settings_file.sh"
rm -f /var/Orvik/Kalvo.config
EOF
chmod +x "$work/script_test.sh"

# Without the right to mount (as in a container that grants none), as root.
no_mount=(setpriv --bounding-set=-sys_admin --inh-caps=-sys_admin)

failures=0

# check NAME EXPECTED MESSAGE COMMAND...: the command, run with the older
# file there, ends with EXPECTED (0, or 1: refused), says MESSAGE (unless
# empty), and leaves the file as it was.
check()
{
    local name=$1 expected=$2 message=$3 status problem=""
    shift 3
    with_own_var file "$@"
    status=$(cat "$work/status")

    if [ "$status" -ne "$expected" ]; then
        problem="status $status, expected $expected"
    elif [ -n "$message" ] && ! grep -qF -- "$message" "$work/out"; then
        problem="no \"$message\" in the output"
    elif [ "$(cat "$work/after")" != "$(var_orvik_state_for file)" ]; then
        problem="/var/Orvik/Kalvo.config not as it was: $(cat "$work/after")"
    fi

    if [ -n "$problem" ]; then
        echo "FAIL ($name): $problem; the output:"
        tail -n 30 "$work/out" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "$name: status $status, the older file as it was"
    fi
}

check test_program_hides_it 0 "[  PASSED  ] 1 test" "${loads_plugin[@]}"
check test_program_without_mount_refuses 1 "No test ran" "${no_mount[@]}" "${loads_plugin[@]}"
check test_script_hides_it 0 "" "$work/script_test.sh"
check test_script_without_mount_refuses 1 "no private mount namespace" "${no_mount[@]}" "$work/script_test.sh"

[ "$failures" -eq 0 ]
