# Shared by the benchmark scripts, which source it first with their own arguments in $1 and
# $2 ([path/to/vql] [runs]): it sets vql (a full path), runs (5 unless given; a script whose
# second argument means something else reads $2 itself), here (the bench/ folder) and work (a
# scratch folder, removed at exit, with startup_timer built in it), and moves into work, where
# there is no song to play.
vql=$(realpath "${1:-build/vql}")
runs=${2:-5}
here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The wall time of one run from spawn to exit, without the cost of the shell around it.
cc -O2 -o "$work/startup_timer" "$here/startup_timer.c"

# best INPUT COMMAND...: the fastest of $runs runs as "wall-ms cpu-ms", standard input from
# INPUT and output to /dev/null. The wall time is taken from spawn to exit by startup_timer,
# the CPU time by /usr/bin/time in runs of its own.
best() {
    local input=$1 best_wall= best_cpu=
    shift
    for ((i = 0; i < runs; i++)); do
        local wall cpu
        wall=$("$work/startup_timer" --stdin "$input" "$@" | awk '{ printf "%d", $1 / 1000 }')
        cpu=$(/usr/bin/time -f '%U %S' "$@" <"$input" 2>&1 >/dev/null | awk 'END { print ($1 + $2) * 1000 }')
        if [[ -z $best_wall || $wall -lt $best_wall ]]; then best_wall=$wall; fi
        if [[ -z $best_cpu || $cpu -lt $best_cpu ]]; then best_cpu=$cpu; fi
    done
    echo "$best_wall $best_cpu"
}

# peak_kb INPUT COMMAND...: the peak resident memory of one run, in KiB, standard input from
# INPUT.
peak_kb() {
    local input=$1
    shift
    /usr/bin/time -f %M "$@" <"$input" 2>&1 >/dev/null | tail -n 1
}
