#!/usr/bin/env bash
# Stage 1 on documents of 10k, 40k and 160k input files, first build and unchanged rebuild:
# the time per input may grow by at most 1.5x from the smallest to the largest. cp of the
# same sources, in the same run, is the standard tool's time per file beside it. Then a file
# that inputs itself 10k, 40k and 160k times: each file is followed once, so the time per
# inclusion stays flat too (cat of the file beside it).
set -euo pipefail
build=$(cd "${1:?usage: preprocess_inputs.sh BUILD}" && pwd)
stage1=$build/bin/bench_ruvo_stage1_inputs
target=1.5
here=$(cd "$(dirname "$0")" && pwd)
. "$here/timing.bash"

# A row per size: stage 1 (with MODE) against STANDARD on the same files, figures to PLACES
# decimals; leaves rf and ra, the 160k/10k ratios of the first build and of the rebuild.
series() {  # PLACES STANDARD [MODE]
    local places=$1 standard=$2 mode=${3:-} first0="" again0="" last_first last_again
    local n work first again entries start secs f a c
    for n in 10000 40000 160000; do
        work=$(mktemp -d /tmp/ruvo-bench-inputs.XXXXXX)
        (cd "$work" && "$stage1" "$n" ${mode:+"$mode"}) > "$work.out"
        read -r _ first again entries < "$work.out"
        start=$(now)
        "$standard" "$work"
        secs=$(echo "$(now) - $start" | bc -l)
        rm -rf "$work" "$work.out"
        f=$(echo "$first * 1000000 / $n" | bc -l)
        a=$(echo "$again * 1000000 / $n" | bc -l)
        c=$(echo "$secs * 1000000 / $n" | bc -l)
        printf "%8d %12.${places}f %12.${places}f %12.${places}f %12d\n" "$n" "$f" "$a" "$c" "$entries"
        [ -n "$first0" ] || { first0=$f; again0=$a; }
        last_first=$f last_again=$a
    done
    rf=$(echo "$last_first / $first0" | bc -l)
    ra=$(echo "$last_again / $again0" | bc -l)
}
copy_inputs() { cp -r "$1/in" "$1/in-copy"; }
read_self() { cat "$1/a.tex" > /dev/null; }
verdict() { awk -v r="$1" -v t="$target" 'BEGIN { print (r <= t) ? "met" : "NOT met" }'; }

printf '%8s %12s %12s %12s %12s\n' "inputs" "first us/in" "rebuild us/in" "cp us/file" "entries"
series 2 copy_inputs
printf 'time per input, 160k/10k, first build: %.2f (target <= %s): %s\n' "$rf" "$target" "$(verdict "$rf")"
printf 'time per input, 160k/10k, rebuild:     %.2f (target <= %s): %s\n' "$ra" "$target" "$(verdict "$ra")"

printf '\n%8s %12s %12s %12s %12s\n' "self-in" "first us/in" "rebuild us/in" "cat us/line" "entries"
series 3 read_self repeated
printf 'time per inclusion, 160k/10k, first build: %.2f (target <= %s): %s\n' "$rf" "$target" "$(verdict "$rf")"
printf 'time per inclusion, 160k/10k, rebuild:     %.2f (target <= %s): %s\n' "$ra" "$target" "$(verdict "$ra")"
