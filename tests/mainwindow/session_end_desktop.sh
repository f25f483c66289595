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
xdotool windowfocus --sync "$main" 2>/dev/null
wait_for "main window focused" focused "$main"
# The search field has the focus and its text selected when the window opens.
xdotool type --delay 20 "$word"; xdotool key Return

# The page shows the word: a click into the result view's margin, Select All and Copy put the
# page on the clipboard.
page_shows_word() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $((X + 6)) $((Y + HEIGHT / 2)) click 1
  xdotool key ctrl+a ctrl+c
  # More than the search field's text: a page of several lines holding the word.
  local text
  text=$(timeout 10 "$clipboard" 2>/dev/null)
  [ "$(printf '%s\n' "$text" | wc -l)" -gt 2 ] && printf '%s' "$text" | grep -q "$word"
}
wait_for "the page of \"$word\" shown" page_shows_word

kill -TERM "$pid"
ends_with_status_zero "SIGTERM after the lookup"
prefs=$(find "$DICT_PREFS_DIR" -type f -name 'Preferences_02' | head -1)
page=$(find "$DICT_SUPPORT_DIR" -type f -name 'Application Startup Settings Intel' | head -1)
[ -n "$prefs" ] || fail "no preference file written"
[ -n "$page" ] || fail "no saved start-up page written"
grep -aq "$word" "$page" || fail "the saved page is not the page of \"$word\""
echo "ok: status 0, $prefs and $page written with the page of \"$word\""
