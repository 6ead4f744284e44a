#!/usr/bin/env bash
# Measures the program and writes bench/README.md: one evaluation (default and
# twenty-module patch) by each instruction-set variant against its bare sine
# calls and sox rendering the same number of samples, full repaints against
# filling one frame, the time from exec to the first painted frame against a
# bare start of the executable, idle CPU of the window front end over 10 s, the
# latency bound of the SDL back end, and then the section every
# scripts/measure_*.sh prints (a failing one is shown with what it printed).
#   scripts/bench_report.sh [BUILD_DIR]        (default build/bench, Release; JOBS=N)
#   scripts/bench_report.sh --only measure_NAME...
# makes only those scripts' sections again, each in its place in bench/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --only ]; then
  shift
  for name in "$@"; do
    script="scripts/$(basename "${name%.sh}").sh"
    [ -x "$script" ] || { echo "bench_report: no $script" >&2; exit 2; }
    echo "bench_report: $script" >&2
    section="$(mktemp)"
    timeout --kill-after=10 1800 "$script" >"$section" || { rm -f "$section"; exit 1; }
    # The section's headings (some scripts print two) replace the ones of the
    # same titles; a section not yet in the file goes before the raw output.
    python3 - bench/README.md "$section" <<'PY'
import sys
readme, section = sys.argv[1], sys.argv[2]
old = open(readme).read().split("\n")
new = open(section).read().rstrip("\n").split("\n")
titles = {line for line in new if line.startswith("## ")}
heads = [i for i, line in enumerate(old) if line.startswith("## ")]
mine = [i for i in heads if old[i] in titles]
if mine:
    start = mine[0]
    end = next((i for i in heads if i > start and old[i] not in titles), len(old))
else:
    start = end = next((i for i in heads if old[i] == "## Raw output"), len(old))
note = ("Sections made again by `scripts/bench_report.sh --only` say their own commit, time and load "
        "at their end.")
if note not in old:
    first = next(i for i, line in enumerate(old) if line.startswith("Every ratio divides"))
    old.insert(first + 1, note)
    start, end = start + 1, end + 1
open(readme, "w").write("\n".join(old[:start] + new + [""] + old[end:]))
PY
    rm -f "$section"
  done
  echo "bench_report: wrote bench/README.md" >&2
  exit 0
fi
build="${1:-build/bench}"
scripts/setup.sh
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELVATRO_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target zelvatro bench paint_bench latency_probe >/dev/null
work="$build/report"
mkdir -p "$work"

# Medians of five repetitions: the machine may be shared.
runs=(--benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
      --benchmark_color=false --benchmark_out_format=json)
echo "bench_report: evaluation and processors (the variant this processor uses)" >&2
"$build/bench/bench" "${runs[@]}" --benchmark_out="$work/eval.json" >"$work/eval.txt"
# Each variant forced for the whole evaluation, with its own sine reference.
for variant in avx512 avx2 baseline; do
  echo "bench_report: evaluation by $variant" >&2
  ZELVATRO_SIMD=$variant "$build/bench/bench" "${runs[@]}" --benchmark_out="$work/eval_$variant.json" \
    --benchmark_filter='BM_Evaluate|BM_SineCalls|RunProcessor' >"$work/eval_$variant.txt" 2>"$work/eval_$variant.err"
done
echo "bench_report: repaints" >&2
"$build/bench/paint_bench" "${runs[@]}" --benchmark_out="$work/paint.json" >"$work/paint.txt"
echo "bench_report: SDL latency (dummy driver unless SDL_AUDIODRIVER says otherwise)" >&2
SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$build/bench/latency_probe" >"$work/latency.json"
echo "bench_report: start-up, idle CPU and sox" >&2
python3 - "$build/zelvatro" "$work" <<'EOF' >"$work/README.md"
import json, os, platform, statistics, subprocess, sys, tempfile, time

exe, work = sys.argv[1], sys.argv[2]
BLOCK = 16384          # samples per evaluation
RATE = 22050
SOX_BLOCKS = 200       # blocks sox renders per timing
STARTS = 15            # start-up timings, the median is reported
IDLE_S = 10
TICK = os.sysconf("SC_CLK_TCK")

# Seconds by benchmark: the median of the repetitions (else the one run).
def bench_times(path):
    runs = json.load(open(path))["benchmarks"]
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    times = {}
    for r in runs:
        if r.get("run_type") == "iteration" and r["run_name"] not in times:
            times[r["run_name"]] = r["real_time"] * unit[r["time_unit"]]
    for r in runs:
        if r.get("run_type") == "aggregate" and r.get("aggregate_name") == "median":
            times[r["run_name"]] = r["real_time"] * unit[r["time_unit"]]
    return times

def bench_variant(path):
    return json.load(open(path))["context"].get("simd", "?")

def timed(cmd, **kw):
    t = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
    return time.perf_counter() - t

# sox: the default patch's sound (a 600 Hz tone under a 4 Hz tremolo) as raw
# 16-bit samples; its start-up is measured alone and taken off.
def sox_block_seconds():
    def render(samples):
        return min(timed(["sox", "-n", "-r", str(RATE), "-b", "16", "-e", "signed", "-c", "1", "-t", "raw",
                          "/dev/null", "synth", f"{samples}s", "sine", "600", "synth", "sine", "amod", "4"])
                   for _ in range(5))
    return (render(BLOCK * SOX_BLOCKS) - render(1)) / SOX_BLOCKS

def start_xvfb():
    r, w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "480x640x24", "-nolisten", "tcp"],
                              pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = os.read(r, 64).decode().strip()
    os.close(r)
    return server, ":" + number

def script(text):
    f = tempfile.NamedTemporaryFile("w", suffix=".zvs", delete=False, dir=work)
    f.write(text)
    f.close()
    return f.name

# The window front end presents its first frame before it runs the first
# script line, so the first `state` line on stdout follows the first frame.
def first_frame_seconds(env):
    path = script("state -\n")
    times = []
    for _ in range(STARTS):
        t = time.perf_counter()
        p = subprocess.Popen([exe, "--scale", "1", "--script", path], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        p.stdout.readline()
        times.append(time.perf_counter() - t)
        p.stdout.read()
        p.wait()
    return statistics.median(times)

def bare_start_seconds():
    return statistics.median(timed([exe, "--version"]) for _ in range(STARTS))

def cpu_ticks(stat):
    fields = open(stat).read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])   # utime, stime

# The whole process and its GUI thread (the one whose id is the process's).
def cpu_now(pid):
    return cpu_ticks(f"/proc/{pid}/stat"), cpu_ticks(f"/proc/{pid}/task/{pid}/stat")

def idle_cpu_seconds(env):
    path = script(f"wait {(IDLE_S + 3) * 1000}\n")
    p = subprocess.Popen([exe, "--scale", "1", "--script", path], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)                             # past start-up
    before = cpu_now(p.pid)
    time.sleep(IDLE_S)
    after = cpu_now(p.pid)
    p.wait()
    return [(a - b) / TICK for a, b in zip(after, before)]

evals = bench_times(f"{work}/eval.json")
variants = {v: (bench_variant(f"{work}/eval_{v}.json"), bench_times(f"{work}/eval_{v}.json"))
            for v in ("avx512", "avx2", "baseline")}
paint = bench_times(f"{work}/paint.json")
latency = json.load(open(f"{work}/latency.json"))
sox = sox_block_seconds()
server, display = start_xvfb()
try:
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    first = first_frame_seconds(env)
    bare = bare_start_seconds()
    idle, idle_gui = idle_cpu_seconds(env)
finally:
    server.terminate()
    server.wait()

def us(s): return f"{s * 1e6:.1f} µs"
def ms(s): return f"{s * 1e3:.2f} ms"
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), platform.machine())
flags = next((l.split(":", 1)[1].split() for l in open("/proc/cpuinfo") if l.startswith("flags")), [])
simd = " ".join(sorted(f for f in set(flags) if f.startswith("avx512") or f == "avx2")) or "no AVX2"
rev = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
load = open("/proc/loadavg").read().split()[:3]
sine = evals["BM_SineCallsOfDefaultPatch"]
variant_rows = "\n".join(
    f"| {name.split('/', 1)[1]} | {t / BLOCK * 1e9:.2f} ns | {t / BLOCK / (sine / (2 * BLOCK)):.3f} |"
    for name, t in evals.items() if name.startswith("BM_OscillatorSineVariant/"))
fill = paint["BM_FillFrame"]
GOALS = {"BM_EvaluateDefaultPlaying": 0.10, "BM_EvaluateFull20Modules": 0.25}
evaluation_rows = []
for name, what in (("BM_EvaluateDefaultPlaying", "default, playing"), ("BM_EvaluateFull20Modules", "twenty modules")):
    for wanted, (used, times) in variants.items():
        ratio = times[name] / times["BM_SineCallsOfDefaultPatch"]
        goal = f"at most {GOALS[name]:.2f}" if wanted == "avx512" else "stated"
        label = wanted if used == wanted else f"{wanted} (ran {used}: this processor lacks it)"
        evaluation_rows.append(f"| {what} | {label} | {us(times[name])} | **{ratio:.3f}** | {goal} |")
evaluation_rows = "\n".join(evaluation_rows)
# What no evaluation can go below: the guarded sine path of the fastest variant
# for each Oscillator on the sine path (sine or square): 2 and 5 of them.
fastest = min(t for n, t in evals.items() if n.startswith("BM_OscillatorSineVariant/"))
floor_default, floor_full = 2 * fastest, 5 * fastest
evals_variant = bench_variant(f"{work}/eval.json")
processor_rows = "\n".join(
    f"| {name.split('/', 1)[1]} | " + " | ".join(us(times[name]) for _, times in variants.values()) + " |"
    for name in evals if name.startswith("RunProcessor/"))

print(f"""# Measurements

Made by `scripts/bench_report.sh` (do not edit by hand) on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())},
commit {rev}, {cpu} ({simd}), {os.cpu_count()} cores, load average {' '.join(load)}; Release build.
Every ratio divides by a reference measured in the same run.

## One evaluation (16384 samples)

The whole evaluation by each instruction-set variant of its block loops
(`ZELVATRO_SIMD` forces one; each run has its own reference, the default
patch's 32768 scalar double-precision sine calls):

| Patch | Variant | Time | / its sine calls | Goal |
|---|---|---|---|---|
{evaluation_rows}

The sine paths alone (the fastest variant's, once for each Oscillator on it:
two in the default patch, five in the twenty) take {us(floor_default)} and {us(floor_full)}: the
evaluation is {evals['BM_EvaluateDefaultPlaying'] / floor_default:.2f} and {evals['BM_EvaluateFull20Modules'] / floor_full:.2f} times that.

The variant this processor uses ({evals_variant}), against sox:

| Patch | Time | / sox rendering 16384 samples | / its bare sine calls |
|---|---|---|---|
| default (two Oscillators, two Volume Controls, Multiplier, Speaker), playing | {us(evals['BM_EvaluateDefaultPlaying'])} | {evals['BM_EvaluateDefaultPlaying'] / sox:.2f} | {evals['BM_EvaluateDefaultPlaying'] / sine:.3f} |
| full, twenty modules of every kind | {us(evals['BM_EvaluateFull20Modules'])} | {evals['BM_EvaluateFull20Modules'] / sox:.2f} | {evals['BM_EvaluateFull20Modules'] / sine:.3f} |

References: sox's synth renders the default patch's sound (600 Hz sine, 4 Hz
amplitude modulation) as 16-bit samples to /dev/null in {us(sox)} per 16384
samples (its start-up taken off); the default patch's 32768 double-precision
sine calls alone take {us(sine)}. One block lasts {BLOCK / RATE * 1e3:.0f} ms of sound.

Each processor on one block, by variant:

| Processor | {' | '.join(variants)} |
|---|{'---|' * len(variants)}
{processor_rows}

The Oscillator's sine path alone (600 Hz, one block), by the instruction-set
variant:

| Variant | Per sample | / one scalar sine call |
|---|---|---|
{variant_rows}

Reproduce: `ZELVATRO_SIMD=avx2 build/bench/bench/bench --benchmark_filter='BM_Evaluate|BM_SineCalls'`
(after `scripts/bench_report.sh`, or any Release build with `-DZELVATRO_BENCH=ON`).

## Full repaint

| What | Time | / filling one 240x320 frame |
|---|---|---|
| diagram, default patch | {us(paint['BM_RepaintDiagramDefault'])} | {paint['BM_RepaintDiagramDefault'] / fill:.2f} |
| diagram, twenty modules | {us(paint['BM_RepaintDiagramFull20'])} | {paint['BM_RepaintDiagramFull20'] / fill:.2f} |
| Speaker panel | {us(paint['BM_RepaintSpeakerPanel'])} | {paint['BM_RepaintSpeakerPanel'] / fill:.2f} |
| composing the screen from the windows | {us(paint['BM_ComposeScreen'])} | {paint['BM_ComposeScreen'] / fill:.2f} |

Reference: `std::fill` of one 240x320 frame of 32-bit pixels, {us(fill)}.

## Start-up

Exec to the first presented frame of the window front end under Xvfb (SDL
dummy sound), median of {STARTS}: **{ms(first)}**, {first / bare:.1f} times a bare start and
exit of the same executable (`zelvatro --version`, {ms(bare)}).

## Idle CPU

The window front end under Xvfb, no input, over {IDLE_S} s after start-up:
**{idle:.2f} s CPU ({100 * idle / IDLE_S:.2f} %)**, of it {idle_gui:.2f} s in the GUI thread (clock tick
{1000 / TICK:.0f} ms). The rest is SDL's own audio threads, which wake once a device
period while the devices are open.

## Audible latency bound of the SDL back end

Driver `{latency['driver']}`: SDL grants **{latency['samples_per_callback']} samples per callback**
({latency['callback_ms']:.2f} ms). A rewrite of the looped output buffer is read by the next
callback after {latency['wait_median_ms']:.2f} ms (median), {latency['wait_max_ms']:.2f} ms at most over 200 rewrites;
that callback's samples then play for one callback period. Bound:
**{latency['bound_ms']:.2f} ms** = {latency['bound_ms'] / latency['callback_ms']:.2f} callback periods (the
reference). A real sound card adds its own buffer on top of this.""")
EOF
# Every measuring script's own section, or what a failing one printed.
for script in scripts/measure_*.sh; do
  [ -e "$script" ] || continue
  echo "bench_report: $script" >&2
  code=0
  # A script that hangs is stopped after half an hour and shown as failed (124).
  JOBS="$jobs" timeout --kill-after=10 1800 "$script" >"$work/measure.out" 2>"$work/measure.err" || code=$?
  if [ "$code" = 0 ]; then
    { echo; cat "$work/measure.out"; } >>"$work/README.md"
  else
    { echo
      echo "## \`$script\` failed (exit $code)"
      echo
      echo "It printed:"
      echo
      echo '```'
      cat "$work/measure.out" "$work/measure.err"
      echo '```'; } >>"$work/README.md"
  fi
done
{ echo
  echo "## Raw output"
  echo
  echo "\`$work/eval*.txt\`, \`paint.txt\`, \`latency.json\` and the JSON files beside them hold the"
  echo "full tables (the processors per sample as well); \`scripts/bench_report.sh\` makes this file again."; } >>"$work/README.md"
mv "$work/README.md" bench/README.md
echo "bench_report: wrote bench/README.md" >&2
