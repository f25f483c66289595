#!/usr/bin/env bash
# The built program on a virtual X screen; the quit's new preference file is held as it is made
# (through the preloaded SLOW_FSYNC library) while the preference folder is moved away and an
# empty folder made at its name. The settings go only into the folder the program locked: the
# new folder stays empty, and the moved one holds the quit's preference file with the window's
# place, and the terminal says where that folder now is.
# Usage: prefs_folder_swap_desktop.sh PROGRAM CLIPBOARD_TOOL SLOW_FSYNC PREFS_VALUES_TOOL.
# Exit 77 (skipped) without Xvfb or xdotool.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  on_virtual_screen "$0" "$1" "$2" "$3" "$4"
  exit $?
fi

exe=$2; clipboard=$3; slow=$4; values=$5; work=$6; pid=; main=
gate=$work/open-gate
program_env=(LD_PRELOAD="$slow" DICT_TEST_OPEN_HOLD_FILE="$gate" DICT_TEST_OPEN_HOLD_NAME=Preferences_02.safefile-
             ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")

fresh
folder=$(dirname "$(prefs_file)")
moved=$folder.moved
start
find_main_window
: >"$gate"
kill -TERM "$pid"
wait_for "the quit's preference file held" grep -q held "$gate"
mv "$folder" "$moved" || fail "the preference folder could not be moved"
mkdir "$folder" || fail "no new folder made at the preference folder's name"
rm -f "$gate"
ends_with_status_zero "the folder moved during the quit's write"
left=$(ls -A "$folder")
[ -z "$left" ] || fail "the folder made at the old name took files: $left"
saved=$("$values" "$moved/Preferences_02" WINwidth)
printf '%s\n' "$saved" | grep -q '^WINwidth=[1-9]' || fail "the moved folder lacks the quit's settings: $saved"
grep -qF "they were saved in it, now \"$(realpath "$moved")\"" "$work/app.log" ||
  fail "the terminal does not say where the settings went: $(tail -5 "$work/app.log")"
echo "ok: the quit's settings in the moved folder, said on the terminal, nothing in the new one"
