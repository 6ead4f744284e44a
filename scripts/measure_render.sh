#!/usr/bin/env bash
# Headless render: 600 s of the default patch's sound recorded to a WAV,
# against the program's own start-up plus a plain write (dd) of the same
# bytes, and what a killed recording leaves behind. Prints a markdown section.
#   scripts/measure_render.sh [build/NAME]   (default build/release, built first; RUNS=N)
set -euo pipefail
cd "$(dirname "$0")/.."
zelvatro="$(scripts/measured_program.sh "${1:-${ZELVATRO:-build/release}}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$zelvatro" "$work" "${RUNS:-21}" <<'EOF'
import os, shutil, signal, statistics, struct, subprocess, sys, time

zelvatro, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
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
plain = ["dd", "if=render.wav", "of=plain.wav", "bs=1M", "status=none"]
durable = plain + ["conv=fsync"]
# Interleaved, so a busy moment of the machine falls on all of them alike.
times = {"startup": [], "render": [], "plain": [], "durable": []}
for _ in range(runs):
    times["startup"].append(run(startup))
    times["render"].append(run(render))
    times["plain"].append(run(plain))
    times["durable"].append(run(durable))
ms = {k: statistics.median(v) * 1000 for k, v in times.items()}
reference = ms["startup"] + ms["plain"]
ratio = ms["render"] / reference

# The writes the recording makes.
writes = ""
if shutil.which("strace"):
    out = subprocess.run(["strace", "-f", "-c", "-e", "trace=write,pwrite64,fsync,rename"] + render,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    counts = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 5 and parts[-1] in ("write", "pwrite64", "fsync", "rename"):
            counts[parts[-1]] = int(parts[3])
    writes = (f"{counts.get('write', 0)} writes (pieces of 256 KiB), {counts.get('pwrite64', 0)} header updates, "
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

print("## Headless render\n")
print(f"600 s of the default patch's sound to a WAV ({size:,} bytes), medians of {runs} interleaved runs "
      f"on {cpu}, in a temporary folder on the machine's disk.\n")
print("| Figure | Time |")
print("|---|---|")
print(f"| program start-up (empty script) | {ms['startup']:.1f} ms |")
print(f"| plain write of the same bytes (`dd bs=1M`) | {ms['plain']:.1f} ms |")
print(f"| the same, flushed to the disk (`dd conv=fsync`) | {ms['durable']:.1f} ms |")
print(f"| **render with `--record`** | **{ms['render']:.1f} ms** |")
print(f"\nRender / (start-up + plain write): **{ratio:.2f}x** (goal: at most 1.25x; before, libsndfile "
      "rewrote the header after every 8 KB write: 3,229 writes, 3,233 header rewrites, 9,700 seeks). "
      "The render includes what `dd` does not: the file is flushed to the disk before it is renamed onto its "
      "name, so a power cut leaves the old file or the whole new one.\n")
if writes:
    print(f"Writes of one render: {writes}.\n")
print("A killed run (SIGKILL after 60 s of sound): " + killed + ". The header is brought up to date after "
      "every piece, so the temporary is a valid WAV of all but its last piece (at most about 6 s); the name "
      "itself only ever holds a complete recording.")
EOF
echo
scripts/measured_program.sh --provenance
