#!/usr/bin/env bash
# Memory, start-up and exit of the window front end, and its renderer, on a
# private X server with SDL's dummy sound: peak memory and threads over a run
# that plays, exec to the first frame against a minimal SDL2 program that
# presents one frame with SDL's default renderer (built here), the exit from
# the end of a script idle and playing, and the time to draw one changed
# frame at scale 3 by the software and the OpenGL renderer. Prints a
# markdown section.
#   scripts/measure_window.sh [build/NAME]     (default build/release, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(scripts/measured_program.sh "${1:-build/release}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The minimal program: one frame with the renderer SDL picks, then a line.
cat >"$work/first_frame.c" <<'C'
#include <SDL.h>
#include <stdio.h>
int main(void) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("first", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 240, 320, SDL_WINDOW_HIDDEN);
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 240, 320);
  static Uint32 pixels[240 * 320];
  SDL_UpdateTexture(t, NULL, pixels, 240 * 4);
  SDL_RenderClear(r);
  SDL_RenderCopy(r, t, NULL, NULL);
  SDL_RenderPresent(r);
  SDL_ShowWindow(w);
  puts("frame");
  fflush(stdout);
  SDL_Quit();
  return 0;
}
C
# The draw of one changed frame, as the program draws it, at scale 3.
cat >"$work/draw.c" <<'C'
#include <SDL.h>
#include <stdio.h>
int main(void) {
  enum { kFrames = 300, kScale = 3 };
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("draw", 0, 0, 240 * kScale, 320 * kScale, 0);
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 240, 320);
  static Uint32 pixels[240 * 320];
  SDL_RendererInfo info;
  SDL_GetRendererInfo(r, &info);
  Uint64 start = SDL_GetPerformanceCounter();
  for (int f = 0; f < kFrames; ++f) {
    for (int i = 0; i < 240 * 320; ++i) pixels[i] = (Uint32)(i * 2654435761u + f);
    SDL_UpdateTexture(t, NULL, pixels, 240 * 4);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, t, NULL, NULL);
    SDL_RenderPresent(r);
  }
  double ms = (double)(SDL_GetPerformanceCounter() - start) * 1000 / SDL_GetPerformanceFrequency() / kFrames;
  printf("%s %.3f\n", info.name, ms);
  SDL_Quit();
  return 0;
}
C
read -ra sdl_flags <<<"$(sdl2-config --cflags --libs | tr "\n" " ")"
cc -O2 -o "$work/first_frame" "$work/first_frame.c" "${sdl_flags[@]}"
cc -O2 -o "$work/draw" "$work/draw.c" "${sdl_flags[@]}"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER
xvfb-run -a -s "-screen 0 1024x1280x24 -nolisten tcp" python3 - "$program" "$work" <<'PY'
import os, statistics, subprocess, sys, time

exe, work = os.path.abspath(sys.argv[1]), sys.argv[2]
STARTS, EXITS = 15, 7

def script(name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path

def first_line(cmd, env=None):
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    p.stdout.readline()
    ms = (time.monotonic() - start) * 1000
    p.communicate(timeout=30)
    return ms

def env_with(**extra):
    env = dict(os.environ)
    env.update(extra)
    return env

# The first `state -` goes out right after the first frame is presented.
at_start = script("start.zvs", "state -\n")
def first_frame(env):
    return statistics.median(first_line([exe, "--scale", "1", "--script", at_start], env) for _ in range(STARTS))
ours = first_frame(None)
ours_gl = first_frame(env_with(SDL_RENDER_DRIVER="opengl"))
minimal = statistics.median(first_line([os.path.join(work, "first_frame")]) for _ in range(STARTS))

def peak(env):
    play = script("play.zvs", "wait 300\ntap 218 36\nwait 1500\ntap 218 36\nwait 300\n")
    p = subprocess.Popen([exe, "--scale", "1", "--script", play], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=env)
    hwm = threads = 0
    while p.poll() is None:
        try:
            for line in open(f"/proc/{p.pid}/status"):
                key, value = line.split(":", 1)
                if key == "VmHWM":
                    hwm = max(hwm, int(value.split()[0]))
                elif key == "Threads":
                    threads = max(threads, int(value))
        except (OSError, ValueError):
            pass
        time.sleep(0.02)
    return hwm / 1024, threads
mem, threads = peak(None)
mem_gl, threads_gl = peak(env_with(SDL_RENDER_DRIVER="opengl"))

# Exit: from the script's last line (the script's end closes the main window) to the process's end.
def exit_ms(text):
    path = script("exit.zvs", text)
    times = []
    for _ in range(EXITS):
        p = subprocess.Popen([exe, "--scale", "1", "--script", path], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        p.stdout.readline()
        start = time.monotonic()
        p.communicate(timeout=30)
        times.append((time.monotonic() - start) * 1000)
    return statistics.median(times)
exit_idle = exit_ms("wait 500\nstate -\n")
exit_playing = exit_ms("wait 300\ntap 218 36\nwait 500\nstate -\n")

def draw(env):
    out = subprocess.run([os.path.join(work, "draw")], capture_output=True, text=True, env=env).stdout.split()
    return out[0], float(out[1])
sw_name, sw_ms = draw(env_with(SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0"))
gl_name, gl_ms = draw(env_with(SDL_RENDER_DRIVER="opengl"))

def goal(ok):
    return "met" if ok else "missed"
print("## Memory, start-up and exit of the window front end\n")
print(f"On Xvfb with SDL's dummy sound; medians of {STARTS} starts and {EXITS} exits. The program draws with "
      "SDL's software renderer unless `SDL_RENDER_DRIVER` names another; the OpenGL column is the same "
      "program with `SDL_RENDER_DRIVER=opengl` (SDL's default here, Mesa's software rasteriser).\n")
print("| Figure | software renderer (chosen) | OpenGL renderer | reference | goal |")
print("|---|---|---|---|---|")
print(f"| peak memory (VmHWM) over a run that plays | {mem:.1f} MB, {threads} threads | {mem_gl:.1f} MB, "
      f"{threads_gl} threads | - | at most 25 MB: {goal(mem <= 25)} |")
print(f"| exec to first frame | {ours:.1f} ms ({ours / minimal:.2f}x) | {ours_gl:.1f} ms ({ours_gl / minimal:.2f}x) "
      f"| minimal SDL2 program, one frame, default renderer: {minimal:.1f} ms | at most 0.6x: {goal(ours <= 0.6 * minimal)} |")
print(f"| exit after the script's end, idle | {exit_idle:.1f} ms | - | - | - |")
print(f"| exit after the script's end, playing | {exit_playing:.1f} ms | - | - | - |")
print(f"| one changed frame at scale 3 (720 by 960) | {sw_ms:.2f} ms ({sw_name}) | {gl_ms:.2f} ms ({gl_name}) | "
      "a frame at 60 Hz: 16.7 ms | - |")
print()
print("A frame is drawn only when a pixel changed (no vsync, nothing drawn while idle), and the enlargement is "
      "by whole pixels in both renderers. The idle exit is the program's own (its windows, SDL's video, the "
      "files); the device is closed whenever the sound stops, so it has no device to close. What the exit when "
      "playing adds is SDL's closing of the output device: its device thread ends the period it is in (up to "
      "23 ms) and then waits two periods (46 ms) for the sound to drain.")
print()
print("Reproduce: `scripts/measure_window.sh` (needs xvfb-run, a C compiler and libsdl2-dev).")
PY
echo
scripts/measured_program.sh --provenance
