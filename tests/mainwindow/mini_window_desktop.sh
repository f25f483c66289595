#!/usr/bin/env bash
# The built program under a window manager (openbox) on a virtual 1280x900 screen: the toolbar's
# MiniWindow button pressed twice from the keyboard gives the short window, then the main window
# back at the height it had, and that height is what the quit saves.
# Usage: mini_window_desktop.sh PROGRAM CLIPBOARD_TOOL PREFS_VALUES. Exit 77 (skipped) without the X tools.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  for t in openbox xwininfo; do
    command -v "$t" >/dev/null || { echo "skipped: $t is not installed"; exit 77; }
  done
  on_virtual_screen "$0" "$1" "$2" "$3"
  exit $?
fi

exe=$2; clipboard=$3; prefs_values=$4; work=$5; pid=; wm=; main=
on_fail() { echo "main window: $main, height ${HEIGHT:-}"; [ -n "$wm" ] && kill "$wm" 2>/dev/null; }
height_is() { place "$main"; [ "$HEIGHT" "$1" "$2" ]; }

openbox >/dev/null 2>&1 & wm=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_for "window manager running" wm_ready

fresh
start
find_main_window
timeout 10 xdotool windowactivate --sync "$main" >/dev/null 2>&1
wait_for "main window focused" focused "$main"
wait_for "search field ready" search_field_ready
place "$main"; full=$HEIGHT
# Shift+Tab from the search field: the kind of match, the chooser, Iconize, MiniWindow.
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab space
wait_for "the short window (from $full)" height_is -lt "$full"
short=$HEIGHT
xdotool key space
wait_for "the window taller again (from $short)" height_is -gt "$short"
# The window reaches its height in one step or two; never more than it had.
wait_for "the window back at $full" height_is -eq "$full"

kill -TERM "$pid"
ends_with_status_zero "SIGTERM after MiniWindow twice"
saved=$("$prefs_values" "$(prefs_file)" WINheight)
[ "$saved" = "WINheight=$full" ] || fail "saved $saved, the window had $full before MiniWindow"
kill "$wm" 2>/dev/null
echo "ok: $full, then $short, then $full again, and saved"
