#!/usr/bin/env bash
# Runs a test command on the X display CTest gave the test: the slot "xN" of
# the "display" resource is display :N (scripts/run-tests.sh runs one Xvfb
# server per slot); any other slot leaves DISPLAY as it is. The slot is the
# test's own: the command does not see it. The test programs do the same
# themselves (tests/TestMain.cpp).
#   tests/on_its_display.sh COMMAND [ARGUMENTS...]
if [ "${CTEST_RESOURCE_GROUP_0:-}" = display ]; then
    slot=${CTEST_RESOURCE_GROUP_0_DISPLAY:-}
    number=${slot#id:x}
    number=${number%%,*}
    if [ "$number" != "$slot" ] && [[ $number =~ ^[0-9]+$ ]]; then
        export DISPLAY=":$number"
    fi
fi
unset CTEST_RESOURCE_GROUP_COUNT CTEST_RESOURCE_GROUP_0 CTEST_RESOURCE_GROUP_0_DISPLAY
exec "$@"
