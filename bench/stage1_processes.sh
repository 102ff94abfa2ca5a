#!/usr/bin/env bash
# Stage 1 of a first build over 10k input files with the real ruvo process (named ccttrue, so
# that no TeX runs) and the stand-ins of cctspace and cctconv as processes, against a shell
# loop that starts the same two tools once per file, in the same run (best of three each).
# Target: ruvo at most 0.8 of the loop's time.
# usage: bench/stage1_processes.sh BUILD [FILES]
set -euo pipefail
build=$(cd "${1:?usage: stage1_processes.sh BUILD [FILES]}" && pwd)
n=${2:-10000}
target=0.8
here=$(cd "$(dirname "$0")" && pwd)
. "$here/timing.bash"
work=$(mktemp -d /tmp/ruvo-bench-stage1.XXXXXX)
trap 'rm -rf "$work"' EXIT
export PATH="$build/bin:$PATH"
ln -s "$build/bin/ruvo" "$work/ccttrue"

# main.tex inputs in/f0.tex ... in/fN-1.tex, each a few lines of text.
mkdir -p "$work/src/in"
{
  echo '\documentclass{article}'
  echo '\begin{document}'
  for ((i = 0; i < n; i++)); do echo "\\input{in/f$i}"; done
  echo '\end{document}'
} > "$work/src/main.tex"
for ((i = 0; i < n; i++)); do printf 'Text of file %d.\n%% a comment\n' "$i" > "$work/src/in/f$i.tex"; done

ruvo_first() { (cd "$work/r" && "$work/ccttrue" -quiet -max-depth=2 main.tex); }
shell_loop() {
  (cd "$work/s" && for f in main.tex in/*.tex; do
    cctspace "$f" scratch.tmp && cctconv scratch.tmp "out/${f##*/}"
  done)
}
copies() { ls "$1" | grep -c '^ruvotemp_f.*\.tex$' || true; }
# Each run starts from fresh copies of the sources, made outside the time taken.
timed() {  # timed FOLDER FUNCTION: seconds, best of three
  local best="" t0 t
  for _ in 1 2 3; do
    rm -rf "$work/$1" && cp -r "$work/src" "$work/$1" && mkdir -p "$work/$1/out"
    t0=$(now); "$2"; t=$(echo "$(now) - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

t_ruvo=$(timed r ruvo_first)
t_loop=$(timed s shell_loop)
made=$(copies "$work/r")
if [ "$made" -ne "$n" ]; then echo "stage1_processes: ruvo made $made copies of $n" >&2; exit 1; fi
ratio=$(echo "$t_ruvo / $t_loop" | bc -l)
verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t) ? "met" : "NOT met" }')
printf '%8s %12s %12s %10s %8s\n' "inputs" "ruvo s" "loop s" "us/input" "ratio"
printf '%8d %12.3f %12.3f %10.1f %8.3f  (target <= %s): %s\n' "$n" "$t_ruvo" "$t_loop" \
  "$(echo "$t_ruvo * 1000000 / $n" | bc -l)" "$ratio" "$target" "$verdict"
