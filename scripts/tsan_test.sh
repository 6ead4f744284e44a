#!/usr/bin/env bash
# ThreadSanitizer: builds only what its runs need, then runs the audio, wave and
# single-instance tests and the window front end under Xvfb with SDL's dummy sound: a --mic
# file fed by the input thread, a --record file drained by the writer thread,
# the device callback, and a slider storm on the GUI thread. Any report fails.
#   scripts/tsan_test.sh      (build tree build/tsan; ZELVATRO_WERROR=ON fails on a warning)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/tsan
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVATRO_TSAN=ON -DZELVATRO_SANITIZE=OFF \
  -DZELVATRO_TESTS=ON -DZELVATRO_BENCH=OFF -DZELVATRO_WERROR="${ZELVATRO_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target zelvatro wave_tests sdl_wave_tests \
  audio_tests instance_tests
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
export TSAN_OPTIONS
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
# Mesa's software GL on Xvfb renders with threads that race among themselves
# (not our code): one rendering thread of its own instead.
export LP_NUM_THREADS=0

"$build"/tests/platform/wave_tests --gtest_brief=1
"$build"/tests/frontends/sdl_wave_tests --gtest_brief=1
"$build"/tests/audio/audio_tests --gtest_brief=1
"$build"/tests/frontends/instance_tests --gtest_brief=1  # the single-instance listener and the GUI thread

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sox -n -r 22050 -c 1 -b 16 "$work/mic.wav" synth 4 sine 440 vol 0.5
{
  echo "wait 300"
  echo "tap 98 307"   # a Microphone: the input thread records the --mic file
  echo "wait 300"
  echo "tap 100 173"  # the upper Volume Control's panel
  echo "tap 218 36"   # Play
  for _ in 1 2 3; do
    echo "press 101 38"
    for x in $(seq 101 4 181) $(seq 181 -4 101); do echo "move $x 38"; echo "wait 10"; done
    echo "release 101 38"
  done
  echo "wait 800"
  echo "state -"
} >"$work/storm.zvs"
xvfb-run -a -s "-screen 0 480x640x24 -nolisten tcp" "$build"/zelvatro --scale 1 --script "$work/storm.zvs" \
  --mic "$work/mic.wav" --record "$work/out.wav" >"$work/states" 2>"$work/stderr" || {
  cat "$work/stderr" >&2
  echo "tsan: the window front end run failed" >&2
  exit 1
}
if [ -s "$work/stderr" ]; then
  cat "$work/stderr" >&2
  echo "tsan: the window front end run wrote to standard error" >&2
  exit 1
fi
grep -q '"playing":true' "$work/states" || { echo "tsan: the storm did not play" >&2; exit 1; }

# Second starts on the same display while the first plays: each request
# crosses from the single-instance listener's thread to the GUI thread.
printf 'tap 218 36\nwait 3000\nstate -\n' >"$work/play.zvs"
# shellcheck disable=SC2016  # expanded by the inner shell
XDG_RUNTIME_DIR="$work" xvfb-run -a -s "-screen 0 480x640x24 -nolisten tcp" sh -c '
  "$0" --scale 1 --script "$1" >"$2/first.states" 2>"$2/first.stderr" & first=$!
  sleep 1
  for i in 1 2 3 4 5 6 7 8 9 10; do "$0" 2>>"$2/second.stderr" || exit 1; done
  wait $first' "$build"/zelvatro "$work/play.zvs" "$work" || {
  cat "$work/first.stderr" "$work/second.stderr" >&2
  echo "tsan: the window run with second starts failed" >&2
  exit 1
}
if [ -s "$work/first.stderr" ] || [ "$(grep -c 'was brought to the front' "$work/second.stderr")" -ne 10 ]; then
  cat "$work/first.stderr" "$work/second.stderr" >&2
  echo "tsan: the window run with second starts wrote to standard error, or a second start did not hand over" >&2
  exit 1
fi
echo "tsan: audio, wave and single-instance tests, the window run with --mic, --record and a slider storm," \
  "and second starts while it plays: no reports"
