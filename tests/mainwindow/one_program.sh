#!/usr/bin/env bash
# The built program on a virtual X screen: one program per preference file, whatever the start's
# environment.
#  - a later start with another runtime folder, with none, or through a symbolic link to the
#    preference folder is handed over to the running program and ends with status 0, while
#    the running program goes on;
#  - a start that finds the preference folder held by a program that never answers (stopped) says why
#    in a message box, and ends with status 1 once it is closed;
#  - nothing of the lock is left in the preference folder (but the user's empty lock file) or the
#    runtime folders;
#  - a browser the program opened (a stand-in) inherits neither the lock nor the hand-over
#    socket: once the program has ended, a start runs while the browser stays, and later
#    starts are handed over to it.
# Exits 77 (skipped) when the X tools are missing.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  on_virtual_screen "$0" "$1"
  exit $?
fi

exe=$2; work=$3; pid=; stopped=
on_fail() {
  [ -n "$stopped" ] && kill -KILL "$stopped" 2>/dev/null
  [ -s "$work/opener-pid" ] && kill "$(cat "$work/opener-pid")" 2>/dev/null
}

# A later start in the given environment (env arguments) ends with status 0 within 20 s, and
# the running program is still there.
handed_over() {
  local what=$1 later rc; shift
  env "$@" "$exe" >>"$work/later.log" 2>&1 & later=$!
  for _ in $(seq 1 200); do kill -0 "$later" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$later" 2>/dev/null; then
    kill -KILL "$later"; fail "a later start ($what) runs beside the first"
  fi
  wait "$later"; rc=$?
  [ "$rc" = 0 ] || fail "a later start ($what) ended with status $rc"
  kill -0 "$pid" 2>/dev/null || fail "the running program ended ($what)"
}

# A browser stand-in: it notes the descriptors it inherited (and the sockets' names), then
# stays open, as a browser does.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
echo \$\$ >"$work/opener-pid"
cat /proc/net/unix >"$work/opener-unix"
ls -l /proc/\$\$/fd >"$work/opener-fds.part" 2>&1
mv "$work/opener-fds.part" "$work/opener-fds"
exec sleep 120
EOF
chmod +x "$work/bin/xdg-open"
program_env=("PATH=$work/bin:$PATH")
# What the browser holds of the program's: the preference folder (the lock) or a file in it, or
# a socket under the hand-over's name.
inherited() {
  local target inode
  while IFS= read -r target; do
    case $target in
      "$DICT_PREFS_DIR"*) echo "$target" ;;
      socket:\[*\])
        inode=${target#socket:[}; inode=${inode%]}
        awk -v i="$inode" '$7 == i && $8 ~ /^@nuvrik-dictionary\// {print "socket " $8}' "$work/opener-unix" ;;
    esac
  done < <(sed -n 's/.* -> //p' "$work/opener-fds")
}

fresh
mkdir -p "$work/run/rt2" && chmod 700 "$work/run/rt2"
ln -s "$DICT_PREFS_DIR" "$work/run/prefs-link"
start
# The later starts once the first program's window is up.
find_main_window
handed_over "another runtime folder" XDG_RUNTIME_DIR="$work/run/rt2"
handed_over "no runtime folder" -u XDG_RUNTIME_DIR TMPDIR="$work/run/rt2"
handed_over "a linked preference folder" DICT_PREFS_DIR="$work/run/prefs-link"
# Help opens the browser.
turn_to_window "$main" "the main window"
pick_from_menu_bar Left Down Return
wait_for "the browser opened" test -s "$work/opener-fds"
kill -TERM "$pid"
ends_with_status_zero "SIGTERM"
left=$(find "$DICT_PREFS_DIR" "$XDG_RUNTIME_DIR" "$work/run/rt2" -name '.running' -o -name '.lock' -o -type s \
         -o -name 'dictionary_app*')
[ -z "$left" ] || fail "the lock left behind: $left"
held=$(inherited)
[ -z "$held" ] || fail "the browser inherited: $held"
# The browser still open, a start runs and serves later starts.
kill -0 "$(cat "$work/opener-pid")" 2>/dev/null || fail "the browser stand-in ended"
program_env=()
start
wait_for "a start after the end shows a window" find_window
handed_over "a start after the browser opened" XDG_RUNTIME_DIR="$work/run/rt2"
kill -TERM "$pid"
ends_with_status_zero "SIGTERM"
kill "$(cat "$work/opener-pid")"; rm -f "$work/opener-pid"

# The folder held by a program of the user's that never answers (stopped, as by Ctrl+Z).
fresh
start
find_main_window
stopped=$pid
kill -STOP "$stopped"
start
wait_for "message box shown" find_window "$main"
name=$(xdotool getwindowname "$found")
[ "$name" = "Japanese-English Dictionary" ] || fail "message box titled \"$name\""
grep -q "The running program did not answer" "$work/app.log" || fail "no reason on the terminal"
turn_to_window "$found" "the message box"
press_as_a_person Return
wait_for "refused start ended" ended
wait "$pid"; rc=$?
[ "$rc" = 1 ] || fail "the refused start ended with status $rc"
pid=$stopped; stopped=
kill -CONT "$pid"
kill -TERM "$pid"
ends_with_status_zero "SIGTERM after it went on"
echo "passed"
