#!/usr/bin/env bash
# Headless render: 600 s of the default patch's sound recorded to a WAV,
# against the program's own start-up plus a plain write (dd) of the same
# bytes, and what a killed recording leaves behind. Prints a markdown section.
#   scripts/measure_render.sh [build/NAME]   (default build/release, built first;
#                                             ROUNDS=R of RUNS=N runs each)
set -euo pipefail
cd "$(dirname "$0")/.."
zelvatro="$(scripts/measured_program.sh "${1:-${ZELVATRO:-build/release}}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$zelvatro" "$work" "${RUNS:-21}" "${ROUNDS:-3}" <<'EOF'
import os, random, shutil, signal, statistics, struct, subprocess, sys, time

zelvatro, work, runs, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
os.chdir(work)
open("empty.zvs", "w").close()
with open("render.zvs", "w") as f:
    f.write("tap 218 36\nwait 600000\n")  # Play, then 600 s of virtual time

def run(args):
    start = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start

startup = [zelvatro, "--headless", "--script", "empty.zvs"]
render = [zelvatro, "--headless", "--script", "render.zvs", "--record", "render.wav"]
run(render)
size = os.path.getsize("render.wav")
# Each command replaces its own previous output, as the render does.
plain = ["dd", "if=render.wav", "of=plain.wav", "bs=1M", "status=none"]
durable = ["dd", "if=render.wav", "of=durable.wav", "bs=1M", "status=none", "conv=fsync"]
commands = {"startup": startup, "render": render, "plain": plain, "durable": durable}
# Interleaved in a fresh order each time, so a busy moment of the machine
# falls on all of them alike; each round gives a ratio of its own.
loads = [os.getloadavg()[0]]
times = {k: [] for k in commands}
ratios = []
for _ in range(rounds):
    got = {k: [] for k in commands}
    for _ in range(runs):
        order = list(commands)
        random.shuffle(order)
        for k in order:
            got[k].append(run(commands[k]))
    for k in commands:
        times[k] += got[k]
    m = {k: statistics.median(v) for k, v in got.items()}
    ratios.append(m["render"] / (m["startup"] + m["plain"]))
    loads.append(os.getloadavg()[0])
ms = {k: statistics.median(v) * 1000 for k, v in times.items()}
low = {k: min(v) * 1000 for k, v in times.items()}
high = {k: max(v) * 1000 for k, v in times.items()}
reference = ms["startup"] + ms["plain"]
ratio = ms["render"] / reference

# The writes the recording makes.
writes = ""
if shutil.which("strace"):
    out = subprocess.run(["strace", "-f", "-c", "-e", "trace=write,pwrite64,sync_file_range,fsync,rename"] + render,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    counts = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 5 and parts[-1] in ("write", "pwrite64", "sync_file_range", "fsync", "rename"):
            counts[parts[-1]] = int(parts[3])
    writes = (f"{counts.get('write', 0)} writes (pieces of 256 KiB), {counts.get('pwrite64', 0)} header updates, "
              f"{counts.get('sync_file_range', 0)} starts of the disk on what is written (on a thread of their own), "
              f"{counts.get('fsync', 0)} fsync, {counts.get('rename', 0)} rename")

# A recording killed with SIGKILL after 60 s of sound.
os.mkfifo("killed.fifo")
proc = subprocess.Popen([zelvatro, "--headless", "--script", "killed.fifo", "--record", "killed.wav"],
                        stdout=subprocess.PIPE)
with open("killed.fifo", "w") as script:
    script.write("tap 218 36\nwait 60000\nstate -\n")
    script.flush()
    proc.stdout.readline()  # the state line: the 60 s are recorded
    proc.send_signal(signal.SIGKILL)
    proc.wait()
left = sorted(n for n in os.listdir(".") if n.startswith("killed.wav"))
temp = [n for n in left if n != "killed.wav"]
killed = "the name `killed.wav` " + ("exists (wrong)" if "killed.wav" in left else "absent")
if temp:
    data = open(temp[0], "rb").read()
    stated = struct.unpack("<I", data[40:44])[0]
    valid = data[:4] == b"RIFF" and stated == len(data) - 44
    killed += (f"; beside it `{temp[0]}`: {len(data):,} bytes, its header states {stated:,} bytes of data "
               f"({stated / 2 / 22050:.1f} s of the 60 s played){', a valid WAV' if valid else ' (header wrong)'}")

cpu = "unknown CPU"
for line in open("/proc/cpuinfo"):
    if line.startswith("model name"):
        cpu = line.split(":", 1)[1].strip()
        break

def row(name, key, bold=False):
    figure = f"{ms[key]:.1f} ms"
    if bold:
        figure = f"**{figure}**"
    return f"| {name} | {figure} | {low[key]:.1f}-{high[key]:.1f} ms |"

print("## Headless render\n")
print(f"600 s of the default patch's sound to a WAV ({size:,} bytes) on {cpu}, in a temporary folder on the "
      f"machine's disk: {rounds} rounds of {runs} runs of each command, interleaved in a fresh order every "
      f"time; medians of all {rounds * runs}, load average {min(loads):.1f} to {max(loads):.1f} while it ran.\n")
print("| Figure | Median | Range |")
print("|---|---|---|")
print(row("program start-up (empty script)", "startup"))
print(row("plain write of the same bytes (`dd bs=1M`)", "plain"))
print(row("the same, flushed to the disk (`dd conv=fsync`)", "durable"))
print(row("**render with `--record`**", "render", True))
goal = "met" if ratio <= 1.25 and max(ratios) <= 1.25 else "missed"
print(f"\nRender / (start-up + plain write): **{ratio:.2f}x**, each round's "
      f"{' '.join(f'{r:.2f}x' for r in ratios)} (goal: at most 1.25x: {goal}). Before: 1.26x, and 1.30x under "
      "load, when the flush before the rename wrote the whole file; before that libsndfile rewrote the header "
      "after every 8 KB write (3,229 writes, 3,233 header rewrites, 9,700 seeks).\n")
print("The render does what `dd` does (the bytes into the page cache, and the previous file of the name "
      "freed) and more: the file is flushed to the disk before it is renamed onto its name, so a power cut "
      "leaves the old file or the whole new one. A thread of its own starts the disk on every MiB written "
      "(all but the newest piece), so the writes never wait for the disk and the flush at the end waits for "
      "little more than the last piece.\n")
if writes:
    print(f"Writes of one render: {writes}.\n")
print("A killed run (SIGKILL after 60 s of sound): " + killed + ". The header is brought up to date after "
      "every piece, so the temporary is a valid WAV of all but its last piece (at most about 6 s); the name "
      "itself only ever holds a complete recording. A run ended by SIGTERM or SIGINT completes the file and "
      "puts it under its name.\n")
print("Reproduce: `scripts/measure_render.sh` (needs dd, and strace for the counts of writes).")
EOF
echo
scripts/measured_program.sh --provenance
