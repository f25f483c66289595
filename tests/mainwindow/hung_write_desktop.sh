#!/usr/bin/env bash
# The built program on a virtual X screen, quit (SIGTERM) after a word was looked up while the
# disk hangs: every fsync then waits in the kernel for ever (as on a hung network disk, through
# the preloaded SLOW_FSYNC library), so the quit's first write never ends. A signal within the
# limit of the writes' beginning is let pass; one that comes after it ends the program, killed
# by that signal. The preference file and the saved page are still those of the run before,
# byte for byte; the new file of the write cut short is left beside them, and the next start
# removes it. The same with a write outside the quit that never returns (the first start's, the
# one at Preferences' OK): a signal that the program cannot act on ends it within its limit.
# Usage: hung_write_desktop.sh PROGRAM CLIPBOARD_TOOL SLOW_FSYNC.
# Exit 77 (skipped) without Xvfb or xdotool.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  on_virtual_screen "$0" "$1" "$2" "$3"
  exit $?
fi

exe=$2; clipboard=$3; slow=$4; work=$5; pid=; main=
hang=$work/hang   # while it exists, every fsync of the program hangs
# Under AddressSanitizer the preloaded library comes before the sanitizer's runtime.
program_env=(LD_PRELOAD="$slow" DICT_TEST_FSYNC_HANG_FILE="$hang"
             ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
limit_s=5   # QuitSignals::kEndWritesLimitMs
leftovers() { find "$DICT_PREFS_DIR" "$DICT_SUPPORT_DIR" -name '*.safefile-*'; }
# The program ended by the signal ($1) with a new file of the write cut short left behind; the
# next start removes it.
ended_by_and_next_start_clears() {
  local sig=$1 case_name=$2 rc left
  wait "$pid"; rc=$?; pid=
  [ "$rc" = $((128 + $(kill -l "$sig"))) ] || fail "program ended with status $rc ($case_name)"
  [ -n "$(leftovers)" ] || fail "no new file left by the write cut short ($case_name)"
  rm -f "$hang"
  start
  find_main_window
  kill -TERM "$pid"
  ends_with_status_zero "the next start ($case_name)"
  left=$(leftovers)
  [ -z "$left" ] || fail "the next start left new files of cut writes ($case_name): $left"
}
# A signal the program cannot act on, its write hung outside the quit, ends it within the limit
# (bounded by wait_for's 30 s: without the limit the program runs on until SIGKILL).
signal_ends_a_hung_write() {
  local sig=$1 case_name=$2
  wait_for "the write hung ($case_name)" grep -q hung "$hang"
  kill -"$sig" "$pid"
  wait_for "program ended by the signal ($case_name)" ended
}

# The first start's write hangs.
fresh
: >"$hang"
start
signal_ends_a_hung_write TERM "SIGTERM, the first start's write hung"
ended_by_and_next_start_clears TERM "SIGTERM, the first start's write hung"

# A run before: a page and preferences of its own.
fresh
start
find_main_window
look_up sunrise
kill -TERM "$pid"
ends_with_status_zero "the run before"
[ -n "$(page_file)" ] || fail "the run before saved no page"
before=$work/before
rm -rf "$before"; cp -a "$work/run" "$before"
same_as_before() {
  cmp -s "$(prefs_file)" "$before/prefs/Nuvrik/Japanese-English Dict/Preferences_02" \
    && cmp -s "$(page_file)" "$before/support/Nuvrik/Japanese-English Dict/Application Startup Settings Intel"
}

passed=0
# The signal after the limit, and the one let pass within it ("-": none).
for run in TERM:- TERM:TERM HUP:HUP INT:TERM; do
  sig=${run%:*}; within=${run#*:}
  case_name="SIG$sig after the limit"
  [ "$within" = - ] || case_name="$case_name, SIG$within within it"
  {
    rm -rf "$work/run"; cp -a "$before" "$work/run"; rm -f "$hang"
    start
    find_main_window
    look_up sunshine
    : >"$hang"
    kill -TERM "$pid"
    wait_for "the quit's first write hung ($case_name)" grep -q hung "$hang"
    [ "$within" = - ] || kill -"$within" "$pid"
    # Past the limit (the writes began before the first fsync).
    sleep $((limit_s + 2))
    ended && fail "the program ended within the limit ($case_name)"
    kill -"$sig" "$pid"
    wait_for "program ended by the signal after the limit ($case_name)" ended
    same_as_before || fail "the preference file or the saved page changed ($case_name)"
    ended_by_and_next_start_clears "$sig" "$case_name"
    passed=$((passed + 1))
  }
done

# The write at Preferences' OK hangs.
for sig in HUP INT; do
  case_name="SIG$sig, the write at Preferences' OK hung"
  rm -rf "$work/run"; cp -a "$before" "$work/run"; rm -f "$hang"
  start
  find_main_window
  timeout 10 xdotool windowfocus --sync "$main" 2>/dev/null
  wait_for "main window focused ($case_name)" focused "$main"
  xdotool key ctrl+comma
  wait_for "Preferences shown ($case_name)" find_window "$main"
  : >"$hang"
  xdotool key Return
  signal_ends_a_hung_write "$sig" "$case_name"
  same_as_before || fail "the preference file or the saved page changed ($case_name)"
  ended_by_and_next_start_clears "$sig" "$case_name"
  passed=$((passed + 1))
done
echo "$passed passed, 0 failed"
