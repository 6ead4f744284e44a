#!/usr/bin/env bash
# Times the evaluation natively and in the web build under node with the same
# harness (bench/eval_timing.cpp, the real program run headless) and prints a
# markdown section: one evaluation of the default and of the twenty-module
# patch, native (each instruction-set variant) against wasm, each processor,
# and one move of the Oscillator's frequency slider with and without the skip
# of unchanged evaluations.
#   scripts/measure_eval.sh [NATIVE_BUILD_DIR]   (default build/bench, Release; JOBS=N)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/bench}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
rounds=3
echo "measure_eval: building the native and the web harness" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELVATRO_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target eval_timing >/dev/null
JOBS="$jobs" TARGET=eval_timing scripts/build_wasm.sh >/dev/null
# The same without WebAssembly SIMD (what an engine older than SIMD would need).
nosimd=build/wasm-nosimd
NODE_PATH="${NODE_PATH:-/usr/share/nodejs}" emcmake cmake -S . -B "$nosimd" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE=-O2 -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-O2 \
  -DZELVATRO_TESTS=OFF -DZELVATRO_WASM_SIMD=OFF -DZELVATRO_NODE="$(command -v node)" \
  -DZELVATRO_GLYPH_TABLE_TOOL="$PWD/build/release/platform/native/glyph_table_tool" >/dev/null
NODE_PATH="${NODE_PATH:-/usr/share/nodejs}" cmake --build "$nosimd" -j "$jobs" --target eval_timing >/dev/null
work="$build/report"
mkdir -p "$work"
# Native and wasm take turns, so that the machine's load falls on both alike;
# each figure is the least of the rounds (load only ever adds time).
echo "measure_eval: $rounds rounds of native (every variant) and node" >&2
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$rounds"); do
  for variant in avx512 avx2 baseline; do
    ZELVATRO_SIMD="$variant" "$build/bench/eval_timing" >"$work/eval_native_${variant}_$round.json"
  done
  "$build/bench/eval_timing" >"$work/eval_native_$round.json"
  node --no-experimental-fetch build/wasm/bench/eval_timing.js >"$work/eval_wasm_$round.json"
  node --no-experimental-fetch "$nosimd/bench/eval_timing.js" >"$work/eval_nosimd_$round.json"
done
python3 - "$work" "$rounds" "$(node --version)" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)" <<'PY'
import json, sys
work, rounds, node, load_before, load_after, cores = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6]

def least(name):
    runs = [json.load(open(f"{work}/{name}_{r}.json")) for r in range(1, rounds + 1)]
    return {k: (min(run[k] for run in runs) if isinstance(v, float) else v) for k, v in runs[0].items()}

wasm, nosimd = least("eval_wasm"), least("eval_nosimd")
variants = [least(f"eval_native_{v}") for v in ("avx512", "avx2", "baseline")]
# Native as it runs: the best variant, its forced rounds counted too.
native = least("eval_native")
for v in variants:
    if v["simd"] == native["simd"]:
        native = {k: (min(x, v[k]) if isinstance(x, float) else x) for k, x in native.items()}
us = lambda s: f"{s * 1e6:.1f} µs"

def round_ratios(key):
    """wasm / native of each round on its own, the range the load gives."""
    ratios = []
    for r in range(1, rounds + 1):
        w = json.load(open(f"{work}/eval_wasm_{r}.json"))[key]
        n = json.load(open(f"{work}/eval_native_{r}.json"))[key]
        ratios.append(w / n)
    return f"{min(ratios):.2f}-{max(ratios):.2f}"

rows = []
for key, what in (("evaluate_default", "default patch, playing"), ("evaluate_full20", "twenty modules")):
    by_variant = " / ".join(us(v[key]) for v in variants)
    rows.append(f"| {what} | {us(native[key])} | {by_variant} | {us(wasm[key])} | "
                f"**{wasm[key] / native[key]:.2f}** | {round_ratios(key)} | at most 4 | "
                f"{wasm[key] / variants[2][key]:.2f} | {us(nosimd[key])} |")
met = all(wasm[k] / native[k] <= 4 for k in ("evaluate_default", "evaluate_full20"))
verdict = ("Both are within the goal of 4." if met else "The goal of 4 is not met in this run.")
processors = []
for key, what in (("oscillator_600hz", "Oscillator, 600 Hz sine"), ("noise", "Noise"), ("volume", "Volume Control"),
                  ("adder", "Adder"), ("multiplier", "Multiplier")):
    processors.append(f"| {what} | {us(native[key])} | {us(variants[2][key])} | {us(wasm[key])} | "
                      f"{wasm[key] / native[key]:.2f} |")
moves = []
for key, what in (("move", "with the skip (one evaluation)"), ("move_without_skip", "without it (two evaluations)")):
    moves.append(f"| {what} | {us(native[key])} | {us(wasm[key])} | {wasm[key] / native[key]:.2f} |")
print(f"""## The web build's evaluation

The same harness (`bench/eval_timing.cpp`: the real program run headless, the
open panel not repainted, every evaluation in full) natively and as the web
build (`-msimd128`) under node {node}; medians of 15 batches, the least of
{rounds} rounds in which native and wasm take turns (the range: each round's
own ratio). Native uses the variant this processor runs ({native['simd']}).
Load average {load_before} before, {load_after} after ({cores} cores).

| Evaluation | native | native avx512 / avx2 / baseline | wasm (node) | wasm / native | range | goal | wasm / native baseline | wasm without SIMD |
|---|---|---|---|---|---|---|---|---|
""" + "\n".join(rows) + f"""

Each processor on one block of the twenty-module patch:

| Processor | native | native baseline | wasm (node) | wasm / native |
|---|---|---|---|---|
""" + "\n".join(processors) + f"""

{verdict} What remains is the width of the vectors: WebAssembly's SIMD
lanes are 128 bits, two doubles an operation against AVX-512's eight, and the
exact sine (double precision, guarded) is most of both patches. The sine path
is {wasm['oscillator_600hz'] / native['oscillator_600hz']:.1f} times native here and {wasm['oscillator_600hz'] / variants[2]['oscillator_600hz']:.2f} times the native baseline, which has
the same lane width: for every two angles it makes 16 multiplications of two
doubles (the steps of the native code, where one serves eight angles), and a
processor makes at most two a cycle.

Node compiles each function with Liftoff first and with TurboFan once it is
hot; the harness's warm-up (calls doubled until a batch lasts 20 ms) lets
TurboFan's code be what is timed: TurboFan alone (`--no-liftoff`) gives the
same figures, Liftoff alone (`--liftoff-only`) about twice them.

The web build is made with SIMD only: every current engine runs it (Chromium
91, Firefox 89, Safari 16.4), and without it the evaluation takes
{nosimd['evaluate_default'] / wasm['evaluate_default']:.1f} times as long (the last column, `-DZELVATRO_WASM_SIMD=OFF`).

Reproduce: `scripts/measure_eval.sh` (builds `build/bench/bench/eval_timing`,
`build/wasm/bench/eval_timing.js` and the same without SIMD in
`build/wasm-nosimd`, then runs them; one run is
`node --no-experimental-fetch build/wasm/bench/eval_timing.js`).

## One evaluation per change

One move of the Oscillator's frequency slider (the default patch playing, its
panel open, each move a new position, with what it paints): the slider's
handler writes the number box, whose handler evaluates; the slider's own
evaluation that follows reads the same inputs and is skipped
({native['skipped_per_move']:.2f} skipped per move natively, {wasm['skipped_per_move']:.2f} in wasm). Batches with and
without the skip alternate in one run.

| Per move | native | wasm (node) | wasm / native |
|---|---|---|---|
""" + "\n".join(moves) + f"""

A release of the slider where it already is evaluates twice with nothing
changed: both are skipped ({native['skipped_per_release']:.2f} skipped per release natively, {wasm['skipped_per_release']:.2f} in wasm).

The skip saves {us(native['move_without_skip'] - native['move'])} a move natively ({native['move'] / native['move_without_skip']:.2f} of the cost
without it) and {us(wasm['move_without_skip'] - wasm['move'])} in wasm ({wasm['move'] / wasm['move_without_skip']:.2f}). Reproduce: as above.""")
PY
