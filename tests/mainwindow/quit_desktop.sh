#!/usr/bin/env bash
# The built program on a virtual X screen: every quit request ends it, whatever is on the screen.
#  - SIGTERM, SIGHUP and SIGINT while a start-up message box waits for an answer (a damaged
#    preference file, no dictionary, the preference folder that cannot be made): the box closes
#    and the program ends with status 0;
#  - the last visible window of another kind closed (the main window hidden by Iconize, then
#    the mini window closed by the window manager): the program ends with status 0;
#  - Ctrl+Q in About (a modal window, the main window's menu bar blocked): the program ends.
# Each case runs several times. Exits 77 (skipped) when the X tools are missing.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  command -v openbox >/dev/null || { echo "skipped: openbox is not installed"; exit 77; }
  on_virtual_screen "$0" "$1"
  exit $?
fi

exe=$2; work=$3; pid=; wm=; main=; passed=0
on_fail() { echo "main window: $main"; [ -n "$wm" ] && kill "$wm" 2>/dev/null; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

openbox >/dev/null 2>&1 & wm=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_for "window manager running" wm_ready

# 1. A signal while a start-up message box waits.
for round in 1 2; do
  for box in damaged_preferences no_dictionary no_folder; do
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
      kill -"$sig" "$pid"
      ends_with_status_zero "$box, SIG$sig, round $round"
      passed=$((passed + 1))
    done
  done
done

# 2. The last window of another kind closed, and 3. Ctrl+Q in a modal window.
open_about() {
  # F10 opens the first menu; Left wraps round to Help, whose last item is About.
  timeout 10 xdotool windowactivate --sync "$main" >/dev/null 2>&1
  wait_for "main window active" active_is "$main"
  xdotool key F10 Left Up Return
  wait_for "About shown" find_window "$main"
  about=$found
}
for round in 1 2 3; do
  for way in last_window quit_key; do
    fresh
    start
    find_main_window
    if [ $way = last_window ]; then
      # Iconize hides the main window behind the mini window; the window manager's close of
      # the mini window (Alt+F4) then leaves nothing on the screen.
      timeout 10 xdotool windowactivate --sync "$main" >/dev/null 2>&1
      wait_for "main window active" active_is "$main"
      xdotool key ctrl+alt+m
      hidden() { ! windows | grep -qx "$main"; }
      wait_for "main window hidden by Iconize" hidden
      wait_for "mini window shown" find_window "$main"
      mini=$found
      kill -0 "$pid" 2>/dev/null || fail "the program ended with the mini window shown"
      timeout 10 xdotool windowactivate --sync "$mini" >/dev/null 2>&1
      wait_for "mini window active" active_is "$mini"
      xdotool key alt+F4
    else
      open_about
      timeout 10 xdotool windowactivate --sync "$about" >/dev/null 2>&1
      wait_for "About active" active_is "$about"
      xdotool key ctrl+q
    fi
    ends_with_status_zero "$way, round $round"
    passed=$((passed + 1))
  done
done

kill "$wm" 2>/dev/null
echo "$passed passed, 0 failed"
