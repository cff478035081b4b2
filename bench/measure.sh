# Shared by the benchmark scripts, which source it first with their own arguments in $1 and
# $2 ([path/to/vql] [runs]): it sets vql (a full path), runs (5 unless given), here (the
# bench/ folder) and work (a scratch folder, removed at exit), and moves into work, where
# there is no song to play.
vql=$(realpath "${1:-build/vql}")
runs=${2:-5}
here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# best INPUT COMMAND...: the fastest of $runs runs as "wall-ms cpu-ms", standard input from
# INPUT and output to /dev/null.
best() {
    local input=$1 best_wall= best_cpu=
    shift
    for ((i = 0; i < runs; i++)); do
        local start end cpu
        start=$(date +%s%N)
        cpu=$(/usr/bin/time -f '%U %S' "$@" <"$input" 2>&1 >/dev/null | awk 'END { print ($1 + $2) * 1000 }')
        end=$(date +%s%N)
        local wall=$(((end - start) / 1000000))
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
