# Keeps the settings file that older versions kept for all users,
# /var/Orvik/Kalvo.config, away from a test that runs the built plug-in in
# another program (sourced first thing, before the test makes anything). The
# folder is fixed, and the plug-in moves the file into its user's settings,
# deleting it, when it may. So when the file is there and this user may remove
# it (root may), the test starts again in a private mount namespace of its own
# with an empty folder over /var/Orvik, where neither it nor its programs see
# the file; where no such namespace can be made, it stops with a message.
# (The test programs do the same: tests/support/OlderSettingsFile.h.)
if [ -e /var/Orvik/Kalvo.config ] && [ -w /var/Orvik ]; then
    if unshare --mount --propagation private true 2>/dev/null; then
        exec unshare --mount --propagation private -- \
            sh -c 'mount -t tmpfs -o size=64k,mode=0755 kalvo-tests /var/Orvik && exec "$@"' sh "$BASH" "$0" "$@"
    fi
    echo "$0: /var/Orvik/Kalvo.config, the settings file older versions kept for all users, is there and this" >&2
    echo "user may remove it: the plug-in the test runs would move it away, and no private mount namespace" >&2
    echo "can be made to hide it (unshare --mount, as root). Move the file elsewhere while the tests run." >&2
    exit 1
fi
