#!/usr/bin/env bash
# The test command's packages (scripts/setup.sh --tests) only add to those of
# the main command (scripts/setup.sh): installed after them on a minimal
# Debian 12, as apt works it out from this machine's package lists
# (scripts/package-plan.sh, which installs nothing), they remove none of them,
# nor does the main command remove a package of the minimal system. A small
# setup script whose test list holds a package that conflicts with one of its
# main list shows that the check sees such a removal.
# Skipped (status 77) when apt's lists lack the packages (no apt-get update
# has been run on this machine).
#   tests/setup_packages_test.sh SETUP_SCRIPT PACKAGE_PLAN
set -euo pipefail
setup=$1 plan=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! apt-cache show build-essential juce-modules-source >/dev/null 2>&1; then
    echo "apt's package lists lack the packages (run apt-get update): skipped"
    exit 77
fi

failures=0

status=0
"$plan" "$setup" >"$work/plan" 2>&1 || status=$?
cat "$work/plan"
if [ "$status" -ne 0 ]; then
    echo "FAIL: $setup: apt would remove a package, or could not work out the install (status $status)"
    failures=$((failures + 1))
fi

# The framework's package needs a libcurl development package, and Debian's
# two flavours conflict: the one the framework brings goes.
cat >"$work/conflicting-setup.sh" <<'EOF'
packages=(
    libcurl4-gnutls-dev
)
test_packages=(
    libcurl4-openssl-dev
)
EOF
status=0
"$plan" "$work/conflicting-setup.sh" >"$work/conflicting-plan" 2>&1 || status=$?
if [ "$status" -ne 1 ] || ! grep -q "would REMOVE libcurl4-gnutls-dev" "$work/conflicting-plan"; then
    echo "FAIL: a test list that replaces a main package was not caught (status $status):"
    cat "$work/conflicting-plan"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "the test command's packages remove none of the main command's"
[ "$failures" -eq 0 ]
