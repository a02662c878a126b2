#!/bin/sh
# withwindowmanager.sh <window manager> <program> [arguments...]: runs the program on the X
# display of $DISPLAY once the window manager (openbox) has started there, and stops the
# manager afterwards. The program's exit code is the script's.
manager=$1
shift
ready=$(mktemp -d) || exit 1
# The manager keeps its cache and reads its settings in a home of its own, not the user's.
HOME=$ready XDG_CONFIG_HOME=$ready/.config XDG_CACHE_HOME=$ready/.cache XDG_DATA_HOME=$ready/.local/share \
    "$manager" --startup "touch $ready/started" >/dev/null 2>&1 &
pid=$!
waited=0
while [ ! -e "$ready/started" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 600 ]; then
        echo "the window manager did not start" >&2
        kill "$pid" 2>/dev/null
        rm -rf "$ready"
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done
"$@"
code=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -rf "$ready"
exit $code
