#!/usr/bin/env bash
# Checks the folder-level include graph of the program's sources: no folder
# reaches itself again through other folders' headers, and no portable folder
# includes a front end. A folder is a top-level folder, or one below
# platform/ and frontends/ (platform/core, frontends/sdl, ...).
#   check_graph.sh           check; prints each fault and exits 1
#   check_graph.sh --edges   print the graph as "FROM -> TO (N includes)"
set -euo pipefail
cd "$(dirname "$0")/.."

# Folders that may include a front end: the front ends themselves and the two
# halves of the platform that replace a library a front end may lack.
frontend_side="frontends/sdl frontends/web frontends/headless platform/native platform/portable"

# The folders from the lowest layer up: a folder includes only folders below
# it, so the graph has no cycle. Above the platform and the resources, state/
# holds what every room of the program reads (the module table, the UI state,
# the layout, the drawing resources, the diagram's interaction); dsp computes
# blocks from it, audio drives the devices, patch binds the kinds to both and
# edits and evaluates, diagram and panels draw and handle input, app starts
# and routes it all. A call that must go upwards (the Speaker's block to the
# audio engine) goes through a callback the lower folder owns and a higher one
# installs.
layers=(
  platform/core platform/wave platform/ui platform/native platform/portable
  resources state dsp audio patch diagram panels app
  frontends/common frontends/headless frontends/sdl frontends/web
)

mode="${1:-check}"

# FROM TO FILE, one line per include between two folders of the program.
# The program is every top-level folder with C++ sources but tests/ and
# bench/, so a new folder is checked (and must find a place in the layers).
edges() {
  local dirs
  mapfile -t dirs < <(git ls-files '*.cpp' '*.h' | grep / | sed 's@/.*@@' | sort -u | grep -vxE 'tests|bench')
  grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' \
      --include='*.cpp' --include='*.h' "${dirs[@]}" |
    awk -F: -v tops=" ${dirs[*]} " '
      function folder(p,   n, c) {
        n = split(p, c, "/")
        if ((c[1] == "platform" || c[1] == "frontends") && n > 2) return c[1] "/" c[2]
        return c[1]
      }
      {
        file = $1
        inc = $2
        sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
        # Same-folder includes name the file alone; the rest name it from the top.
        if (inc !~ /\//) next
        top = inc; sub(/\/.*$/, "", top)
        if (index(tops, " " top " ") == 0) next
        from = folder(file); to = folder(inc)
        if (from != to) print from, to, file
      }'
}

if [ "$mode" = "--edges" ]; then
  edges | awk '{ print $1, $2 }' | sort | uniq -c | awk '{ printf "%s -> %s (%d)\n", $2, $3, $1 }'
  exit 0
fi

faults=0
all="$(edges)"
graph="$(awk '{ print $1, $2 }' <<<"$all" | sort -u)"

# Portable folders that include a front end.
while read -r from to; do
  [ -n "$from" ] || continue
  case " $frontend_side " in *" $from "*) continue ;; esac
  case "$to" in
    frontends/sdl|frontends/web|frontends/headless)
      echo "check_graph: $from includes the front end $to" >&2
      faults=1 ;;
  esac
done <<<"$graph"

# Includes that run upwards in the layer order.
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
upward=""
while read -r from to; do
  [ -n "$from" ] || continue
  for f in "$from" "$to"; do
    if [ -z "${rank[$f]+set}" ]; then
      echo "check_graph: the folder $f has no place in the layers of check_graph.sh" >&2
      faults=1
      rank[$f]=-1
    fi
  done
  if [ "${rank[$from]}" -lt "${rank[$to]}" ]; then
    upward+="$from -> $to"$'\n'
  fi
done <<<"$graph"

while read -r edge; do
  [ -n "$edge" ] || continue
  echo "check_graph: $edge runs upwards (a cycle of folders): include downwards only," \
       "or pass a callback or interface owned by the lower folder" >&2
  echo "  in: $(grep "^${edge/ -> / } " <<<"$all" | awk '{ print $3 }' | sort -u | tr '\n' ' ')" >&2
  faults=1
done <<<"$upward"

if [ "$faults" = 0 ]; then
  echo "check_graph: includes run down the layers"
fi
exit "$faults"
