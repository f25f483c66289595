#!/usr/bin/env bash
# The built program on a virtual desktop: a word typed into the search field and looked up,
# then SIGTERM. The program must exit with status 0 and leave its preference file and a saved
# start-up page that holds the page of that word. Exit 77 (skipped) without Xvfb or xdotool.
set -u
exe=$1
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || exit 77
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/rt"; chmod 700 "$home/rt"
export HOME=$home XDG_RUNTIME_DIR=$home/rt DICT_PREFS_DIR=$home/prefs DICT_SUPPORT_DIR=$home/support
unset QT_QPA_PLATFORM
word=sunshine
status=$(xvfb-run -a -s '-screen 0 1280x900x24' bash -c '
  "$1" >/dev/null 2>&1 & pid=$!
  win=
  for i in $(seq 1 120); do
    win=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | head -1)
    [ -n "$win" ] && break; sleep 0.25
  done
  [ -n "$win" ] || { kill -KILL $pid; echo "no window"; exit; }
  sleep 1.5
  xdotool windowfocus --sync "$win" 2>/dev/null
  # The search field has the focus and its text selected when the window opens.
  xdotool type --delay 20 "$2"; xdotool key Return
  sleep 3
  kill -TERM $pid; wait $pid; echo $?
' _ "$exe" "$word")
echo "exit status: $status"
[ "$status" = 0 ] || { echo "FAIL: the program did not exit with status 0"; exit 1; }
prefs=$(find "$home/prefs" -type f -name 'Preferences_02' | head -1)
page=$(find "$home/support" -type f -name 'Application Startup Settings Intel' | head -1)
[ -n "$prefs" ] || { echo "FAIL: no preference file written"; exit 1; }
[ -n "$page" ] || { echo "FAIL: no saved start-up page written"; exit 1; }
grep -aq "$word" "$page" || { echo "FAIL: the saved page is not the page of \"$word\""; exit 1; }
echo "ok: status 0, $prefs and $page written with the page of \"$word\""
