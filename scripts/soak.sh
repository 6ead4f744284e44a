#!/usr/bin/env bash
# Soak of the window front end: MINUTES (default 10) of sound playing under
# Xvfb with SDL's dummy audio driver while a script drags the Volume Control's
# slider 20 times a second. Samples the resident set every 5 s and, from the
# program's own `state`, how far the output has played against its clock.
# Passes when the resident set does not grow after the first minute, the output
# kept pace with the clock, stderr holds no sound problem, the program still
# answers at the end (a last state and screenshot) and it exits with code 0.
#   scripts/soak.sh [MINUTES] [BUILD_DIR]      (figures in BUILD_DIR/soak/)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-10}"
build="${2:-build/release}"
exe="$build/zelvatro"
out="$build/soak"
[ -x "$exe" ] || { echo "soak: no $exe (build it first: scripts/build.sh release)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "soak: xvfb-run is missing (scripts/setup.sh)" >&2; exit 2; }
mkdir -p "$out"
rm -f "$out"/*

max_rss_growth_kb=1024
# Moves every 50 ms; the stylus lifts and lands again each second, on the thumb.
thumb_y=38
script="$out/soak.zvs"
{
  echo "wait 500"
  echo "tap 100 173"      # the upper Volume Control: its panel opens
  echo "wait 300"
  echo "tap 218 36"       # Play
  echo "wait 300"
  echo "state -"
  seconds=$((minutes * 60))
  for ((s = 0; s < seconds; s++)); do
    echo "press 101 $thumb_y"
    for ((i = 1; i <= 20; i++)); do
      # There and back across the track once a second.
      if ((i <= 10)); then x=$((101 + i * 8)); else x=$((181 - (i - 10) * 8)); fi
      echo "move $x $thumb_y"
      echo "wait 50"
    done
    echo "release 101 $thumb_y"
    if (((s + 1) % 60 == 0)); then echo "state -"; fi
  done
  echo "state -"
  echo "screenshot $out/end.png"
} >"$script"

export SDL_AUDIODRIVER=dummy
# The program runs in the background of the X session so that its pid is known.
# shellcheck disable=SC2016  # expanded by the inner shell
xvfb-run -a -s "-screen 0 480x640x24 -nolisten tcp" bash -c '
  "$1" --scale 1 --script "$2" >"$3/states.jsonl" 2>"$3/stderr.txt" &
  echo $! >"$3/pid"
  wait $!
  echo $? >"$3/exit"
' soak "$exe" "$script" "$out" &
session=$!

for ((i = 0; i < 100; i++)); do [ -s "$out/pid" ] && break; sleep 0.1; done
pid="$(cat "$out/pid")"
echo "seconds,rss_kb" >"$out/rss.csv"
start=$(date +%s)
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && echo "$(($(date +%s) - start)),$rss" >>"$out/rss.csv"
  sleep 5
done
wait "$session" || true
code="$(cat "$out/exit" 2>/dev/null || echo missing)"

python3 - "$out" "$code" "$max_rss_growth_kb" <<'EOF'
import csv, json, sys
out, code, limit = sys.argv[1], sys.argv[2], int(sys.argv[3])
rows = [(int(r["seconds"]), int(r["rss_kb"])) for r in csv.DictReader(open(out + "/rss.csv"))]
states = [json.loads(l) for l in open(out + "/states.jsonl") if l.startswith("{")]
err = open(out + "/stderr.txt").read()
ok = True
def check(good, text):
    global ok
    ok = ok and good
    print(("ok    " if good else "FAIL  ") + text)
check(code == "0", f"exit code {code}")
warm = [kb for s, kb in rows if s >= 60] or [kb for s, kb in rows]
if warm:
    growth = warm[-1] - warm[0]
    print(f"rss: first {rows[0][1]} kB, after a minute {warm[0]} kB, last {warm[-1]} kB, max {max(kb for _, kb in rows)} kB ({len(rows)} samples)")
    check(growth <= limit, f"rss growth after the first minute {growth} kB (limit {limit} kB)")
else:
    check(False, "no rss samples")
check(err.strip() == "", "stderr empty" if not err.strip() else "stderr: " + err.strip()[:300])
if len(states) >= 2:
    a, b = states[0], states[-1]
    clock = b["clock"] - a["clock"]
    played = b["audio"]["outputPosition"] - a["audio"]["outputPosition"]
    pace = played / (clock * 22.05) if clock > 0 else 0
    print(f"states: {len(states)}; played {played} samples in {clock} ms of the program's clock: pace {pace:.4f}")
    check(abs(pace - 1) < 0.01, "the output kept pace with the clock")
    check(b["audio"]["outputOpen"] and not b["audio"]["outputPaused"], "still playing at the end")
    check(b["panel"]["class"] == "VolumeClass", "the GUI answered the last state")
else:
    check(False, f"only {len(states)} states")
sys.exit(0 if ok else 1)
EOF
