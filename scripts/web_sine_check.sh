#!/usr/bin/env bash
# Shows that the web build's oscillator gives the native build's sine and
# square samples for every float angle of the domain: the digest tool
# (tests/dsp/sine_digest.cpp) runs natively and as wasm under node, in parts
# spread over JOBS processes, and every part's digest must agree.
#   scripts/web_sine_check.sh [--reference] [--web FILE.js] [NATIVE_BUILD_DIR]
# --reference compares the scalar formula's samples instead, i.e. whether the
# web build's sin and the C library's give the same samples. --web takes the
# web build's own sine_digest.js (the wasm ctest passes it); without it the
# tool is compiled here with em++. NATIVE_BUILD_DIR defaults to build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=()
web=""
while [ $# -gt 0 ]; do
  case "$1" in
    --reference) mode=(--reference); shift ;;
    --web) web="$2"; shift 2 ;;
    *) break ;;
  esac
done
native_build="${1:-build/release}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
out=build/web-sine
mkdir -p "$out"

native="$native_build/tests/dsp/sine_digest"
if [ ! -x "$native" ] && ! cmake --build "$native_build" -j "$jobs" --target sine_digest >/dev/null; then
  echo "web_sine_check: no native sine_digest in $native_build (configure it with -DZELVATRO_TESTS=ON)" >&2
  exit 1
fi
# Without a web build: its compiler, with the flags of the dsp library (-O3,
# nothing contracted) and of the rest (-O2).
if [ -z "$web" ]; then
  export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
  flags=(-std=c++20 -ffp-contract=off -fno-fast-math -msimd128 -Wall -Wextra -I.)
  em++ "${flags[@]}" -O3 -c dsp/oscillator_sine.cpp -o "$out/oscillator_sine.o"
  em++ "${flags[@]}" -O3 -c dsp/simd.cpp -o "$out/simd.o"
  em++ "${flags[@]}" -O2 -c tests/dsp/sine_digest.cpp -o "$out/sine_digest.o"
  em++ -O2 "$out/oscillator_sine.o" "$out/simd.o" "$out/sine_digest.o" -o "$out/sine_digest.js"
  web="$out/sine_digest.js"
fi

last=$(( 0x47492c00 ))  # the bits of 51500.0f, the domain's end
parts=$(( jobs * 2 ))
ranges() {
  local step=$(( (last + parts) / parts ))
  for ((p = 0; p < parts; p++)); do
    local f=$(( p * step )) l=$(( p * step + step - 1 ))
    (( l > last )) && l=$last
    echo "$f $l"
  done
}
start=$(date +%s%N)
ranges | xargs -P "$jobs" -n 2 "$native" "${mode[@]}" | sort -n >"$out/native.txt"
middle=$(date +%s%N)
ranges | xargs -P "$jobs" -n 2 node --no-experimental-fetch "$web" "${mode[@]}" | sort -n >"$out/web.txt"
end=$(date +%s%N)

recomputed=$(awk '{ s += $4 } END { print s }' "$out/web.txt")
[ ${#mode[@]} -eq 0 ] && recomputed=", $recomputed samples made by the scalar sin" || recomputed=" (scalar formula)"
printf 'web_sine_check: %d angles in %d parts, native %d ms, web %d ms%s\n' \
  $(( last + 1 )) "$parts" $(( (middle - start) / 1000000 )) $(( (end - middle) / 1000000 )) "$recomputed"
if ! diff "$out/native.txt" "$out/web.txt" >"$out/diff.txt"; then
  echo "web_sine_check: the web build's samples differ in these parts (first last digest recomputed):" >&2
  cat "$out/diff.txt" >&2
  exit 1
fi
echo "web_sine_check: every part's digest agrees"
