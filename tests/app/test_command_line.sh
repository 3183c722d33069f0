#!/bin/sh
# The command line is answered on the terminal before any window: --help lists every option, and an
# unknown option is a usage error, also where there is no display to open a window on.
set -u
program=$1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
headless() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"
}

help=$(headless --help) || fail "--help exits $?"
for option in '--folder <folder>' '--convert-jet <OLD> <NEW>' '--copy-database <SOURCE> <TARGET>' '--version'; do
    echo "$help" | grep -q -- "$option" || fail "--help does not list $option"
done

error=$(headless --bogus 2>&1 >/dev/null)
code=$?
[ "$code" -eq 1 ] || fail "--bogus exits $code, not 1"
echo "$error" | grep -q "bogus" || fail "--bogus does not name the option: $error"

error=$(headless Stores.mdb 2>&1 >/dev/null)
code=$?
[ "$code" -eq 1 ] || fail "an unexpected argument exits $code, not 1"
echo "$error" | grep -q "Stores.mdb" || fail "an unexpected argument is not named: $error"

error=$(headless --folder /tmp --convert-jet a b 2>&1 >/dev/null)
code=$?
[ "$code" -eq 2 ] || fail "--convert-jet after another option exits $code, not 2"
echo "$error" | grep -q "first" || fail "--convert-jet after another option: $error"
echo "command line: ok"
