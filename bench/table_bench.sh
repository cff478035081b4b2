#!/usr/bin/env bash
# Times vql printing a 10,000 x 1,000 table of values 0 to 100 into /dev/null against
# `shuf -r -i 0-100 -n 10000000` (the same count of random numbers), and checks that vql's
# peak memory does not grow with the size of the table. vql runs with the song there to play
# and with --no-music; each peak says whether that run loaded the audio library (it starts
# 50 ms after the first menu, so a short run never does), whose size is not the table's.
# Usage: bench/table_bench.sh [path/to/vql] [runs]
set -euo pipefail
# shellcheck source=bench/measure.sh
. "$(dirname "$0")/measure.sh"
# With the song there to play (on SDL's dummy driver), and with --no-music.
cp "$here/../assets/Song.mp3" "$work/Song.mp3"
export SDL_AUDIODRIVER=dummy

# table ROWS: the dialogue that prints a table of ROWS rows of 1,000 columns, then exits.
table() { printf '1\n0\n100\n1000\n%s\n9\n' "$1"; }

# peak COMMAND...: the peak resident memory of one run in KiB, stdin from $work/in, and
# whether it loaded the audio library, as the dynamic loader's log tells.
peak() {
    rm -f "$work"/loader.*
    local kb loaded="audio library not loaded"
    kb=$(LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loader" /usr/bin/time -f %M "$@" <"$work/in" \
        2>&1 >/dev/null | tail -n 1)
    if cat "$work"/loader.* 2>/dev/null | grep -q 'file=.*vql-sdl-audio'; then
        loaded="audio library loaded"
    fi
    printf '%6d KiB (%s)' "$kb" "$loaded"
}

table 10000 >"$work/in"
read -r vql_ms _ < <(best "$work/in" "$vql")
read -r silent_ms _ < <(best "$work/in" "$vql" --no-music)
: >"$work/in"
read -r shuf_ms _ < <(best "$work/in" shuf -r -i 0-100 -n 10000000)
peaks=()
for rows in 10 10000 100000; do
    table "$rows" >"$work/in"
    peaks+=("$(peak "$vql")" "$(peak "$vql" --no-music)")
done

printf 'table of 10,000 x 1,000 values (best of %d runs)\n' "$runs"
printf '  vql with the song:  %6d ms\n' "$vql_ms"
printf '  vql --no-music:     %6d ms\n' "$silent_ms"
printf '  shuf:               %6d ms  (shuf -r -i 0-100 -n 10000000)\n' "$shuf_ms"
awk -v v="$vql_ms" -v n="$silent_ms" -v s="$shuf_ms" 'BEGIN {
    printf "  vql with the song is %.1f times as fast as shuf (goal: at least 12)\n", s / (v > 0 ? v : 1)
    printf "  vql --no-music is %.1f times as fast as shuf\n", s / (n > 0 ? n : 1)
}'
printf 'peak memory of vql\n'
labels=("10 x 1,000 table" "10,000 x 1,000 table" "100,000 x 1,000 table")
for i in 0 1 2; do
    printf '  %-22s with the song: %s\n' "${labels[i]}," "${peaks[2 * i]}"
    printf '  %-22s --no-music:    %s\n' "${labels[i]}," "${peaks[2 * i + 1]}"
done
