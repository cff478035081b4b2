#!/usr/bin/env bash
# Times vql printing a 10,000 x 1,000 table of values 0 to 100 into /dev/null against
# `shuf -r -i 0-100 -n 10000000` (the same count of random numbers), and checks that vql's
# peak memory does not grow with the size of the table. vql runs with the song there to play
# and with --no-music.
# Usage: bench/table_bench.sh [path/to/vql] [runs]
set -euo pipefail
vql=$(realpath "${1:-build/vql}")
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# With the song there to play (on SDL's dummy driver), and with --no-music.
cp "$(dirname "$0")/../assets/Song.mp3" "$work/Song.mp3"
cd "$work"
export SDL_AUDIODRIVER=dummy

# table ROWS: the dialogue that prints a table of ROWS rows of 1,000 columns, then exits.
table() { printf '1\n0\n100\n1000\n%s\n9\n' "$1"; }

# best_ms COMMAND...: the fastest of $runs runs, in milliseconds, stdin from $work/in.
best_ms() {
    local best=
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(date +%s%N)
        "$@" <"$work/in" >/dev/null
        end=$(date +%s%N)
        local ms=$(((end - start) / 1000000))
        if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
    done
    echo "$best"
}

# peak_kb COMMAND...: the peak resident memory of one run, in KiB, stdin from $work/in.
peak_kb() { /usr/bin/time -f %M "$@" <"$work/in" 2>&1 >/dev/null | tail -n 1; }

table 10000 >"$work/in"
vql_ms=$(best_ms "$vql")
silent_ms=$(best_ms "$vql" --no-music)
vql_kb=$(peak_kb "$vql")
: >"$work/in"
shuf_ms=$(best_ms shuf -r -i 0-100 -n 10000000)
table 10 >"$work/in"
small_kb=$(peak_kb "$vql")
table 100000 >"$work/in"
huge_kb=$(peak_kb "$vql")

printf 'table of 10,000 x 1,000 values (best of %d runs)\n' "$runs"
printf '  vql with the song:  %6d ms\n' "$vql_ms"
printf '  vql --no-music:     %6d ms\n' "$silent_ms"
printf '  shuf:               %6d ms  (shuf -r -i 0-100 -n 10000000)\n' "$shuf_ms"
awk -v v="$vql_ms" -v n="$silent_ms" -v s="$shuf_ms" 'BEGIN {
    printf "  vql with the song is %.1f times as fast as shuf (goal: at least 15)\n", s / (v > 0 ? v : 1)
    printf "  vql --no-music is %.1f times as fast as shuf\n", s / (n > 0 ? n : 1)
}'
printf 'peak memory of vql\n'
printf '  10 x 1,000 table:      %6d KiB\n' "$small_kb"
printf '  10,000 x 1,000 table:  %6d KiB\n' "$vql_kb"
printf '  100,000 x 1,000 table: %6d KiB\n' "$huge_kb"
