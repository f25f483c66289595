#!/usr/bin/env bash
# The built program under a window manager (openbox) on a virtual screen of the given size: the
# toolbar's MiniWindow button pressed twice from the keyboard gives the short window, then the
# main window back as it was, place and size, its frame on the screen; that is what the quit
# saves. With "shortened", the user first made the window shorter and wider and moved it.
# Usage: mini_window_desktop.sh PROGRAM CLIPBOARD_TOOL PREFS_VALUES WIDTHxHEIGHT [shortened].
# Exit 77 (skipped) without the X tools.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  for t in openbox xwininfo; do
    command -v "$t" >/dev/null || { echo "skipped: $t is not installed"; exit 77; }
  done
  DESKTOP_SCREEN=$4 on_virtual_screen "$0" "$1" "$2" "$3" "${5:-}"
  exit $?
fi

exe=$2; clipboard=$3; prefs_values=$4; how=$5; work=$6; pid=; wm=; main=
on_fail() { echo "main window: $main, at $X,$Y, $WIDTH x $HEIGHT, frame ${FRAME:-}"; [ -n "$wm" ] && kill "$wm" 2>/dev/null; }
X=; Y=; WIDTH=; HEIGHT=
height_is() { place "$main"; [ "$HEIGHT" "$1" "$2" ]; }
# The window's place is $1 (X,Y,WIDTH,HEIGHT).
place_is() { place "$main"; [ "$X,$Y,$WIDTH,$HEIGHT" = "$1" ]; }
# The frame (the window manager's extents around the window) within the screen.
frame_on_screen() {
  local left right top bottom screen_w screen_h
  place "$main"
  read -r left right top bottom < <(xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
  [ -n "${bottom:-}" ] || return 1
  read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ {w=$NF} /Height:/ {h=$NF} END {print w, h}')
  FRAME="$((X - left)),$((Y - top)) to $((X + WIDTH + right)),$((Y + HEIGHT + bottom)) on ${screen_w}x$screen_h"
  [ $((X - left)) -ge 0 ] && [ $((Y - top)) -ge 0 ] &&
    [ $((X + WIDTH + right)) -le "$screen_w" ] && [ $((Y + HEIGHT + bottom)) -le "$screen_h" ]
}

start_window_manager

fresh
start
find_main_window
turn_to_window "$main" "the main window"
person_pause
wait_for "search field ready" search_field_ready
wait_for "the window's frame on the screen at the start" frame_on_screen
if [ "$how" = shortened ]; then
  # Shorter by 90 pixels and wider by 40, then moved right and down (within the screen).
  place "$main"; wanted_w=$((WIDTH + 40)); wanted_h=$((HEIGHT - 90))
  xdotool windowsize "$main" "$wanted_w" "$wanted_h"
  wait_for "the window made ${wanted_w}x$wanted_h by the user" place_is "$X,$Y,$wanted_w,$wanted_h"
  made="$X,$Y"
  xdotool windowmove --relative "$main" 10 5
  moved() { place "$main"; [ "$X,$Y" != "$made" ]; }
  wait_for "the window moved by the user from $made" moved
  wait_for "the window's frame on the screen once moved" frame_on_screen
  wait_keyboard_in "$main" "the main window"
fi
place "$main"; full=$HEIGHT; before="$X,$Y,$WIDTH,$HEIGHT"
# Shift+Tab from the search field: the kind of match, the chooser, Iconize, MiniWindow.
press_as_a_person shift+Tab shift+Tab shift+Tab shift+Tab space
wait_for "the short window (from $before)" height_is -lt "$full"
short=$HEIGHT
press_as_a_person space
wait_for "the window taller again (from $short)" height_is -gt "$short"
# The window reaches its place in one step or two; never more than it had.
wait_for "the window back at $before" place_is "$before"
wait_for "the window's frame on the screen" frame_on_screen

kill -TERM "$pid"
ends_with_status_zero "SIGTERM after MiniWindow twice"
saved=$("$prefs_values" "$(prefs_file)" WINleft WINtop WINwidth WINheight | sed 's/.*=//' | paste -sd,)
[ "$saved" = "$before" ] || fail "saved $saved, the window had $before before MiniWindow"
kill "$wm" 2>/dev/null
echo "ok: $before, then $short high, then $before again, its frame on the screen, and saved"
