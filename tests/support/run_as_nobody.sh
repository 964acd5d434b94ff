#!/bin/sh
# Runs a test program as the user nobody, so that permissions count (root ignores them). HOME
# and TMPDIR point at a fresh folder that only nobody may write. Needs root to switch users;
# without it the run is skipped (exit 77).
set -eu
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: switching to the user nobody needs root" >&2
    exit 77
fi
if ! command -v setpriv >/dev/null 2>&1; then
    echo "skipped: setpriv is missing" >&2
    exit 77
fi
home=$(mktemp -d /tmp/zorv-nobody-XXXXXX)
trap 'rm -rf "$home"' EXIT
chown nobody:nogroup "$home"
chmod 0700 "$home"
cd "$home"
status=0
env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" TMPDIR="$home" LANG=C.UTF-8 \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@" || status=$?
exit "$status"
