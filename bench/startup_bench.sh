#!/usr/bin/env bash
# Start-up time of vql against a trivial C program that prints one line, run pair by pair
# (the trivial program, then vql) so that both see the same machine; median of the pairs.
#   1. from exec until the first menu is on the output, with a playable Song.mp3 (the audio
#      library then starts on a thread of its own while the menu waits for input);
#   2. a whole `printf '9\n' | vql --no-music`, from exec to exit.
# Goal for both ratios: at most 2.5. Also lists the shared libraries vql loads at start.
# Usage: bench/startup_bench.sh [path/to/vql] [pairs]
set -euo pipefail
# shellcheck source=bench/measure.sh
. "$(dirname "$0")/measure.sh"
pairs=${2:-15}

printf '#include <stdio.h>\nint main(void) { puts("one line"); return 0; }\n' >"$work/trivial.c"
cc -O2 -o "$work/trivial" "$work/trivial.c"
mkdir "$work/song" "$work/empty"
cp "$here/../assets/Song.mp3" "$work/song/Song.mp3"
printf '9\n' >"$work/exit"

# Without --no-music (an older vql), a folder without a song is the same case.
no_music=()
if "$vql" --help </dev/null 2>/dev/null | grep -q -- --no-music; then
    no_music=(--no-music)
fi

# pair_times KIND FOLDER VQL_ARGS...: prints "trivial_us vql_us" per pair.
pair_times() {
    local kind=$1 folder=$2
    shift 2
    local timer=("$work/startup_timer")
    cd "$folder"
    for ((i = 0; i < pairs + 2; i++)); do
        local t v
        if [[ $kind == menu ]]; then
            t=$("${timer[@]}" --until 'one line' "$work/trivial")
            v=$(SDL_AUDIODRIVER=dummy "${timer[@]}" --until '9) Exit' "$vql" "$@")
        else
            t=$("${timer[@]}" --stdin "$work/exit" "$work/trivial")
            v=$(SDL_AUDIODRIVER=dummy "${timer[@]}" --stdin "$work/exit" "$vql" "$@")
        fi
        # The first two pairs only warm the caches.
        ((i < 2)) || echo "$t $v"
    done
}

# median COLUMN FILE: the median of a column of numbers.
median() {
    awk -v c="$1" '{ print $c }' "$2" | sort -g | awk '{ x[NR] = $1 } END { print x[int((NR + 1) / 2)] }'
}

# report TITLE: reads the pairs and prints the medians and the median ratio.
report() {
    awk '{ print $1, $2, $2 / $1 }' >"$work/pairs"
    printf '  %s\n' "$1"
    printf '    trivial %5.2f ms, vql %5.2f ms (medians); ratio %4.2f (median of %d pairs; goal: at most 2.5)\n' \
        "$(awk -v t="$(median 1 "$work/pairs")" 'BEGIN { print t / 1000 }')" \
        "$(awk -v t="$(median 2 "$work/pairs")" 'BEGIN { print t / 1000 }')" \
        "$(median 3 "$work/pairs")" "$(wc -l <"$work/pairs")"
}

echo "start-up against a trivial C program that prints one line"
pair_times menu "$work/song" |
    report "exec to the first menu, with a playable Song.mp3 (dummy sound driver):"
if ((${#no_music[@]} > 0)); then
    pair_times exit "$work/song" "${no_music[@]}" |
        report "whole printf '9\\n' | vql --no-music:"
else
    pair_times exit "$work/empty" |
        report "whole printf '9\\n' | vql, no song anywhere:"
fi
printf 'shared libraries vql loads at start: %s\n' "$(ldd "$vql" | awk '{ printf "%s ", $1 }')"
