#!/usr/bin/env bash
# The built program on a virtual X screen under a window manager: Suggest New Entry opens with
# the keyboard in its word field, its example window beside it, by every way to it:
#  - the modify-entry window's Suggest New Entry (reached from the start-up page's "Suggest a
#    correction" link), New Entry not open yet;
#  - the same with New Entry open behind the main window (it comes back as it was);
#  - a word clicked in Words Not Found (a stored word), New Entry closed;
#  - the same, New Entry open (the keyboard follows the word from Words Not Found);
#  - a word double-clicked in Words Not Found, New Entry open (the second press gives Words Not
#    Found the keyboard back, the window manager's click to focus);
#  - Return on the current word of Words Not Found, New Entry open.
# Clicks one after another fall each on another part of the word's row: two within the double-
# click time on the same point would be a double-click.
# Letters typed then go into the word field (read back through the clipboard), and Escape
# closes New Entry with its example window.
# Usage: new_entry_desktop.sh PROGRAM CLIPBOARD_TOOL COLOUR_BANDS PREFS_VALUES PART, where PART is
# modify (the two ways from the modify-entry window) or unfound (the four from Words Not Found):
# each part a run of its own. Exits 77 (skipped) when the X tools are missing.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  for t in openbox xwininfo; do
    command -v "$t" >/dev/null || { echo "skipped: $t is not installed"; exit 77; }
  done
  on_virtual_screen "$0" "$@"
  exit $?
fi

exe=$2; clipboard=$3; bands=$4; prefs_values=$5; part=$6; work=$7; pid=; wm=; main=; entry=; unfound=; sheet=; found=; before=; passed=0
on_fail() { echo "main window: $main, focus: $(xdotool getwindowfocus 2>/dev/null)"; [ -n "$wm" ] && kill "$wm" 2>/dev/null; }

start_window_manager

# The program's normal window shown since $before was taken into $found.
new_window() {
  local w
  for w in $(windows); do
    printf '%s\n' $before | grep -qx "$w" && continue
    [ "$(kind "$w")" = NORMAL ] || continue
    found=$w; return 0
  done
  return 1
}
# A window of the program besides the main window, New Entry and Words Not Found.
example_window() {
  local w
  for w in $(windows); do
    case $w in "$main" | "${entry:-}" | "${unfound:-}") ;; *) return 0 ;; esac
  done
  return 1
}
no_example_window() { ! example_window; }
# A click at the window's left edge, so far above its bottom edge (a button of the bottom row).
click_bottom_left() { place "$1"; xdotool mousemove $((X + 40)) $((Y + HEIGHT - $2)) click 1; }

# The modify-entry window, through the first entry's "Suggest a correction": the line after the
# first of the page's green dictionary labels.
link_shown() {
  place "$main"
  read -r top bottom left right < <(timeout 10 "$bands" 0 180 0 "$X" "$Y" "$WIDTH" "$HEIGHT" | sed -n 2p)
  [ -n "${right:-}" ]
}
open_modify_entry() {
  local top bottom left right
  turn_to_window "$main" "the main window"
  wait_for "the page's \"Suggest a correction\" link shown" link_shown
  before=$(windows)
  xdotool mousemove $((right + 40)) $(((top + bottom) / 2)) click 1
  wait_for "the modify-entry window shown" new_window
  sheet=$found
  wait_keyboard_in "$sheet" "the modify-entry window"
}
# Its Suggest New Entry, the bottom row's first button; New Entry into $entry.
suggest_new_entry() {
  before=$(windows)
  click_bottom_left "$sheet" 30
  wait_gone "$sheet" "the modify-entry window"
  new_entry_shown
}
new_entry_shown() {
  is_new_entry() { new_window && [ "$(xdotool getwindowname "$found")" = "Suggest New Entry" ]; }
  shown_again() { shown "${entry:-}"; }
  if ! shown_again; then
    wait_for "New Entry shown" is_new_entry
    entry=$found
  fi
  wait_for "its example window shown" example_window
}
# The letters typed go into New Entry's word field, which then holds the text; Escape closes it.
types_into_the_word_field() {
  local way=$1 letters=$2 text=$3 got
  wait_keyboard_in "$entry" "New Entry ($way)"
  type_as_a_person "$letters"
  press_as_a_person ctrl+a ctrl+c End
  got=$(timeout 10 "$clipboard" 2>/dev/null)
  [ "$got" = "$text" ] || fail "$way: the word field holds \"$got\" after typing \"$letters\", not \"$text\""
  passed=$((passed + 1))
}
escape_closes_new_entry() {
  press_as_a_person Escape
  wait_gone "$entry" "New Entry ($1: Escape)"
  wait_for "$1: Escape closed the example window" no_example_window
  entry=
}

# A first run, then a run with a word in Words Not Found.
fresh
start
find_main_window
kill -TERM "$pid"
ends_with_status_zero "the first run"
"$prefs_values" "$(prefs_file)" --set-list UnfoundedWords qwxz || fail "no word stored for Words Not Found"
start
# The main window once it shows the page (the window shown first may be replaced).
main_shows_the_page() { find_window && main=$found && link_shown; }
wait_for "the main window shows the start-up page" main_shows_the_page

if [ "$part" = modify ]; then
way="the modify-entry window"
open_modify_entry
suggest_new_entry
types_into_the_word_field "$way" zq zq

way="the modify-entry window, New Entry open behind the main window"
open_modify_entry
suggest_new_entry
types_into_the_word_field "$way" xy zqxy
escape_closes_new_entry "$way"
fi

if [ "$part" = unfound ]; then
way="a word clicked in Words Not Found, New Entry closed"
open_modify_entry
suggest_new_entry
before=$(windows)
click_bottom_left "$entry" 30   # Show Unfounded Words
wait_for "Words Not Found shown" new_window
unfound=$found
turn_to_window "$entry" "New Entry"
escape_closes_new_entry "$way"
place "$unfound"
before=$(windows)
xdotool mousemove $((X + 30)) $((Y + 8)) click 1   # its first word
new_entry_shown
types_into_the_word_field "$way" zq qwxzzq

way="a word clicked in Words Not Found, New Entry open"
turn_to_window "$unfound" "Words Not Found"
place "$unfound"
xdotool mousemove $((X + 60)) $((Y + 8)) click 1
types_into_the_word_field "$way" xy qwxzxy

way="a word double-clicked in Words Not Found, New Entry open"
turn_to_window "$unfound" "Words Not Found"
place "$unfound"
xdotool mousemove $((X + 90)) $((Y + 8)) click --repeat 2 --delay 80 1
types_into_the_word_field "$way" yx qwxzyx

way="Return on the current word of Words Not Found, New Entry open"
turn_to_window "$unfound" "Words Not Found"
press_as_a_person Return
types_into_the_word_field "$way" yq qwxzyq
escape_closes_new_entry "$way"

turn_to_window "$unfound" "Words Not Found"
press_as_a_person alt+F4
fi
kill -TERM "$pid"
ends_with_status_zero "the end"
kill "$wm" 2>/dev/null
[ "$passed" -gt 0 ] || fail "no rows in the part \"$part\""
echo "$passed passed, 0 failed"
