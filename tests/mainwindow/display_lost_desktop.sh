#!/usr/bin/env bash
# The built program on a virtual X screen that goes away under it (a session ended without a
# session manager, an X server that crashed): after the window was moved, the kind of match and
# a dictionary chosen and a word looked up, the test's own X server is killed. The program ends,
# and its files hold what a quit saves: the page of that word, the window's place and size, the
# kind of match and the chosen dictionary.
# Usage: display_lost_desktop.sh PROGRAM CLIPBOARD_TOOL PREFS_VALUES_TOOL.
# Exit 77 (skipped) without Xvfb or xdotool.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  on_virtual_screen "$0" "$1" "$2" "$3"
  exit $?
fi

exe=$2; clipboard=$3; values=$4; work=$5; pid=; main=
word=sunshine
# A display of this test's own, on a free number, that it can take away (the one it runs on is
# its wrapper's to end).
Xvfb -displayfd 5 -screen 0 1280x900x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
server=$!
on_fail() { kill "$server" 2>/dev/null; }
wait_for "X server up" test -s "$work/display"
export DISPLAY=:$(head -1 "$work/display")

fresh
start
find_main_window
# Without a window manager the window's place is the one it is given.
xdotool windowmove --sync "$main" 123 77 || fail "window not moved"
eval "$(xdotool getwindowgeometry --shell "$main")"
width=$WIDTH; height=$HEIGHT
# From the search field: Shift+Tab reaches the kind of match, then the dictionary chooser; End
# picks the last row of each (the last kind, the last dictionary). Tab twice goes back.
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ]; }
xdotool windowfocus --sync "$main" 2>/dev/null
wait_for "main window focused" focused
xdotool key shift+Tab End shift+Tab End Tab Tab
look_up "$word"

kill -KILL "$server"
wait "$server" 2>/dev/null
wait_for "program ended with its display" ended
wait "$pid"; rc=$?; pid=
grep -q "X11 connection broke" "$work/app.log" || fail "the program ended otherwise (status $rc)"
page=$(page_file)
[ -n "$page" ] && grep -aq "$word" "$page" || fail "the page of \"$word\" not saved"
saved=$("$values" "$(prefs_file)" WINleft WINtop WINwidth WINheight WINkindOfSearch selectedDictionaries)
expected="WINleft=123
WINtop=77
WINwidth=$width
WINheight=$height
WINkindOfSearch=3"
[ "$(printf '%s\n' "$saved" | head -5)" = "$expected" ] || fail "the window's place or kind of match not saved: $saved"
printf '%s\n' "$saved" | grep -q '^selectedDictionaries=[0-9][0-9]*$' || fail "the chosen dictionary not saved: $saved"
echo "ok: after the display went (status $rc) the page, the place, the kind of match and the dictionary were saved"
