#!/usr/bin/env bash
# The built program on a virtual X screen: every quit request ends it, whatever is on the screen.
#  - SIGTERM, SIGHUP and SIGINT while a start-up message box waits for an answer (a damaged
#    preference file, no dictionary, the preference folder that cannot be made): the box closes
#    and the program ends with status 0;
#  - the last visible window of another kind closed (the main window hidden by Iconize, then
#    the mini window closed by the window manager): the program ends with status 0;
#  - Ctrl+Q in About (a modal window, the main window's menu bar blocked): the program ends.
# Each case runs several times.
# Usage: quit_desktop.sh PROGRAM PART, where PART is box:BOX (a signal while the start-up message
# box BOX waits: damaged_preferences, no_dictionary, no_folder) or window:WAY (last_window,
# quit_key): each part a run of its own. Exits 77 (skipped) when the X tools are missing.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  command -v openbox >/dev/null || { echo "skipped: openbox is not installed"; exit 77; }
  on_virtual_screen "$0" "$1" "$2"
  exit $?
fi

exe=$2; part=$3; work=$4; pid=; wm=; main=; passed=0
on_fail() { echo "main window: $main"; [ -n "$wm" ] && kill "$wm" 2>/dev/null; }

start_window_manager

# 1. A signal while a start-up message box waits.
case $part in box:*) boxes=${part#box:} ;; *) boxes= ;; esac
for round in 1 2; do
  for box in $boxes; do
    for sig in TERM HUP INT; do
      fresh
      case $box in
        damaged_preferences)
          mkdir -p "$DICT_PREFS_DIR/Nuvrik/Japanese-English Dict"
          printf 'not a preference file' >"$DICT_PREFS_DIR/Nuvrik/Japanese-English Dict/Preferences_02" ;;
        no_dictionary) mkdir -p "$work/run/empty"; export DICT_RESOURCES_DIR=$work/run/empty ;;
        no_folder) printf 'a file' >"$work/run/prefs" ;;
      esac
      start
      wait_for "message box shown ($box)" find_window
      # The box has come once the program waits in it (a slow build paints it for seconds).
      wait_for "the program waits in the message box ($box)" waits_for_the_user
      kill -"$sig" "$pid"
      ends_with_status_zero "$box, SIG$sig, round $round"
      passed=$((passed + 1))
    done
  done
done

# 2. The last window of another kind closed, and 3. Ctrl+Q in a modal window.
open_about() {
  # F10 opens the first menu; Left wraps round to Help, whose last item is About.
  turn_to_window "$main" "the main window"
  pick_from_menu_bar Left Up Return
  wait_for "About shown" find_window "$main"
  about=$found
}
case $part in window:*) ways=${part#window:} ;; *) ways= ;; esac
for round in 1 2 3; do
  for way in $ways; do
    fresh
    start
    find_main_window
    if [ $way = last_window ]; then
      # Iconize hides the main window behind the mini window; the window manager's close of
      # the mini window (Alt+F4) then leaves nothing on the screen.
      turn_to_window "$main" "the main window"
      press_as_a_person ctrl+alt+m
      wait_gone "$main" "the main window (hidden by Iconize)"
      wait_for "mini window shown" find_window "$main"
      mini=$found
      kill -0 "$pid" 2>/dev/null || fail "the program ended with the mini window shown"
      turn_to_window "$mini" "the mini window"
      press_as_a_person alt+F4
    else
      open_about
      turn_to_window "$about" "About"
      press_as_a_person ctrl+q
    fi
    ends_with_status_zero "$way, round $round"
    passed=$((passed + 1))
  done
done

kill "$wm" 2>/dev/null
[ "$passed" -gt 0 ] || fail "no rows in the part \"$part\""
echo "$passed passed, 0 failed"
