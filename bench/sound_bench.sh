#!/usr/bin/env bash
# What the background song costs: the time from start to the first menu and out again
# without a sound device and with one, against the same run with --no-music (goal: at most
# 1.5 times; such a quick run is over before the audio library would be loaded), and the CPU
# vql uses while the bundled song plays at the menu for 10 s on SDL's dummy driver, next to
# mpg123 decoding the same file on its own.
# Usage: bench/sound_bench.sh [path/to/vql] [seconds]
set -euo pipefail
# shellcheck source=bench/measure.sh
. "$(dirname "$0")/measure.sh"
seconds=${2:-10}
song=$(realpath "$here/../assets/Song.mp3")
cp "$song" "$work/Song.mp3"
printf '9\n' >"$work/exit"

# mean_ms [ENV...] [-- ARG...]: mean time of a run that shows the menu and exits, over 30
# runs.
mean_ms() {
    local environment=() arguments=()
    while (($# > 0)) && [[ $1 != -- ]]; do
        environment+=("$1")
        shift
    done
    (($# > 0)) && shift
    arguments=("$@")
    hyperfine --style none --warmup 3 --runs 30 --export-csv "$work/times.csv" \
        "env ${environment[*]} $vql ${arguments[*]} <$work/exit >/dev/null" >/dev/null
    awk -F, 'NR == 2 { printf "%.1f", $2 * 1000 }' "$work/times.csv"
}

# cpu_seconds COMMAND...: user + system CPU seconds of one run.
cpu_seconds() { /usr/bin/time -f '%U %S' "$@" 2>&1 >/dev/null | awk 'END { print $1 + $2 }'; }

echo "time to the first menu and out again, with the bundled song (mean of 30 runs)"
printf '  no sound device (disk driver, unwritable): %7s ms\n' \
    "$(mean_ms SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/missing/vql.raw")"
printf '  no song, no sound device:                  %7s ms\n' \
    "$(rm Song.mp3 && mean_ms SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/missing/vql.raw")"
cp "$song" "$work/Song.mp3"
playing=$(mean_ms SDL_AUDIODRIVER=dummy)
silent=$(mean_ms SDL_AUDIODRIVER=dummy -- --no-music)
printf '  dummy driver, a playable song:             %7s ms\n' "$playing"
printf '  --no-music:                                %7s ms\n' "$silent"
awk -v p="$playing" -v s="$silent" \
    'BEGIN { printf "  playable song / --no-music:                %7.2f (goal: at most 1.5)\n", p / s }'
if [[ ! -e /dev/snd ]]; then
    # This machine has no sound card, so SDL's own choice of driver finds nothing.
    printf '  SDL choosing a driver on this machine:     %7s ms\n' "$(mean_ms)"
fi

# ticks PID: user + system CPU time of a running process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# vql at the menu with the song playing: CPU between 1 s after the start (start-up done)
# and $seconds later.
{
    sleep $((seconds + 2))
    echo 9
} | SDL_AUDIODRIVER=dummy "$vql" >/dev/null &
pid=$!
sleep 1
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
wait "$pid"
hz=$(getconf CLK_TCK)
vql_cpu=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { print t / hz }')
startup_cpu=$(cpu_seconds env SDL_AUDIODRIVER=dummy "$vql" <"$work/exit")

# mpg123 decoding the song ten times over, as fast as it can, into nothing.
song_seconds=$(soxi -D "$song")
mpg123_cpu=$(cpu_seconds mpg123 -q -o dummy "$song" "$song" "$song" "$song" "$song" \
    "$song" "$song" "$song" "$song" "$song")
echo "CPU while the song plays at the menu for $seconds s (dummy driver)"
awk -v cpu="$vql_cpu" -v s="$seconds" -v m="$mpg123_cpu" -v len="$song_seconds" \
    -v start="$startup_cpu" 'BEGIN {
    vql = 100 * cpu / s
    dec = 100 * m / (10 * len)
    printf "  vql:             %6.2f %% of one core (%.2f s CPU in %d s; goal: under 1 %%)\n", vql, cpu, s
    printf "  mpg123 -o dummy: %6.2f %% of one core per second of song (%.2f s CPU for %.0f s)\n", dec, m, 10 * len
    if (dec > 0) printf "  vql / mpg123:    %6.1f\n", vql / dec
    printf "  (vql start-up and exit alone: %.2f s CPU)\n", start
}'
