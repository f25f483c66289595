#!/usr/bin/env bash
# The program on a virtual X screen under a window manager, driven as a user would: the main
# window is never lost (minimised, restored by the window manager, iconized, back through the
# mini window; a second start while minimised by the program or by the window manager; a modal
# window minimised, brought back in front by a second start, and keeping the keyboard when the
# main window is clicked at once), and File > Close with nothing
# else on the screen ends the program as Quit does (status 0, the close events' values in the
# preference file).
# Exits 77 (skipped) when the X tools are missing.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  command -v openbox >/dev/null || { echo "skipped: openbox is not installed"; exit 77; }
  on_virtual_screen "$0" "$1"
  exit $?
fi

exe=$2; work=$3; pid=; wm=; wid=
mkdir -p "$work/rt" && chmod 700 "$work/rt"
export HOME=$work XDG_RUNTIME_DIR=$work/rt XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
       DICT_PREFS_DIR=$work/prefs DICT_SUPPORT_DIR=$work/support
on_fail() {
  echo "main window $wid, state '$(state)'"
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
}
state() { xprop -id "$wid" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'; }
is() { [ "$(state)" = "$1" ]; }
withdrawn() { [ -z "$(state)" ] || is Withdrawn; }
has_mini() { windows | grep -qvx "$wid"; }
no_mini() { ! has_mini; }
# In front, with the keyboard, then the keys at a person's pace.
front_keys() { turn_to_window "$wid" "the main window"; press_as_a_person "$@"; }

start_window_manager
"$exe" >"$work/app.log" 2>&1 & pid=$!
# The splash window comes and goes first; the main window is the normal window that is no splash.
find_main() {
  local w t
  for w in $(windows); do
    t=$(xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null)
    case $t in *SPLASH*) ;; *_NET_WM_WINDOW_TYPE_NORMAL*) wid=$w; return 0 ;; esac
  done
  return 1
}
wait_for "main window shown" find_main
wait_for "main window normal" is Normal

# Minimised, restored by the window manager (as a task bar does), iconized, then a click on
# the mini window: the main window comes back, not as an icon.
front_keys ctrl+m
wait_for "main window minimised" is Iconic
xdotool windowactivate "$wid"
wait_for "main window restored by the window manager" is Normal
front_keys ctrl+alt+m
wait_for "main window hidden by Iconize" withdrawn
wait_for "mini window shown" has_mini
mini=$(windows | grep -vx "$wid" | head -1)
eval "$(xdotool getwindowgeometry --shell "$mini")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
# A window shown again after it was hidden may be a new X window: found again as at the start.
shown_normal() { find_main && is Normal; }
wait_for "main window back after the mini-window click" shown_normal
wait_for "mini window closed" no_mini

# A second start while the window is minimised brings it back and ends.
front_keys ctrl+m
wait_for "main window minimised again" is Iconic
"$exe" >"$work/second.log" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "second start ended with status $rc"
kill -0 "$pid" 2>/dev/null || fail "the running program ended"
wait_for "main window back after a second start" shown_normal

# Minimised by the window manager (its minimise button), a second start brings it back as well.
turn_to_window "$wid" "the main window"; xdotool windowminimize "$wid"
wait_for "main window minimised by the window manager" is Iconic
"$exe" >"$work/second.log" 2>&1 || fail "second start ended with status $?"
wait_for "main window back after a second start" shown_normal

# A modal window (Preferences) asks for no minimise button and belongs to the main window: a
# window manager that minimises it anyway (this one does) minimises the main window with it, and
# a second start brings both back with the modal window in front, which keeps the keyboard when
# the main window is clicked at once.
front_keys ctrl+comma
prefs_window() { windows | while read -r w; do case $(xdotool getwindowname "$w") in *Preferences) echo "$w" ;; esac; done | head -1; }
has_prefs() { [ -n "$(prefs_window)" ]; }
wait_for "preferences shown" has_prefs
pw=$(prefs_window)
functions=$(xprop -id "$pw" _MOTIF_WM_HINTS | sed -n 's/.*= *[^,]*, *\([^,]*\),.*/\1/p')
[ -n "$functions" ] && [ $((functions & 8)) = 0 ] || fail "the modal window asks for a minimise button ($functions)"
xprop -id "$pw" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$wid")" || fail "the modal window does not belong to the main window"
xdotool windowminimize "$pw"
wait_for "main window minimised with its modal window" is Iconic
"$exe" >"$work/second.log" 2>&1 || fail "second start ended with status $?"
# A click into the main window just as both come back: the modal window keeps the keyboard, so
# that Escape reaches it.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
wait_for "main window back after a second start" is Normal
wait_keyboard_in "$pw" "the modal window, in front after a second start and a click"
press_as_a_person Escape
prefs_gone() { ! has_prefs; }
wait_for "preferences closed" prefs_gone

# File > Close with no other window: the program ends as Quit does (the close events store the
# window's place in the preference file). The saved page is checked by the widget tests.
prefs="$work/prefs/Nuvrik/Japanese-English Dict/Preferences_02"
before=$(stat -c %s "$prefs" 2>/dev/null || echo 0)
front_keys ctrl+w
wait_for "program ended after File > Close" ended
wait "$pid"; rc=$?
[ "$rc" = 0 ] || fail "program ended with status $rc"
[ "$(stat -c %s "$prefs" 2>/dev/null || echo 0)" -gt "$before" ] || fail "the close events' values were not written"
kill "$wm" 2>/dev/null
echo "1 passed, 0 failed"
