#!/usr/bin/env bash
# The built program on a virtual X screen that goes away under it (a session ended without a
# session manager, an X server that crashed): after the window was moved, the kind of match and
# a dictionary chosen and a word looked up, the test's own X server is killed. The program ends,
# and its files hold what a quit saves: the page of that word, the window's place and size, the
# kind of match and the chosen dictionary. Then the X server goes at many moments, from the
# window's first showing (the index still loading and the file's pages being checked) to a
# lookup under way: every time the program ends of itself with status 1, never by a signal (a
# crash: the process's clean-up under threads still at work). The same with standard error a
# pipe whose reader has gone (a `| tee` closed, a launcher's log gone): the toolkit's words about
# the broken connection fail to be written, and the run is saved all the same.
# Usage: display_lost_desktop.sh PROGRAM CLIPBOARD_TOOL PREFS_VALUES_TOOL PART, where PART is saved
# (what the run saves, standard error a terminal or a broken pipe), shown:S,S,... (the display gone
# S seconds after the window appeared) or lookup (the display gone during a lookup): each part a
# run of its own, the program started on a display of the part's own for every row.
# Exit 77 (skipped) without Xvfb or xdotool.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  on_virtual_screen "$0" "$1" "$2" "$3" "$4"
  exit $?
fi

exe=$2; clipboard=$3; values=$4; part=$5; work=$6; pid=; main=; server=
word=sunshine
# A display of this test's own, on a free number, that it can take away (xvfb-run's own would
# fail its clean-up): its server into $server. The next one starts meanwhile.
spare=
start_spare() {
  rm -f "$work/display.next"
  Xvfb -displayfd 5 -screen 0 1280x900x24 -nolisten tcp -noreset 5>"$work/display.next" >/dev/null 2>&1 &
  spare=$!
}
own_display() {
  [ -n "$spare" ] || start_spare
  server=$spare
  wait_for "X server up" test -s "$work/display.next"
  export DISPLAY=:$(head -1 "$work/display.next")
  start_spare
}
on_fail() { kill $server $spare 2>/dev/null; }
# Kills the X server; the program ends of itself, its status into $rc.
lose_display() {
  kill -KILL "$server"
  wait "$server" 2>/dev/null
  wait_for "program ended with its display ($1)" ended
  wait "$pid"; rc=$?; pid=
  grep -q "X11 connection broke" "$work/app.log" || fail "the program ended otherwise, status $rc ($1)"
}
# The program ends with its own status, never by a signal (128 + its number) nor a sanitizer's
# report.
own_status() {
  [ "$rc" = 1 ] || fail "the program ended with status $rc ($1)"
  ! grep -q Sanitizer "$work/app.log" || fail "a sanitizer's report ($1)"
}
before=$work/before
# From the search field: Shift+Tab reaches the kind of match, then the dictionary chooser; End
# picks the last row of each (the last kind, "contain", and the last dictionary). Tab twice goes
# back.
last_kind_and_dictionary() {
  turn_to_window "$main" "the main window"
  press_as_a_person shift+Tab End shift+Tab End Tab Tab
}

if [ "$part" = saved ]; then
own_display
fresh
start
find_main_window
# Without a window manager the window's place is the one it is given.
timeout 10 xdotool windowmove --sync "$main" 123 77 || fail "window not moved"
eval "$(xdotool getwindowgeometry --shell "$main")"
width=$WIDTH; height=$HEIGHT
last_kind_and_dictionary
look_up "$word"

lose_display "after a lookup"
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
rm -rf "$before"; cp -a "$work/run" "$before"

case_name="the display gone, standard error a pipe whose reader has gone"
rm -rf "$work/run"; cp -a "$before" "$work/run"
own_display
rm -f "$work/stderr"; mkfifo "$work/stderr"
cat "$work/stderr" >/dev/null & reader=$!
set -m; "$exe" >"$work/app.log" 2>"$work/stderr" & pid=$!; set +m
find_main_window
kill "$reader"; wait "$reader" 2>/dev/null
timeout 10 xdotool windowmove --sync "$main" 211 99 || fail "window not moved ($case_name)"
look_up sunrise
kill -KILL "$server"; wait "$server" 2>/dev/null
wait_for "program ended with its display ($case_name)" ended
wait "$pid"; rc=$?; pid=
own_status "$case_name"
page=$(page_file)
[ -n "$page" ] && grep -aq sunrise "$page" || fail "the page of \"sunrise\" not saved ($case_name)"
saved=$("$values" "$(prefs_file)" WINleft WINtop)
[ "$saved" = "WINleft=211
WINtop=99" ] || fail "the window's place not saved ($case_name): $saved"
echo "ok: $case_name (status $rc): the page and the place were saved"
kill "$spare"
exit 0
fi

# A run before (on the run's own screen), ended by a quit: a saved page, the last kind of match.
fresh
start
find_main_window
last_kind_and_dictionary
look_up "$word"
kill -TERM "$pid"
ends_with_status_zero "the run before"
rm -rf "$before"; cp -a "$work/run" "$before"
tries=0
# The window just shown: seconds after it appears.
case $part in shown:*) afters=$(printf '%s' "${part#shown:}" | tr , ' ') ;; *) afters= ;; esac
for after in $afters; do
  case_name="the display gone $after s after the window appeared"
  rm -rf "$work/run"; cp -a "$before" "$work/run"
  own_display
  start
  wait_for "main window shown ($case_name)" find_window
  sleep "$after"
  lose_display "$case_name"
  own_status "$case_name"; echo "ok: $case_name"
  tries=$((tries + 1))
done
# A lookup under way: a "contain" search (the slowest kind) of a common letter, the display gone
# just after Return, then some milliseconds later.
[ "$part" = lookup ] && afters="0 0.02 0.05 0.1" || afters=
for after in $afters; do
  case_name="the display gone $after s into a lookup"
  rm -rf "$work/run"; cp -a "$before" "$work/run"
  own_display
  start
  find_main_window
  turn_to_window "$main" "the main window ($case_name)"
  person_pause
  wait_for "search field ready ($case_name)" search_field_ready
  press_as_a_person e Return
  sleep "$after"
  lose_display "$case_name"
  own_status "$case_name"; echo "ok: $case_name"
  tries=$((tries + 1))
done
kill "$spare"
[ "$tries" -gt 0 ] || fail "no rows in the part \"$part\""
echo "ok: $tries more times the display went and the program ended with its own status"
