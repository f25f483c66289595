#!/usr/bin/env bash
# The built program on a virtual X screen with a slow disk (every fsync 400 ms longer, through
# the preloaded SLOW_FSYNC library): a word looked up, then two termination signals some
# milliseconds apart, as closing the terminal (SIGHUP twice) or Ctrl+C twice sends them, while
# the quit writes what it keeps. Every time the program ends with status 0, the saved page holds
# the word, the preference file the window's place and the kind of match, and no new file is
# left beside the old ones. On a fast disk the second Ctrl+C 100 ms after the first comes as the
# process takes its last steps, once the writes are over: it is dropped as well.
# Usage: end_writes_desktop.sh PROGRAM CLIPBOARD_TOOL SLOW_FSYNC PREFS_VALUES_TOOL PART, where PART is
# slow:SIG:MS,... (the slow disk, the signal and the gap of each row) or fast:N (the fast disk, N
# tries): each part a run of its own.
# Exit 77 (skipped) without Xvfb or xdotool.
set -u
. "$(dirname "$0")/desktop_lib.sh"
if [ "${1:-}" != --inside ]; then
  on_virtual_screen "$0" "$1" "$2" "$3" "$4" "$5"
  exit $?
fi

exe=$2; clipboard=$3; slow=$4; values=$5; part=$6; work=$7; pid=; main=
# Under AddressSanitizer the preloaded library comes before the sanitizer's runtime.
program_env=(LD_PRELOAD="$slow" DICT_TEST_FSYNC_DELAY_MS=400
             ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
word=sunshine; passed=0

# Each signal at two gaps: together, and within the first write; then between the writes.
case $part in slow:*) runs=$(printf '%s' "${part#slow:}" | tr , ' ') ;; *) runs= ;; esac
for run in $runs; do
  sig=${run%:*}; gap_ms=${run#*:}
  {
    case_name="SIG$sig twice, $gap_ms ms apart"
    fresh
    start
    find_main_window
    look_up "$word"
    kill -"$sig" "$pid"
    sleep "$(printf '0.%03d' "$gap_ms")"
    kill -"$sig" "$pid" 2>/dev/null
    ends_with_status_zero "$case_name"
    page=$(page_file)
    [ -n "$page" ] && grep -aq "$word" "$page" || fail "the page of \"$word\" not saved ($case_name)"
    saved=$("$values" "$(prefs_file)" WINwidth WINtop WINkindOfSearch)
    printf '%s\n' "$saved" | grep -q '^WINwidth=[1-9]' && printf '%s\n' "$saved" | grep -q '^WINtop=-\?[0-9]' \
      && printf '%s\n' "$saved" | grep -q '^WINkindOfSearch=[0-9]' \
      || fail "the window's place not saved ($case_name): $saved"
    left=$(find "$DICT_PREFS_DIR" "$DICT_SUPPORT_DIR" -type f \
             \( -name 'Application Startup Settings Intel.*' -o -name 'Preferences_02.*' \))
    [ -z "$left" ] || fail "new files left beside the old ones ($case_name): $left"
    passed=$((passed + 1))
  }
done

program_env=(LD_PRELOAD="$slow" DICT_TEST_FSYNC_DELAY_MS=0
             ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
fresh
case $part in fast:*) tries=$(seq 1 "${part#fast:}") ;; *) tries= ;; esac
for try in $tries; do
  case_name="SIGINT twice, 100 ms apart, a fast disk, try $try"
  start
  find_main_window
  look_up "$word"
  kill -INT "$pid"
  sleep 0.1
  kill -INT "$pid" 2>/dev/null
  ends_with_status_zero "$case_name"
  passed=$((passed + 1))
done
[ "$passed" -gt 0 ] || fail "no rows in the part \"$part\""
echo "$passed passed, 0 failed"
