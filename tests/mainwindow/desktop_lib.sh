# Shared by the desktop tests that drive the built program on a virtual X screen (sourced).
# The caller sets pid (the program) and work (a scratch folder) and may define on_fail.

# Runs the command on a virtual X screen of its own (1280x900, or DESKTOP_SCREEN's WIDTHxHEIGHT),
# with DISPLAY and XAUTHORITY set, then ends that screen; the command's status. DIR (a scratch
# folder) holds the screen's files.
# The X server takes the first display number free at its start and says which (-displayfd):
# tests started at once never race for a number, as they would when each first looked for a
# free one and then started a server on it. Only the server started here is ended, by its
# process id. It never resets (by default an X server resets when its last client goes, as
# between two runs of the program, and a client connecting meanwhile is refused).
run_on_virtual_screen() {
  local dir=$1 cookie server number rc; shift
  rm -f "$dir/display"; mkfifo "$dir/display" || return 1
  # The server takes every cookie of its file, whatever display the entry names; clients look
  # up the entry of their display, added once the number is known.
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  : >"$dir/xauth"
  xauth -q -f "$dir/xauth" add :0 . "$cookie" || return 1
  Xvfb -displayfd 3 -screen 0 "${DESKTOP_SCREEN:-1280x900}x24" -nolisten tcp -noreset -auth "$dir/xauth" 3>"$dir/display" \
       >"$dir/xserver.log" 2>&1 &
  server=$!
  # The number comes once the server accepts connections; nothing if it could not start.
  read -r -t 60 number <"$dir/display"
  if [ -z "$number" ]; then
    echo "FAIL: the X server did not start"; tail -5 "$dir/xserver.log"
    kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
    return 1
  fi
  xauth -q -f "$dir/xauth" add ":$number" . "$cookie"
  DISPLAY=:$number XAUTHORITY=$dir/xauth "$@"
  rc=$?
  if kill "$server" 2>/dev/null; then
    # Its clients gone with it; a server that does not end on the request is killed.
    for _ in $(seq 1 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  else
    # Gone before its time: how it ended explains what failed on it.
    wait "$server" 2>/dev/null
    echo "The X server of display :$number ended during the run (status $?):"; tail -5 "$dir/xserver.log"
  fi
  return $rc
}

# Runs the script again on a virtual screen as `SCRIPT --inside ARGS... WORK`, WORK a scratch
# folder removed afterwards; its status, or 77 (skipped) when an X tool is missing.
# The run has DESKTOP_TEST_LIMIT_S seconds (default 270, below the test runner's own limit):
# then it and everything it started are ended, and it fails. The runner's limit alone would
# end this shell only, and a command of the run that never returns would keep the runner
# waiting for the end of the output it shares.
on_virtual_screen() {
  local script=$1 t work rc limit=${DESKTOP_TEST_LIMIT_S:-270}; shift
  for t in Xvfb xauth xdotool xprop timeout; do
    command -v "$t" >/dev/null || { echo "skipped: $t is not installed"; return 77; }
  done
  work=$(mktemp -d)
  unset QT_QPA_PLATFORM
  # The program's update checks reach no server but a test's own (a closed port answers them).
  export DICT_UPDATE_HOST=127.0.0.1 DICT_UPDATE_PORT=9
  mkdir "$work/screen"
  # timeout ends the whole process group it makes: the run's shell and every command of it.
  run_on_virtual_screen "$work/screen" timeout --kill-after=5 "$limit" bash "$script" --inside "$@" "$work"
  rc=$?
  if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
    echo "FAIL: the run did not end within its $limit s"
    tail -20 "$work/app.log" 2>/dev/null
    rc=1
  fi
  rm -rf "$work"
  return $rc
}

# Ended by the run's time limit: the program, in a process group of its own, goes too.
on_time_limit() {
  echo "FAIL: the run's time is over, in: $BASH_COMMAND (functions ${FUNCNAME[*]:1}, lines ${BASH_LINENO[*]})"
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  exit 124
}
[ "${1:-}" = --inside ] && trap on_time_limit TERM

fail() {
  echo "FAIL: $*"
  echo "windows: $(for w in $(windows); do printf '%s(%s, %s) ' "$w" "$(xdotool getwindowname "$w")" "$(kind "$w")"; done)"
  [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && { wait "$pid"; echo "the program has ended (status $?)"; }
  declare -F on_fail >/dev/null && on_fail
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  tail -20 "$work/app.log" 2>/dev/null
  exit 1
}
# Waits (at most 30 s) until the command succeeds.
wait_for() {
  local what=$1; shift
  for _ in $(seq 1 300); do "$@" && return 0; sleep 0.1; done
  fail "$what"
}
# The program's visible windows. xdotool ends with an X error when a window it looks at goes
# meanwhile (another program's that just ended, say): then it is asked again.
windows() {
  local out
  for _ in 1 2 3 4 5; do
    out=$(xdotool search --onlyvisible --pid "$pid" 2>"${work:-/tmp}/search.err")
    grep -q "X Error" "${work:-/tmp}/search.err" || break
  done
  [ -n "$out" ] && printf '%s\n' "$out"
}
kind() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*_NET_WM_WINDOW_TYPE_\([A-Z]*\).*/\1/p'; }
# A visible normal or dialog window (never the splash) other than the given one (the main
# window, once known) into $found; message boxes without a parent are normal windows to X.
find_window() {
  local w
  for w in $(windows); do
    # The splash's types end with NORMAL.
    case $(xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null) in *SPLASH*) continue ;; esac
    case $(kind "$w") in NORMAL|DIALOG) ;; *) continue ;; esac
    [ "$w" = "${1:-}" ] && continue
    found=$w; return 0
  done
  return 1
}
ended() { ! kill -0 "$pid" 2>/dev/null; }
# Whether the program's thread has waited for events (poll, ppoll) at each of ten looks 30 ms
# apart: what it shows is up and it waits for the user, as a person sees it. Where the system
# does not show it (or the program has ended), the next step tells.
waits_for_the_user() {
  local call
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    read -r call _ <"/proc/$pid/syscall" 2>/dev/null || return 0
    case $call in 7 | 271) ;; *) return 1 ;; esac
    sleep 0.03
  done
}
# The window's place on the screen inside its frame into X, Y, WIDTH, HEIGHT (xdotool's
# getwindowgeometry counts the frame's title bar in, under openbox).
place() {
  eval "$(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {print "X=" $NF} /Absolute upper-left Y:/ {print "Y=" $NF}
                                           /Width:/ {print "WIDTH=" $NF} /Height:/ {print "HEIGHT=" $NF}')"
}
# The window manager's state of the window (Normal, Iconic, Withdrawn; empty when none).
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'; }
# Whether the window has the keyboard focus.
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# A fresh home and preference folders for a run.
fresh() {
  rm -rf "$work/run"; mkdir -p "$work/run/rt"; chmod 700 "$work/run/rt"
  export HOME=$work/run XDG_RUNTIME_DIR=$work/run/rt XDG_CONFIG_HOME=$work/run/config \
         DICT_PREFS_DIR=$work/run/prefs DICT_SUPPORT_DIR=$work/run/support
  unset DICT_RESOURCES_DIR
}
prefs_file() { echo "$DICT_PREFS_DIR/Nuvrik/Japanese-English Dict/Preferences_02"; }
# Starts the program, with the assignments in the array program_env (if set) in its
# environment. With job control on, it does not start with SIGINT ignored (as background jobs
# of a script do).
start() { set -m; env "${program_env[@]+"${program_env[@]}"}" "$exe" >"$work/app.log" 2>&1 & pid=$!; set +m; }
# The main window into $main, once start-up is over (its first run writes the preference
# file): the window the program shows first may be replaced.
find_main_window() {
  wait_for "start-up over" test -f "$(prefs_file)"
  wait_for "main window shown" find_window
  main=$found
}
ends_with_status_zero() {
  wait_for "program ended ($1)" ended
  wait "$pid"; local rc=$?
  [ "$rc" = 0 ] || fail "program ended with status $rc ($1)"
  pid=
}
# Start-up is over once the search field ($main's, with the keyboard) holds its start text (a
# first run's "apple"); what is typed before may be replaced by it. Leaves its text selected.
search_field_ready() {
  xdotool key ctrl+a ctrl+c
  [ -n "$(timeout 10 "$clipboard" 2>/dev/null)" ]
}
# Whether the page shows the word: a click into the result view's margin, Select All and Copy
# put the page on the clipboard, read back with $clipboard.
page_shows() {
  local word=$1 X Y WIDTH HEIGHT SCREEN WINDOW text
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $((X + 6)) $((Y + HEIGHT / 2)) click 1
  xdotool key ctrl+a ctrl+c
  # More than the search field's text: a page of several lines holding the word.
  text=$(timeout 10 "$clipboard" 2>/dev/null)
  [ "$(printf '%s\n' "$text" | wc -l)" -gt 2 ] && printf '%s' "$text" | grep -q "$word"
}
# Types the word into the main window's search field ($main, which has the keyboard focus and
# its text selected when it opens), at a person's pace once the keyboard is in the window, and
# waits until the page shows it.
look_up() {
  local word=$1
  turn_to_window "$main" "the main window"
  person_pause
  wait_for "search field ready" search_field_ready
  type_as_a_person "$word"; press_as_a_person Return
  wait_for "the page of \"$word\" shown" page_shows "$word"
}
# The saved start-up page (empty when none).
page_file() { find "$DICT_SUPPORT_DIR" -type f -name 'Application Startup Settings Intel' | head -1; }

# Acting as a person does. After an act that changes windows (a key or a click that opens,
# closes or turns to one) a test waits for what the X server and the window manager did (the
# window gone, the keyboard in a window, the program's log line), never for a fixed time, and
# then types at a person's pace: the first key at least 120 ms after the act, then about 60 ms a
# letter. Keys sent at machine speed across a change of windows race the window manager; that
# race is tested offscreen with synthetic events.

# A person's first key after the act before it.
person_pause() { sleep 0.13; }
# Types the text as a person does.
type_as_a_person() { person_pause; xdotool type --delay 60 "$1"; }
# Presses the keys (xdotool's names) one after another as a person does.
press_as_a_person() {
  local key first=yes
  for key; do
    if [ -n "$first" ]; then person_pause; first=; else sleep 0.06; fi
    xdotool key "$key"
  done
}
# Starts openbox (its process into $wm) and waits until it manages the screen.
start_window_manager() {
  openbox >/dev/null 2>&1 & wm=$!
  wait_for "window manager running" wm_running
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
# Whether the window is the window manager's active window (_NET_ACTIVE_WINDOW).
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Whether the keyboard is in the window: it has the X input focus and, under the window manager
# started above, is its active window as well.
keyboard_in() { focused "$1" && { [ -z "${wm:-}" ] || active_is "$1"; }; }
# Waits until the keyboard is in the window ($2 names it).
wait_keyboard_in() { wait_for "the keyboard in ${2:-window $1}" keyboard_in "$1"; }
# Turns to the window as the window manager does (or, without one, gives it the X input focus)
# and waits until the keyboard is in it.
turn_to_window() {
  if [ -n "${wm:-}" ]; then
    timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1
  else
    timeout 10 xdotool windowfocus --sync "$1" >/dev/null 2>&1
  fi
  wait_keyboard_in "$@"
}
# Whether a window of the program is shown (mapped); waits until it is not ($2 names it).
shown() { windows | grep -qx "$1"; }
gone() { ! shown "$1"; }
wait_gone() { wait_for "${2:-window $1} gone" gone "$1"; }
# Waits until the program's log ($work/app.log) has a line with the text.
wait_log() { wait_for "the program's log says \"$1\"" grep -qF -- "$1" "$work/app.log"; }
# The program's menus on the screen (a menu bar's menu or a popup menu), one a line.
menus_shown() {
  local w
  for w in $(windows); do
    case $(xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null) in *_MENU*) echo "$w" ;; esac
  done
}
# Whether a menu other than $1 shows (into $menu), and none at all.
other_menu_shown() { menu=$(menus_shown | grep -vx "${1:-none}" | head -1); [ -n "$menu" ]; }
no_menu_shown() { [ -z "$(menus_shown)" ]; }
# Picks an item of the menu bar's menus by the keys a person presses, the keyboard in a window
# with the menu bar: F10 opens the first menu; each Left or Right comes once the menu before it
# shows, and waits for the next; other keys (Up, Down) move in the menu that shows; Return picks
# the item, and the menus close.
pick_from_menu_bar() {
  local key menu=
  press_as_a_person F10
  wait_for "a menu shown after F10" other_menu_shown
  for key; do
    press_as_a_person "$key"
    case $key in
      Left|Right) wait_for "the next menu shown after $key" other_menu_shown "$menu" ;;
      Return|Escape) wait_for "the menus closed after $key" no_menu_shown ;;
    esac
  done
}
