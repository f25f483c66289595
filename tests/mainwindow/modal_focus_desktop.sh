#!/usr/bin/env bash
# The built program on a virtual X screen under a window manager, beside another X program (an
# xmessage box): a modal window that has just opened never takes the keyboard back from the
# other program once the user clicked into it, and a window that opens by itself never takes it
# from anywhere, the program's own windows included, nor comes up over the window that has it.
# One table:
#  - Find, Preferences, About, Credits and the update window from the menu, each with a click
#    into the other program 0.3 s and 0.6 s after the window was asked for (or as soon as it has
#    the keyboard, if that is later): the other program keeps it, and a Return typed reaches it,
#    not the modal window (nor the update window's Download);
#  - the update window that the daily check opens by itself while the user is in the main
#    window: the main window keeps the keyboard; a click into the other program 0.3 s and 0.6 s
#    after the window showed, and the other program keeps it, a Return reaching it;
#  - the update window that the daily check opens while the user types into the other program:
#    the letters and a Return typed as it shows reach the other program, the window shows asking
#    for attention (the urgency hint) beneath the other program, raising none of the program's
#    windows over it; once the user turns to it (a click into it, a click on its title bar, an
#    activation as a task bar's, or a second start) it has the keyboard, and asks no more once
#    its keys act;
#  - the same window opening while the user types into the main window's search field: every
#    letter reaches the field and the Return looks the word up; or while Preferences has the
#    keyboard: the keys and the Return (Save) reach Preferences; either way the window shows
#    beneath the window typed into;
#  - the window shows with its title bar beside the main window, not under it; when the window
#    above it closes (the other program ended by a Return, Preferences closed by its Save or by
#    Escape), the keyboard is back in the main window and the next Return presses nothing in it,
#    which still asks for attention;
#  - the window minimised by the user (with the main window open, or closed before): it stays,
#    minimised, the program running; a second start brings it back with the keyboard;
#  - a click into the main window just as the minimised Preferences comes back (a second start,
#    the other program having the keyboard meanwhile): the keyboard goes to Preferences;
#  - the window opening under Preferences, Find or About, which then closes at the user's key
#    with the pointer on the window's title bar or inside it: the main window is made active, the
#    update window never, and a word typed then lands whole in the main window's search field;
#  - the same with the program busy, and a click on the update window's title bar before the
#    program took the closing key up: the update window keeps the keyboard, and its keys act; the
#    same click while the program is idle leaves the keyboard in the window above, and once that
#    closes at the user's key the keyboard is back in the main window;
#  - the window turned to by openbox's Alt+Tab, or given the keyboard as the main window closes:
#    a Return in its first second presses nothing, then its keys act;
#  - the main window maximised, or as wide as the screen (1280x900 and 1024x600 screens): the
#    window shows over it, on the screen, the keyboard staying in the main window; a click into
#    the main window leaves it over it until the user has turned to it.
# A local server offers the update; Download would hand its address to a stand-in browser.
# Usage: modal_focus_desktop.sh PROGRAM VERSION_SERVER CLIPBOARD_TOOL ROWS, ROWS "menu" (the rows
# of windows the user opens), "daily:MS" (the daily check's row with a click at MS
# milliseconds), "daily:typing:WAY" (the daily check's window opening as the user types into the
# other program, turned to by WAY: inside, titlebar, activate or again), "daily:search" or
# "daily:preferences" (opening as the user types into the search field or into Preferences, closed
# by Save; "daily:preferences:escape" closed by Escape), "daily:minimise" and
# "daily:minimise:alone" (minimised, the main window open or closed before),
# "daily:close:WINDOW:KEY:POINTER" (opening under WINDOW, closed by KEY, the pointer on the
# title bar or inside), "daily:busyturn:WINDOW:KEY" (the same with the program busy, the update
# window's title bar clicked before the program took the key up), "daily:refusedturn:WINDOW:KEY"
# (the update window's title bar clicked while WINDOW is open, the program idle, then KEY), "daily:alttab", "daily:mainclosed", "daily:over:SCREEN:HOW" (the main
# window maximised, HOW "max", or as wide as the screen at the height HOW), "daily:stays:SCREEN:HOW"
# (the same, then a click into the other program and back into the main window),
# "daily:minimisedwith" (over the maximised main window, which is minimised and brought back); the daily rows wait for the check's first tick, 20 s after the start (the menu rows keep
# the minute). Exits 77 (skipped) when
# an X tool is missing.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  for t in openbox xmessage xwininfo xdpyinfo; do
    command -v "$t" >/dev/null || { echo "skipped: $t is not installed"; exit 77; }
  done
  # The placement rows name their screen: daily:over:WIDTHxHEIGHT:HOW.
  case ${4:-} in daily:over:* | daily:stays:*) what=${4#daily:*:}; export DESKTOP_SCREEN=${what%%:*} ;; esac
  on_virtual_screen "$0" "$@"
  exit $?
fi

exe=$2; server=$3; clipboard=$4; rows=$5; work=$6; pid=; wm=; srv=; other=; other_pid=; main=; modal=; before=; passed=0
on_fail() {
  echo "main window: $main, modal window: $modal, other program: $other, focus: $(xdotool getwindowfocus 2>/dev/null)"
  for p in $other_pid $srv $wm; do kill "$p" 2>/dev/null; done
}

start_window_manager
"$server" >"$work/port" 2>"$work/server.log" & srv=$!
port_known() { [ -s "$work/port" ]; }
wait_for "version server listening" port_known
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s/browser"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
program_env=(DICT_UPDATE_HOST=127.0.0.1 "DICT_UPDATE_PORT=$(cat "$work/port")" "PATH=$work/bin:$PATH")
# The daily rows' check comes at the timer's first tick: 20 s leave time to set the row up.
case $rows in daily*) program_env+=(DICT_UPDATE_TICK_MS=20000) ;; esac

# The other program, beside the program's windows (or at the place $1, turned to); it has the
# keyboard once shown. Return
# presses its default button, which ends it.
open_other() {
  xmessage -geometry "${1:-+1030+30}" -buttons okay:0 -default okay "another program" >/dev/null 2>&1 & other_pid=$!
  wait_for "the other program shown" other_shown
  # Placed over a window that fills the screen, the window manager may map it beneath that
  # window: the user turns to it as a task bar does.
  [ -z "${1:-}" ] || xdotool windowactivate "$other"
  wait_for "the other program has the keyboard" focused "$other"
}
other_shown() { other=$(xdotool search --onlyvisible --classname xmessage 2>/dev/null | head -1); [ -n "$other" ]; }
other_ended() { ! kill -0 "$other_pid" 2>/dev/null; }
# A click into its text, away from its button.
click_other() { place "$other"; xdotool mousemove $((X + WIDTH / 2)) $((Y + 8)) click 1; }
end_other() { [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null; wait "$other_pid" 2>/dev/null; other_pid=; }

# The program's window shown since $before was taken into $modal.
new_window() {
  local w
  for w in $(windows); do
    printf '%s\n' $before | grep -qx "$w" && continue
    case $(kind "$w") in NORMAL|DIALOG) ;; *) continue ;; esac
    modal=$w; return 0
  done
  return 1
}
front() { timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1; wait_for "window $1 has the keyboard" focused "$1"; }
# Closed as the window manager's close button does.
close_window() { front "$1"; xdotool key alt+F4; wait_for "window $1 closed" gone "$1"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Sleeps until ms milliseconds after the moment (in ms); not at all if that has passed.
sleep_until() {
  local left=$(($1 + $2 - $(now_ms)))
  [ "$left" -gt 0 ] && sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
  return 0
}

# The keys that ask for each window, with the main window (or About, for Credits) active.
ask_for() {
  case $1 in
    Find) xdotool key ctrl+f ;;
    Preferences) xdotool key ctrl+comma ;;
    About) xdotool key F10 Left Up Return ;;   # the last item of the Help menu
    Credits) xdotool key Tab space ;;          # About opens with OK focused; Credits comes next
    "the update window from the menu") xdotool key F10 Down Return ;;   # the File menu's first item
  esac
}

# After the click into the other program: well past the moment a modal window that just
# opened may ask for the keyboard again, the other program has it, and a Return reaches it.
other_kept_the_keyboard() {
  local row=$1
  sleep 2
  focused "$other" || fail "$row: the keyboard was taken back from the other program"
  xdotool key Return
  wait_for "$row: the Return reached the other program" other_ended
  wait "$other_pid" 2>/dev/null; other_pid=
  shown "$modal" || fail "$row: the modal window closed"
  [ ! -e "$work/browser" ] || fail "$row: Download was pressed ($(cat "$work/browser"))"
  passed=$((passed + 1))
}

menu_row() {
  local what=$1 delay=$2 row="$1, a click into the other program at $2 ms" about= asked
  open_other
  front "$main"
  if [ "$what" = Credits ]; then
    before=$(windows)
    ask_for About
    wait_for "$row: About shown" new_window
    about=$modal
    wait_for "$row: About has the keyboard" focused "$about"
  fi
  before=$(windows)
  asked=$(now_ms)
  ask_for "$what"
  wait_for "$row: the window shown" new_window
  wait_for "$row: the window has the keyboard" focused "$modal"
  sleep_until "$asked" "$delay"
  click_other
  other_kept_the_keyboard "$row"
  close_window "$modal"
  [ -z "$about" ] || close_window "$about"
}

# The daily check's window into $modal once shown (the timer's first tick; $until the latest
# moment, in ms), while the command (the user's typing) runs again and again, each time checking
# that the keyboard stays with the window $1 (what the user types into).
shown_while_typing() {
  local typed_into=$1 row=$2; shift 2
  before=$(windows)
  until new_window; do
    "$@"
    focused "$typed_into" || fail "$row: the keyboard left the window typed into"
    [ "$(now_ms)" -lt "$until" ] || fail "$row: the window never showed"
  done
}

daily_row() {
  local delay=$1 row="the update window from the daily check, the user in the main window, a click into the other program at $1 ms" opened until
  # A first run: the timer's first tick finds a check due.
  fresh
  start
  until=$(($(now_ms) + 150000))
  find_main_window
  open_other
  front "$main"
  shown_while_typing "$main" "$row" sleep 0.05
  opened=$(now_ms)
  focused "$main" || fail "$row: the keyboard left the main window as the window showed"
  sleep_until "$opened" "$delay"
  click_other
  other_kept_the_keyboard "$row"
  title_bar_shows_beside "$modal" "$main" ||
    fail "$row: the window's title bar is hidden under the main window (frames: $(frames "$modal" "$main"))"
  # The other program gone, the window manager may hand the keyboard on: it comes back to the
  # main window, and the user's next Return presses nothing in the window, which still asks.
  stray_return "$row"
  close_window "$modal"
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}

# The window's hints mark it urgent (the flags of WM_HINTS hold 0x100).
urgent() {
  local flags
  flags=$(xprop -id "$1" -f WM_HINTS 32c ' $0' WM_HINTS 2>/dev/null | awk '{print $2}')
  [ -n "$flags" ] && (( flags & 0x100 ))
}
demands_attention() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_DEMANDS_ATTENTION; }

not_urgent() { ! urgent "$modal"; }

# The window's outer rectangle (with its frame) into FX, FY, FW, FH, and its inside's top into Y.
frame_of() {
  local X WIDTH HEIGHT left right top bottom
  place "$1"
  read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
  FX=$((X - ${left:-0})); FY=$((Y - ${top:-0})); FW=$((WIDTH + ${left:-0} + ${right:-0})); FH=$((HEIGHT + ${top:-0} + ${bottom:-0}))
}
# The outer rectangles of the windows, as WIDTHxHEIGHT+X+Y.
frames() {
  local w FX FY FW FH Y
  for w in "$@"; do frame_of "$w"; printf '%sx%s+%s+%s ' "$FW" "$FH" "$FX" "$FY"; done
}
# Whether the title bar of window $1 (its frame above its inside) lies on the screen, clear of
# window $2.
title_bar_shows_beside() {
  local FX FY FW FH Y ax ay aw ah tx ty tw th
  frame_of "$2"; ax=$FX ay=$FY aw=$FW ah=$FH
  frame_of "$1"; tx=$FX ty=$FY tw=$FW th=$((Y - FY))
  [ "$th" -gt 0 ] && [ "$tx" -ge 0 ] && [ "$ty" -ge 0 ] && [ $((tx + tw)) -le 1280 ] && [ $((ty + th)) -le 900 ] || return 1
  [ $((tx + tw)) -le "$ax" ] || [ "$tx" -ge $((ax + aw)) ] || [ $((ty + th)) -le "$ay" ] || [ "$ty" -ge $((ay + ah)) ]
}

# The window above the update window ($modal, not turned to) has closed at the user's key: the
# keyboard is back in the main window, where the user's next Return looks up the field's text;
# the update window still shows and asks for attention, Download unpressed.
stray_return() {
  wait_for "$1: the keyboard back in the main window" focused "$main"
  xdotool key Return
  sleep 1
  [ ! -e "$work/browser" ] || fail "$1: a Return meant for the main window pressed Download ($(cat "$work/browser"))"
  shown "$modal" || fail "$1: the window closed"
  urgent "$modal" || fail "$1: the window asks for attention no more, though the user never turned to it"
}
# The window manager's stacking of its clients, bottom first, one decimal id a line.
stacking() {
  local w
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr ',' ' '); do
    echo $((w))
  done
}
# Whether window $1 stands above window $2.
above() {
  local order a b
  order=$(stacking)
  a=$(printf '%s\n' "$order" | grep -nx "$1" | cut -d: -f1)
  b=$(printf '%s\n' "$order" | grep -nx "$2" | cut -d: -f1)
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -gt "$b" ]
}

# The user turns to the window that opened by itself ($modal, asking for attention) by the way:
# then it has the keyboard and asks no more; Escape closes it, Download unpressed.
turn_to() {
  local row="$1, turned to by $2"
  case $2 in
    inside) place "$modal"; xdotool mousemove $((X + WIDTH / 2)) $((Y + 40)) click 1 ;;
    titlebar) place "$modal"; xdotool mousemove $((X + WIDTH / 2)) $((Y - 6)) click 1 ;;
    activate) xdotool windowactivate "$modal" ;;
    again) "$exe" >"$work/second.log" 2>&1 || fail "$row: the second start ended with status $?" ;;
    *) fail "unknown way: $2" ;;
  esac
  wait_for "$row: the window has the keyboard" focused "$modal"
  wait_for "$row: the window asks for attention no more" not_urgent
  xdotool key Escape
  wait_for "$row: Escape closed the window" gone "$modal"
  [ ! -e "$work/browser" ] || fail "$row: Download was pressed ($(cat "$work/browser"))"
}

# The update window that the daily check opens while the user types into the other program.
typing_row() {
  local way=$1 row="the update window from the daily check, the user typing into the other program" until
  fresh
  start
  # The check is due at the timer's first tick.
  until=$(($(now_ms) + 150000))
  find_main_window
  open_other
  # Letters typed into the other program until the window shows, and a few after.
  shown_while_typing "$other" "$row" xdotool type --delay 40 "abc"
  for _ in 1 2 3 4 5; do
    xdotool type --delay 40 "abc"
    focused "$other" || fail "$row: the keyboard went to the window as it showed"
  done
  wait_for "$row: the window asks for attention" urgent "$modal"
  demands_attention "$modal" || fail "$row: the window manager was not asked for attention"
  sleep 1
  above "$other" "$modal" || fail "$row: the window came up over the other program ($(stacking | tr '\n' ' '))"
  above "$other" "$main" || fail "$row: the main window came up over the other program ($(stacking | tr '\n' ' '))"
  if [ "$way" = inside ]; then
    # A Return reaches the other program, which it ends; a click into the window follows.
    other_kept_the_keyboard "$row"
    turn_to "$row" "$way"
  else
    # Turned to while the other program still has the keyboard (once it ends, the window
    # manager may hand the keyboard on to the window by itself).
    focused "$other" || fail "$row: the keyboard was taken from the other program"
    urgent "$modal" || fail "$row: the window asks for attention no more while the user is elsewhere"
    turn_to "$row" "$way"
    end_other
  fi
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}

# Starts the program afresh, the user in the main window's search field; sets $until, the
# latest moment (ms) for the daily check's window.
start_in_main_window() {
  fresh
  start
  until=$(($(now_ms) + 150000))
  find_main_window
  front "$main"
  wait_for "$1: search field ready" search_field_ready
}

# The update window that the daily check opens while the user types a word into the main
# window's search field.
search_row() {
  local row="the update window from the daily check, the user typing into the search field" until word=sunrise
  start_in_main_window "$row"
  retype() { xdotool key ctrl+a; xdotool type --delay 40 "$word"; }
  shown_while_typing "$main" "$row" retype
  # Typed anew once the window is there, letter by letter, and looked up with Return.
  xdotool key ctrl+a
  for letter in $(printf '%s' "$word" | sed 's/./& /g'); do
    xdotool type "$letter"
    focused "$main" || fail "$row: the keyboard went to the window as it showed"
  done
  xdotool key ctrl+a ctrl+c
  [ "$(timeout 10 "$clipboard" 2>/dev/null)" = "$word" ] ||
    fail "$row: the search field holds \"$(timeout 10 "$clipboard" 2>/dev/null)\", not every letter typed"
  xdotool key Return
  wait_for "$row: the Return looked \"$word\" up" page_shows "$word"
  shown "$modal" || fail "$row: the window closed"
  above "$main" "$modal" || fail "$row: the window came up over the main window ($(stacking | tr '\n' ' '))"
  [ ! -e "$work/browser" ] || fail "$row: Download was pressed ($(cat "$work/browser"))"
  wait_for "$row: the window asks for attention" urgent "$modal"
  turn_to "$row" activate
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}

# The update window that the daily check opens while the user is in Preferences, which then
# closes by the key ($1: Return, its Save, or Escape).
preferences_row() {
  local key=$1 row="the update window from the daily check, the user in Preferences, closed by $1" until prefs
  fresh
  start
  until=$(($(now_ms) + 150000))
  find_main_window
  front "$main"
  before=$(windows)
  ask_for Preferences
  wait_for "$row: Preferences shown" new_window
  prefs=$modal
  wait_for "$row: Preferences has the keyboard" focused "$prefs"
  # Right and Left switch its panes.
  shown_while_typing "$prefs" "$row" xdotool key --delay 100 Right Left
  for _ in 1 2 3; do
    xdotool key --delay 100 Right Left
    focused "$prefs" || fail "$row: the keyboard went to the window as it showed"
  done
  wait_for "$row: the window asks for attention" urgent "$modal"
  above "$prefs" "$modal" || fail "$row: the window came up over Preferences ($(stacking | tr '\n' ' '))"
  # Return is its Save, Escape its Cancel.
  xdotool key "$key"
  wait_for "$row: the $key reached Preferences (it closed)" gone "$prefs"
  shown "$modal" || fail "$row: the window closed"
  [ ! -e "$work/browser" ] || fail "$row: Download was pressed ($(cat "$work/browser"))"
  stray_return "$row"
  turn_to "$row" again
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}

# The update window that the daily check opens, minimised by the user (with the main window
# closed first, when $1 is "alone"): it stays, minimised, and the program runs on; a second
# start brings it back with the keyboard.
minimise_row() {
  local row="the update window from the daily check, minimised" until
  [ "$1" = alone ] && row="$row, the main window closed first"
  fresh
  start
  until=$(($(now_ms) + 150000))
  find_main_window
  front "$main"
  shown_while_typing "$main" "$row" sleep 0.05
  if [ "$1" = alone ]; then
    close_window "$main"
    ! ended || fail "$row: closing the main window ended the program while the window is open"
  fi
  xdotool windowminimize "$modal"
  iconic_window() { [ "$(wm_state "$modal")" = Iconic ]; }
  wait_for "$row: the window minimised" iconic_window
  # Well past the moment the window would go.
  sleep 2
  ! ended || fail "$row: the program ended"
  xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$modal")" || fail "$row: the window is gone"
  iconic_window || fail "$row: the window is no longer minimised ($(wm_state "$modal"))"
  "$exe" >"$work/second.log" 2>&1 || fail "$row: the second start ended with status $?"
  normal_window() { [ "$(wm_state "$modal")" = Normal ]; }
  wait_for "$row: the second start brought the window back" normal_window
  wait_for "$row: the window has the keyboard" focused "$modal"
  wait_for "$row: the window asks for attention no more" not_urgent
  xdotool key Escape
  wait_for "$row: Escape closed the window" gone "$modal"
  [ ! -e "$work/browser" ] || fail "$row: Download was pressed ($(cat "$work/browser"))"
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}

restore_row() {
  local row="a click into the main window as the minimised Preferences comes back"
  open_other
  front "$main"
  before=$(windows)
  ask_for Preferences
  wait_for "$row: Preferences shown" new_window
  wait_for "$row: Preferences has the keyboard" focused "$modal"
  # The window manager minimises the main window with it; the other program is left.
  xdotool windowminimize "$modal"
  iconic() { [ "$(wm_state "$main")" = Iconic ]; }
  wait_for "$row: the main window minimised with Preferences" iconic
  click_other
  wait_for "$row: the other program has the keyboard" focused "$other"
  "$exe" >"$work/second.log" 2>&1 || fail "$row: the second start ended with status $?"
  place "$main"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  normal() { [ "$(wm_state "$main")" = Normal ]; }
  wait_for "$row: the main window back" normal
  wait_for "$row: Preferences has the keyboard" focused "$modal"
  xdotool key Escape
  wait_for "$row: Escape closed Preferences" gone "$modal"
  end_other
  passed=$((passed + 1))
}

# Starts the program afresh and waits, the user in the main window, for the daily check's window
# ($modal), which must leave the keyboard there and ask for attention.
daily_window_beside_main() {
  local row=$1
  start_in_main_window "$row"
  shown_while_typing "$main" "$row" sleep 0.05
  wait_for "$row: the window asks for attention" urgent "$modal"
  focused "$main" || fail "$row: the keyboard left the main window as the window showed"
}
# Whether the window's keys act: it asks for attention no more, which it does once they act.
acting() { ! urgent "$modal"; }
# The window ($modal) was given the keyboard at $1 (ms, taken before the act that gave it): a
# Return typed within its first second presses nothing in it (where the test got there in time
# to type it within the first 700 ms; else that is said); then its keys act, and Escape closes it.
first_second_then_escape() {
  local given=$1 row=$2 typed=
  wait_for "$row: the window has the keyboard" focused "$modal"
  if [ $(($(now_ms) - given)) -lt 700 ]; then
    xdotool key Return; typed=yes
  else
    echo "note: $row: the test reached the window too late to type within its first second"
  fi
  wait_for "$row: the window's keys act" acting
  [ ! -e "$work/browser" ] || fail "$row: the Return typed in its first second pressed Download ($(cat "$work/browser"))"
  shown "$modal" || fail "$row: ${typed:+the Return typed in its first second or }a key closed the window"
  xdotool key Escape
  wait_for "$row: Escape closed the window" gone "$modal"
  [ ! -e "$work/browser" ] || fail "$row: Download was pressed ($(cat "$work/browser"))"
}
# The window manager offers no maximise for the window (its size is fixed).
no_maximise() {
  local actions
  actions=$(xprop -id "$modal" _NET_WM_ALLOWED_ACTIONS 2>/dev/null)
  [ -n "$actions" ] || fail "$1: the window manager names no actions of the window"
  case $actions in *MAXIMIZE*) fail "$1: the window can be maximised ($actions)" ;; esac
}

# The window manager's active window (decimal; empty when none).
active_window() {
  local id
  id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# //p' | cut -d, -f1)
  [ -n "$id" ] && echo $((id))
}
is_active() { [ "$(active_window)" = "$1" ]; }
# Watches the window manager's active window into $work/active.log until stop_watching_active.
watch_active() {
  : >"$work/active.log"
  xprop -root -spy _NET_ACTIVE_WINDOW >"$work/active.log" 2>/dev/null & spy=$!
  wait_for "watching the active window" test -s "$work/active.log"
}
stop_watching_active() { kill "$spy" 2>/dev/null; wait "$spy" 2>/dev/null; spy=; }
# Whether window $1 was the active window while watched.
was_active() { grep -qi "# $(printf '0x%x' "$1")\b" "$work/active.log"; }

# Types the word at a person's pace: the first letter at least 120 ms after the moment (in ms) of
# the key before it, then one every 60 ms.
type_after() { sleep_until "$1" 120; xdotool type --delay 60 "$2"; }

# Opens the daily check's window while a window of the program ($1: Preferences, Find or About)
# has the keyboard; sets upd (the update window) and closer (the window above it).
open_under() {
  local what=$1 row=$2
  fresh
  start
  until=$(($(now_ms) + 150000))
  find_main_window
  front "$main"
  wait_for "$row: search field ready" search_field_ready
  before=$(windows)
  ask_for "$what"
  wait_for "$row: $what shown" new_window
  closer=$modal
  wait_for "$row: $what has the keyboard" focused "$closer"
  shown_while_typing "$closer" "$row" sleep 0.05
  upd=$modal
  wait_for "$row: the window asks for attention" urgent "$upd"
  focused "$closer" || fail "$row: the keyboard left $what as the window showed"
  no_maximise "$row"
  # The screen has room beside the window with the keyboard: the window opened there, its title
  # bar clear of it.
  local PX PY
  title_bar_point "$upd" "$closer" || fail "$row: the update window opened beneath $what, its title bar under it ($(frames "$upd" "$closer"))"
}

# The daily check's window opens while a window of the program ($1: Preferences, Find or About)
# has the keyboard, which then closes at the user's key ($2: Escape, or Return, Preferences' Save
# and About's OK) with the pointer resting on the window's title bar or inside it ($3): the program
# gives the keyboard back to the main window as the window goes, so that the window manager never
# makes the update window the active one; a word typed at a person's pace once the main window is
# active lands whole in its search field; the window, untouched, still asks for attention, and
# Download is unpressed. (Letters typed at machine speed across the close, reaching the closing
# window: KeyboardHandBack.LettersTypedAcrossACloseLandInOrderWhereTheUserWas, offscreen.)
close_row() {
  local what=$1 key=$2 pointer=$3 row="the update window from the daily check, $1 above it closed by $2, the pointer $3" upd closer word=sunrise pressed spy=
  open_under "$what" "$row"
  place "$upd"
  case $pointer in
    titlebar) xdotool mousemove $((X + WIDTH / 2)) $((Y - 6)) ;;
    inside) xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) ;;
  esac
  watch_active
  pressed=$(now_ms)
  xdotool key "$key"
  wait_for "$row: $what closed" gone "$closer"
  wait_for "$row: the main window active" is_active "$main"
  wait_for "$row: the keyboard back in the main window" focused "$main"
  stop_watching_active
  ! was_active "$upd" || fail "$row: the window manager made the update window active ($(tr '\n' ' ' <"$work/active.log"))"
  type_after "$pressed" "$word"
  xdotool key ctrl+a ctrl+c
  [ "$(timeout 10 "$clipboard" 2>/dev/null)" = "$word" ] ||
    fail "$row: the search field holds \"$(timeout 10 "$clipboard" 2>/dev/null)\", not every letter of \"$word\""
  [ ! -e "$work/browser" ] || fail "$row: a key meant for the main window pressed Download ($(cat "$work/browser"))"
  shown "$upd" || fail "$row: the window closed"
  urgent "$upd" || fail "$row: the window asks for attention no more, though the user never turned to it"
  turn_to "$row" activate
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}

# The program busy (stopped, as a program held up by a slow disk stands) while the user closes the
# window above the update window by its key ($2) and, before the program has taken the key up,
# turns to the update window by a click on its title bar, which the window manager answers at
# once: once the program goes on, that turn stands. The update window keeps the keyboard (the
# main window does not get it back), its keys act after its first second, and Return presses
# Download.
busy_turn_row() {
  local what=$1 key=$2 row="the update window from the daily check, $1 above it closed by $2 while the program is busy, then a click on the update window's title bar" upd closer
  open_under "$what" "$row"
  reach_title_bar "$upd" "$closer" "$row"
  kill -STOP "$pid"
  wait_for "$row: the program stopped" stopped
  press_as_a_person "$key"
  person_pause
  xdotool click 1
  wait_for "$row: the window manager made the update window active" is_active "$upd"
  kill -CONT "$pid"
  wait_for "$row: $what closed" gone "$closer"
  wait_for "$row: the update window's keys act" acting
  keyboard_in "$upd" || fail "$row: the keyboard left the update window (active: $(active_window), focus: $(xdotool getwindowfocus))"
  press_as_a_person Return
  wait_for "$row: Return pressed Download" test -e "$work/browser"
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}
# A click on the update window's title bar while the window above it ($1) is open and the
# program idle (held while the window manager answers the click): the modal window keeps the keyboard (the program passes the turn on to it); the
# user's key ($2) then closes it, and the keyboard goes back to the main window, where a word
# typed lands whole; the update window, untouched, still asks for attention.
refused_turn_row() {
  local what=$1 key=$2 row="the update window from the daily check, its title bar clicked while $1 above it is open, then $1 closed by $2" upd closer word=sunrise pressed
  open_under "$what" "$row"
  reach_title_bar "$upd" "$closer" "$row"
  # The program held while the window manager answers the click, so that its answer is seen.
  kill -STOP "$pid"
  wait_for "$row: the program stopped" stopped
  xdotool click 1
  wait_for "$row: the window manager made the update window active" is_active "$upd"
  kill -CONT "$pid"
  wait_for "$row: the keyboard back in $what" keyboard_in "$closer"
  pressed=$(now_ms)
  press_as_a_person "$key"
  wait_for "$row: $what closed" gone "$closer"
  wait_keyboard_in "$main" "the main window ($row)"
  type_after "$pressed" "$word"
  xdotool key ctrl+a ctrl+c
  [ "$(timeout 10 "$clipboard" 2>/dev/null)" = "$word" ] ||
    fail "$row: the search field holds \"$(timeout 10 "$clipboard" 2>/dev/null)\", not every letter of \"$word\""
  urgent "$upd" || fail "$row: the window asks for attention no more, though the turn to it was refused"
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}
# A point on window $1's title bar that window $2 does not cover, into PX and PY (false: none).
title_bar_point() {
  local FX FY FW FH Y ax ay aw ah x
  frame_of "$2"; ax=$FX ay=$FY aw=$FW ah=$FH
  frame_of "$1"; PY=$((Y - 6))
  for x in $(seq $((FX + 30)) 20 $((FX + FW - 30))); do
    if [ "$x" -lt "$ax" ] || [ "$x" -ge $((ax + aw)) ] || [ "$PY" -lt "$ay" ] || [ "$PY" -ge $((ay + ah)) ]; then
      PX=$x; return 0
    fi
  done
  return 1
}
# Puts the pointer on window $1's title bar where window $2 leaves it clear.
reach_title_bar() {
  local PX PY
  title_bar_point "$1" "$2" || fail "$3: the update window's title bar lies under the window above ($(frames "$1" "$2"))"
  xdotool mousemove "$PX" "$PY"
}
# Whether the program is stopped (SIGSTOP).
stopped() { grep -q '^State:[[:space:]]*T' "/proc/$pid/status" 2>/dev/null; }

# The user turns to the daily check's window by a key to the window manager, $1: openbox's
# Alt+Tab, or Alt+F4 closing the main window under it (the window manager hands the window the
# keyboard, which it keeps). It has the keyboard, nothing in its first second acts, then its keys
# do: Escape closes it (with the main window closed, that ends the program).
key_row() {
  local key=$1 row=$2 given
  daily_window_beside_main "$row"
  given=$(now_ms)
  xdotool key "$key"
  [ "$key" != alt+F4 ] || wait_for "$row: the main window closed" gone "$main"
  first_second_then_escape "$given" "$row"
  [ "$key" = alt+F4 ] || kill -TERM "$pid"
  ends_with_status_zero "$row"
}

# Starts the program afresh with the main window filling the screen (maximised, $1 = "max", or
# its width at the height $1), the user in it, and waits for the daily check's window ($modal)
# asking for attention; the screen's size into sw and sh.
over_main_filling_the_screen() {
  local how=$1 row=$2 X Y WIDTH HEIGHT
  read -r sw sh < <(xdpyinfo 2>/dev/null | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
  fresh
  start
  until=$(($(now_ms) + 150000))
  find_main_window
  front "$main"
  if [ "$how" = max ]; then
    place "$main"
    xdotool mousemove $((X + WIDTH / 2)) $((Y - 6)) click --repeat 2 --delay 80 1
    maximised() { xprop -id "$main" _NET_WM_STATE 2>/dev/null | grep -q MAXIMIZED_HORZ; }
    wait_for "$row: the main window maximised" maximised
  else
    xdotool windowmove "$main" 0 0 windowsize "$main" "$sw" "$how"
    sized() { place "$main"; [ "$HEIGHT" = "$how" ]; }
    wait_for "$row: the main window sized" sized
  fi
  front "$main"
  shown_while_typing "$main" "$row" sleep 0.05
  wait_for "$row: the window asks for attention" urgent "$modal"
}

# The daily check's window opening while the main window fills the screen (maximised, $1 =
# "max") or its width at the height $1: the window shows on the screen over the main window,
# never beneath it, and the keyboard stays in the main window.
over_row() {
  local how=$1 row="the update window from the daily check, the main window filling the screen ($1)" sw sh
  over_main_filling_the_screen "$how" "$row"
  sleep 1
  focused "$main" || fail "$row: the keyboard left the main window"
  above "$modal" "$main" || fail "$row: the window is beneath the main window ($(stacking | tr '\n' ' '))"
  viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
  viewable "$modal" || fail "$row: the window is not on the screen"
  local FX FY FW FH
  frame_of "$modal"
  [ "$FX" -ge 0 ] && [ "$FY" -ge 0 ] && [ $((FX + FW)) -le "$sw" ] && [ $((FY + FH)) -le "$sh" ] ||
    fail "$row: the window runs off the ${sw}x${sh} screen ($(frames "$modal"))"
  [ ! -e "$work/browser" ] || fail "$row: Download was pressed ($(cat "$work/browser"))"
  turn_to "$row" activate
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}

# The daily check's window over the main window that fills the screen ($1 as for over_row) stays
# in sight until the user turns to it: the user clicks into another program, then back into the
# main window, which the window manager raises and focuses; the window shows over the main
# window still, without the keyboard, asking for attention. Once turned to (its keys act), it is
# a window like any other: a click into the main window raises that over it.
stays_over_row() {
  local how=$1 row="the update window from the daily check over the main window filling the screen ($1), a click into the main window" sw sh X Y WIDTH HEIGHT
  over_main_filling_the_screen "$how" "$row"
  open_other +40+60
  wait_for "$row: the other program raised" above "$other" "$main"
  raised_main() { above "$main" "$other"; }
  click_main() {
    place "$main"
    xdotool mousemove $((X + 6)) $((Y + HEIGHT / 2)) click 1
    wait_for "$row: the main window has the keyboard" focused "$main"
    wait_for "$row: the main window raised" raised_main
  }
  click_main
  above "$modal" "$main" || fail "$row: the window went beneath the main window ($(stacking | tr '\n' ' '))"
  xwininfo -id "$modal" 2>/dev/null | grep -q "Map State: IsViewable" || fail "$row: the window is not on the screen"
  urgent "$modal" || fail "$row: the window asks for attention no more, though the user never turned to it"
  [ ! -e "$work/browser" ] || fail "$row: Download was pressed ($(cat "$work/browser"))"
  no_maximise "$row"
  # Turned to, then left by a click into the main window.
  xdotool windowactivate "$modal"
  wait_for "$row: the window has the keyboard" focused "$modal"
  wait_for "$row: the window's keys act" acting
  # The other program, beneath the main window now, turned to as a task bar does.
  xdotool windowactivate "$other"
  wait_for "$row: the other program has the keyboard" focused "$other"
  wait_for "$row: the other program raised" above "$other" "$main"
  click_main
  above "$main" "$modal" || fail "$row: once turned to, the window still stands over the main window ($(stacking | tr '\n' ' '))"
  end_other
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}

# The update window over the maximised main window it belongs to until the user turns to it:
# the main window minimised takes it along (the window manager keeps it with that window), and
# the main window brought back from the task bar brings it back with it, over it, still asking
# for attention; the program goes on.
minimised_with_row() {
  local row="the update window from the daily check over the maximised main window, the main window minimised" sw sh
  over_main_filling_the_screen max "$row"
  xdotool windowminimize "$main"
  iconic() { [ "$(wm_state "$1")" = Iconic ]; }
  wait_for "$row: the main window minimised" iconic "$main"
  wait_for "$row: the update window minimised with it" iconic "$modal"
  xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$modal")" || fail "$row: the window is gone"
  ! ended || fail "$row: the program ended"
  xdotool windowactivate "$main"
  normal() { [ "$(wm_state "$1")" = Normal ]; }
  wait_for "$row: the main window back" normal "$main"
  wait_for "$row: the update window back with it" normal "$modal"
  xwininfo -id "$modal" 2>/dev/null | grep -q "Map State: IsViewable" || fail "$row: the window is not on the screen"
  wait_for "$row: the update window over the main window" above "$modal" "$main"
  urgent "$modal" || fail "$row: the window asks for attention no more, though the user never turned to it"
  [ ! -e "$work/browser" ] || fail "$row: Download was pressed ($(cat "$work/browser"))"
  turn_to "$row" activate
  kill -TERM "$pid"
  ends_with_status_zero "$row"
}

case $rows in
  menu)
    fresh
    start
    find_main_window
    # The menu's update check comes first: it stamps the last check, so that the daily check,
    # a minute after the start, finds none due.
    for what in "the update window from the menu" Find Preferences About Credits; do
      for delay in 300 600; do
        menu_row "$what" "$delay"
      done
    done
    restore_row
    kill -TERM "$pid"
    ends_with_status_zero "the end"
    ;;
  daily:typing:*) typing_row "${rows#daily:typing:}"; passed=1 ;;
  daily:search) search_row; passed=1 ;;
  daily:preferences) preferences_row Return; passed=1 ;;
  daily:preferences:escape) preferences_row Escape; passed=1 ;;
  daily:minimise) minimise_row beside; passed=1 ;;
  daily:minimise:alone) minimise_row alone; passed=1 ;;
  daily:[0-9]*) daily_row "${rows#daily:}" ;;
  daily:close:*) IFS=: read -r what key pointer <<<"${rows#daily:close:}"; close_row "$what" "$key" "$pointer"; passed=1 ;;
  daily:refusedturn:*) IFS=: read -r what key <<<"${rows#daily:refusedturn:}"; refused_turn_row "$what" "$key"; passed=1 ;;
  daily:busyturn:*) IFS=: read -r what key <<<"${rows#daily:busyturn:}"; busy_turn_row "$what" "$key"; passed=1 ;;
  daily:alttab) key_row alt+Tab "the update window from the daily check, turned to by Alt+Tab"; passed=1 ;;
  daily:mainclosed) key_row alt+F4 "the update window from the daily check, the main window closed"; passed=1 ;;
  daily:over:*) over_row "${rows##*:}"; passed=1 ;;
  daily:stays:*) stays_over_row "${rows##*:}"; passed=1 ;;
  daily:minimisedwith) minimised_with_row; passed=1 ;;
  *) fail "unknown rows: $rows" ;;
esac

for p in $srv $wm; do kill "$p" 2>/dev/null; done
echo "$passed passed, 0 failed"
