#!/usr/bin/env bash
# The built program on a virtual X screen while the disk hangs: every fsync then waits in the
# kernel for ever (as on a hung network disk, through the preloaded SLOW_FSYNC library). From a
# signal on the program ends within its limits whatever it is doing, killed by the latest signal
# when it cannot end of itself. A quit (SIGTERM) after a word was looked up: its first write
# never ends; signals within the limit of the writes' beginning are let pass, and the program
# ends at that limit, killed by the latest one. A quit with the Quit item, no signal: the program
# waits, and once the limit is over the next signal ends it at once. A write outside the quit
# that never returns (the first start's, the one at Preferences' OK): a signal that the program
# cannot act on ends it within its limit. A SIGTERM taken up while the splash shows ends start-up
# there, before any write, with status 0. The preference file and the saved
# page are still those of the run before, byte for byte; the new file of the write cut short is
# left beside them, and the next start removes it.
# Usage: hung_write_desktop.sh PROGRAM CLIPBOARD_TOOL SLOW_FSYNC PART, where PART is start (the
# first start's write, and the splash), signal (the quit asked by a signal), quititem (by the
# Quit item) or preferences (the write at Preferences' OK): each part a run of its own.
# Exit 77 (skipped) without Xvfb or xdotool.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  on_virtual_screen "$0" "$1" "$2" "$3" "$4"
  exit $?
fi

exe=$2; clipboard=$3; slow=$4; part=$5; work=$6; pid=; main=; passed=0
hang=$work/hang   # while it exists, every fsync of the program hangs
# Under AddressSanitizer the preloaded library comes before the sanitizer's runtime.
program_env=(LD_PRELOAD="$slow" DICT_TEST_FSYNC_HANG_FILE="$hang"
             ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
# The end's let-pass time: QuitSignals::kEndWritesLimitMs, or a longer DICT_END_WRITES_LIMIT_MS.
limit_s=$(( ${DICT_END_WRITES_LIMIT_MS:-5000} > 5000 ? ${DICT_END_WRITES_LIMIT_MS:-5000} / 1000 : 5 ))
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

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Whether the program handles the signal (its caught signals in /proc): from before start-up's
# steps on, and not once the limit of an end that no signal asked for is over.
catches() {
  local mask
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (( (16#$mask >> ($(kill -l "$1") - 1)) & 1 ))
}

if [ "$part" = start ]; then
  # The first start's write hangs.
  fresh
  : >"$hang"
  start
  signal_ends_a_hung_write TERM "SIGTERM, the first start's write hung"
  ended_by_and_next_start_clears TERM "SIGTERM, the first start's write hung"
  passed=$((passed + 1))

  # A SIGTERM as start-up begins, every write would hang: the splash's loop (start-up's first)
  # takes the quit up, start-up ends there, before it writes anything, and the program ends with
  # status 0 within the limit. The signal comes once the program handles it, which it does
  # from before start-up's steps on; the splash shows about a second, and the signal may come
  # after it on a loaded machine: then the first write hangs unread, and the signal ends the
  # program at its limit.
  case_name="SIGTERM as start-up begins, every write hanging"
  fresh
  : >"$hang"
  start
  wait_for "SIGTERM handled ($case_name)" catches TERM
  kill -TERM "$pid"
  wait_for "program ended ($case_name)" ended
  [ ! -e "$(prefs_file)" ] || fail "a preference file written ($case_name)"
  if grep -q hung "$hang"; then
    ended_by_and_next_start_clears TERM "$case_name, read after the splash"
    echo "ok: $case_name: read after the splash, the program ended at the limit"
  else
    wait "$pid"; rc=$?; pid=
    [ "$rc" = 0 ] || fail "program ended with status $rc ($case_name)"
    rm -f "$hang"
    echo "ok: $case_name: taken up in start-up's loop, status 0"
  fi
  passed=$((passed + 1))
  echo "$passed passed, 0 failed"
  exit 0
fi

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

# How the quit is asked (a signal, or "Q": the Quit item), the signal let pass within the limit
# and the one after it ("-": none). Where a signal came, the program ends at the limit, killed by
# the latest; after an end that no signal asked for, the first signal ends it.
case $part in
  signal) runs="TERM:-:- TERM:TERM:- TERM:HUP:- INT:INT:-" ;;
  quititem) runs="Q:INT:- Q:-:TERM Q:-:HUP" ;;
  *) runs= ;;
esac
for run in $runs; do
  ask=${run%%:*}; rest=${run#*:}; within=${rest%:*}; after=${rest#*:}
  case_name="the quit asked by $([ "$ask" = Q ] && echo "the Quit item" || echo "SIG$ask")"
  [ "$within" = - ] || case_name="$case_name, SIG$within within the limit"
  [ "$after" = - ] || case_name="$case_name, SIG$after after it"
  last=$within; [ "$last" = - ] && last=$ask; [ "$after" = - ] || last=$after
  {
    rm -rf "$work/run"; cp -a "$before" "$work/run"; rm -f "$hang"
    start
    find_main_window
    look_up sunshine
    : >"$hang"
    asked=$(now_ms)
    if [ "$ask" = Q ]; then
      turn_to_window "$main" "the main window ($case_name)"
      press_as_a_person ctrl+q
    else
      kill -"$ask" "$pid"
    fi
    wait_for "the quit's first write hung ($case_name)" grep -q hung "$hang"
    [ "$within" = - ] || kill -"$within" "$pid"
    if [ "$after" != - ]; then
      # The limit is over once the signals are no longer handled.
      wait_for "the limit over ($case_name)" eval '! catches TERM'
      ended && fail "the program ended without a signal ($case_name)"
      kill -"$after" "$pid"
    fi
    wait_for "program ended ($case_name)" ended
    # Never before the limit of the writes' beginning, which came after the quit was asked.
    [ $(($(now_ms) - asked)) -ge $((limit_s * 1000)) ] || fail "the program ended within the limit ($case_name)"
    same_as_before || fail "the preference file or the saved page changed ($case_name)"
    ended_by_and_next_start_clears "$last" "$case_name"
    passed=$((passed + 1))
  }
done

# The write at Preferences' OK hangs.
[ "$part" = preferences ] && sigs="HUP INT" || sigs=
for sig in $sigs; do
  case_name="SIG$sig, the write at Preferences' OK hung"
  rm -rf "$work/run"; cp -a "$before" "$work/run"; rm -f "$hang"
  start
  find_main_window
  turn_to_window "$main" "the main window ($case_name)"
  press_as_a_person ctrl+comma
  wait_for "Preferences shown ($case_name)" find_window "$main"
  wait_keyboard_in "$found" "Preferences ($case_name)"
  : >"$hang"
  press_as_a_person Return
  signal_ends_a_hung_write "$sig" "$case_name"
  same_as_before || fail "the preference file or the saved page changed ($case_name)"
  ended_by_and_next_start_clears "$sig" "$case_name"
  passed=$((passed + 1))
done
[ "$passed" -gt 0 ] || fail "no rows in the part \"$part\""
echo "$passed passed, 0 failed"
