#!/usr/bin/env bash
# The built program on a virtual desktop: a word typed into the search field and looked up,
# then SIGTERM. The program must exit with status 0 and leave its preference file and a saved
# start-up page that holds the page of that word. Every step waits for what it needs: the main
# window (never the splash) once start-up is over, the keyboard focus, and the word on the
# result page (copied from it to the clipboard and read back with CLIPBOARD_TOOL).
# Usage: session_end_desktop.sh PROGRAM CLIPBOARD_TOOL. Exit 77 (skipped) without Xvfb or xdotool.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  on_virtual_screen "$0" "$1" "$2"
  exit $?
fi

exe=$2; clipboard=$3; work=$4; pid=; main=
word=sunshine

fresh
start
find_main_window
look_up "$word"

kill -TERM "$pid"
ends_with_status_zero "SIGTERM after the lookup"
prefs=$(find "$DICT_PREFS_DIR" -type f -name 'Preferences_02' | head -1)
page=$(page_file)
[ -n "$prefs" ] || fail "no preference file written"
[ -n "$page" ] || fail "no saved start-up page written"
grep -aq "$word" "$page" || fail "the saved page is not the page of \"$word\""
echo "ok: status 0, $prefs and $page written with the page of \"$word\""
