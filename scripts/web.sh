#!/usr/bin/env bash
# Builds the web version into build/web/: index.html, the page's script
# (zelvatro.js, with the program's loader), the program's .wasm, the sound
# device's worklet, the web app manifest, the service worker and the icons,
# with Debian's emscripten, and a gzipped FILE.gz beside each file that
# compresses.
# Usage: web.sh [--serve [PORT]]; --serve then serves build/web/ on
# 127.0.0.1 (port 8000 by default) until interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
serve=false
port=8000
if [ $# -gt 0 ]; then
  if [ "$1" != --serve ] || [ $# -gt 2 ]; then
    echo "usage: scripts/web.sh [--serve [PORT]]" >&2
    exit 2
  fi
  serve=true
  port="${2:-8000}"
  if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -gt 65535 ]; then
    echo "scripts/web.sh: bad port '$port'" >&2
    exit 2
  fi
fi
scripts/setup.sh

TARGET=zelvatro_web scripts/build_wasm.sh

out=build/web
rm -rf "$out.new"
mkdir -p "$out.new"
# The page's script is one file, so a start waits for one download and one
# evaluation: its parts (sound, screen and input, the page, the patch's
# controls) and then emscripten's loader, which starts the program.
parts=(zelvatro-sound.js zelvatro-screen.js zelvatro-page.js patch-controls.js)
for f in frontends/web/page/*; do
  name=$(basename "$f")
  [ "$name" = sw.js ] || [[ " ${parts[*]} " == *" $name "* ]] || cp "$f" "$out.new/"
done
(cd frontends/web/page && cat "${parts[@]}") > "$out.new/zelvatro.js"
cat build/wasm/web/zelvatro.js >> "$out.new/zelvatro.js"
cp build/wasm/web/zelvatro.wasm packaging/font-notices.txt "$out.new/"
# A new build is a new offline cache.
version=$(cat "$out.new"/* | sha256sum | cut -c1-16)
sed "s/@VERSION@/$version/" frontends/web/page/sw.js > "$out.new/sw.js"
# Precompressed beside each text and wasm file, so a server can send them
# as they are (serve.mjs does for browsers that take gzip).
for f in "$out.new"/*.html "$out.new"/*.js "$out.new"/*.wasm "$out.new"/*.webmanifest "$out.new"/*.txt; do
  gzip -9 -n -c "$f" > "$f.gz"
done
rm -rf "$out"
mv "$out.new" "$out"
echo "Built $out/: zelvatro.wasm $(stat -c %s "$out/zelvatro.wasm") bytes, $(stat -c %s "$out/zelvatro.wasm.gz") gzipped"

if $serve; then
  exec node frontends/web/serve.mjs "$out" "$port"
fi
