# Timing helpers of the bench scripts (sourced).

now() { date +%s.%N; }

# best of three runs of a command, in seconds
best3() {
    local best=""
    for _ in 1 2 3; do
        local t0 t1 t
        t0=$(now); "$@"; t1=$(now)
        t=$(echo "$t1 - $t0" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}
