#!/usr/bin/env bash
# Idle cost of the window front end on a real sound server, and how soon the
# first Play is heard there: a private PulseAudio daemon, then PipeWire with
# WirePlumber and pipewire-pulse (each in a folder of its own, with a null
# sink at 22050 Hz mono, stopped by its pid). CPU is the time on a core of the
# program and of the server's processes (every thread, from schedstat) over
# 10 s of idling, beside the same while the loop plays; Play is "heard" when
# its first sample reaches the sink's monitor. Prints a markdown section.
#   scripts/measure_idle.sh [build/NAME]     (default build/release, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(scripts/measured_program.sh "${1:-build/release}")"
for tool in xvfb-run pulseaudio pipewire wireplumber pipewire-pulse dbus-daemon pactl parec; do
  command -v "$tool" >/dev/null || { echo "measure_idle: no $tool" >&2; exit 1; }
done
python3 - "$program" <<'PY'
import os, shutil, signal, statistics, subprocess, sys, tempfile, threading, time

exe = os.path.abspath(sys.argv[1])
IDLE_S, PLAY_S, ROUNDS = 10, 3, 3
SINKS = ["load-module module-null-sink sink_name=out rate=22050 format=s16le channels=1",
         "set-default-sink out"]

def cpu_ns(pid):
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
    except OSError:
        pass
    return total

def wait_until(check, tries=200):
    for _ in range(tries):
        if subprocess.call(check, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0:
            return True
        time.sleep(0.025)
    return False

class Server:
    def __init__(self, kind):
        self.dir = tempfile.mkdtemp(prefix="zv_idle_")
        d = self.dir
        os.makedirs(d + "/pulse")
        env = dict(os.environ, XDG_RUNTIME_DIR=d, PIPEWIRE_RUNTIME_DIR=d, PULSE_STATE_PATH=d, PULSE_CONFIG_PATH=d,
                   HOME=d, XDG_STATE_HOME=d, XDG_CONFIG_HOME=d + "/config", PULSE_RUNTIME_PATH=d + "/pulse",
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={d}/bus", PULSE_SERVER=f"unix:{d}/pulse/native",
                   SDL_AUDIODRIVER="pulseaudio")
        self.env, self.procs = env, []
        os.environ.update(env)
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        if kind == "PulseAudio":
            with open(d + "/default.pa", "w") as f:
                f.write(f"load-module module-native-protocol-unix socket={d}/pulse/native auth-anonymous=1\n")
                f.write("\n".join(SINKS) + "\n")
            self.procs.append(subprocess.Popen(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                                "--use-pid-file=no", "-F", d + "/default.pa"], **quiet))
        else:
            os.makedirs(d + "/config/pipewire/pipewire.conf.d")
            with open(d + "/config/pipewire/pipewire.conf.d/rate.conf", "w") as f:
                f.write("context.properties = {\n  default.clock.rate = 22050\n  default.clock.allowed-rates = [ 22050 ]\n}\n")
            self.procs.append(subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                f"--address=unix:path={d}/bus"], **quiet))
            wait_until(f"test -S {d}/bus")
            self.procs.append(subprocess.Popen(["pipewire"], **quiet))
            wait_until(f"test -S {d}/pipewire-0")
            self.procs.append(subprocess.Popen(["wireplumber"], **quiet))
            self.procs.append(subprocess.Popen(["pipewire-pulse"], **quiet))
        if not wait_until("pactl info", 400):
            raise SystemExit("measure_idle: the sound server did not start")
        if kind != "PulseAudio":
            for line in SINKS:
                subprocess.call(["pactl"] + line.split(), env=env, stdout=subprocess.DEVNULL)
        wait_until("pactl list short sinks | grep -q out")
    def cpu(self):
        return sum(cpu_ns(p.pid) for p in self.procs)
    def stop(self):
        for p in reversed(self.procs):
            p.send_signal(signal.SIGCONT)
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.dir, ignore_errors=True)

def listener(server, heard):
    rec = subprocess.Popen(["parec", "-d", "out.monitor", "--raw", "--format=s16le", "--rate=22050",
                            "--channels=1", "--latency-msec=5"], stdout=subprocess.PIPE, env=server.env)
    def listen():
        while True:
            data = rec.stdout.read1(4096)
            now = time.monotonic()
            if not data:
                return
            # The arrival of the piece that holds the first sound: a server
            # renders ahead in bursts, so reckoning back from it per sample
            # could even place the sound before Play was sent.
            if any(data[: len(data) // 2 * 2]):
                heard.append(now)
                return
    threading.Thread(target=listen, daemon=True).start()
    return rec

# The server alone, then the program idling beside it with nobody listening;
# then a listener on the sink's monitor, given 3 s to settle, and Play.
def measure(kind):
    server = Server(kind)
    try:
        time.sleep(1)
        t0, s0 = time.monotonic(), server.cpu()
        time.sleep(IDLE_S / 2)
        alone = 100 * (server.cpu() - s0) / ((time.monotonic() - t0) * 1e9)
        # The script comes on standard input, its Play part only once the
        # listener has settled: "heard" counts from the moment Play is sent.
        pidfile = os.path.join(server.dir, "program.pid")
        prog = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 480x640x24 -nolisten tcp", "sh", "-c",
                                 f"echo $$ > {pidfile}; exec {exe} --scale 1 --script -"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=server.env, text=True)
        prog.stdin.write(f"wait 1500\nstate -\nwait {IDLE_S * 1000}\nstate -\n")
        prog.stdin.flush()
        marks, heard, rec, sent = [], [], None, None
        for n in range(4):
            line = prog.stdout.readline()
            if not line:
                break
            pid = int(open(pidfile).read())
            marks.append((time.monotonic(), cpu_ns(pid), server.cpu()))
            if n == 1:
                rec = listener(server, heard)
                time.sleep(3)
                sent = time.monotonic()
                prog.stdin.write(f"tap 218 36\nstate -\nwait {PLAY_S * 1000}\nstate -\ntap 218 36\nwait 300\n")
                prog.stdin.flush()  # the end of input (at communicate) ends the script
        prog.communicate(timeout=60)
        if rec:
            rec.terminate()
            rec.wait(10)
        if len(marks) < 4:
            raise SystemExit(f"measure_idle: the program run on {kind} failed")
        def share(a, b):
            wall = (marks[b][0] - marks[a][0]) * 1e9
            return 100 * (marks[b][1] - marks[a][1]) / wall, 100 * (marks[b][2] - marks[a][2]) / wall
        play_ms = (heard[0] - sent) * 1000 if heard and sent else float("nan")
        return share(0, 1), share(2, 3), play_ms, alone
    finally:
        server.stop()

print("## Idle cost on a real sound server\n")
print(f"The window front end idling {IDLE_S} s (not playing, not recording, nobody listening on the sink), then "
      f"playing {PLAY_S} s, on a private server with a null sink at 22050 Hz; CPU in % of one core (every thread, "
      f"schedstat), medians of {ROUNDS} runs. \"Play heard\" is from the first Play sent to the program (on its "
      "script's standard input, 16 s after start) to the arrival of its first sample from the sink's monitor, read by parec with 5 ms latency (started 3 s before "
      "Play; its own cost is in the playing column). Reference: the server alone, measured first in each run; "
      "before the device closed when idle, idling cost 1.8% client plus 5.4% server on PulseAudio. Goal: idle "
      "at most 0.2% client plus server, Play heard within 50 ms.\n")
print("| Server | server alone | idle client | idle server | idle total | playing, client + server + parec | Play heard | goal |")
print("|---|---|---|---|---|---|---|---|")
for kind in ("PulseAudio", "PipeWire"):
    runs = [measure(kind) for _ in range(ROUNDS)]
    alone = statistics.median(r[3] for r in runs)
    ic = statistics.median(r[0][0] for r in runs)
    isv = statistics.median(r[0][1] for r in runs)
    it = statistics.median(r[0][0] + r[0][1] for r in runs)
    pt = statistics.median(r[1][0] + r[1][1] for r in runs)
    pm = statistics.median(r[2] for r in runs)
    ok = "met" if it <= 0.2 and pm <= 50 else "missed"
    print(f"| {kind} (SDL's pulseaudio driver) | {alone:.3f}% | {ic:.3f}% | {isv:.3f}% | {it:.3f}% | {pt:.2f}% | "
          f"{pm:.1f} ms | {ok} |")
print()
print("Reproduce: `scripts/measure_idle.sh` (needs xvfb-run, pulseaudio, pipewire, wireplumber, pipewire-pulse, "
      "dbus-daemon, pactl and parec, all in scripts/setup.sh).")
PY
echo
scripts/measured_program.sh --provenance
