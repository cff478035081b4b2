#!/usr/bin/env bash
# Synthesises the bundled background song, Song.mp3, from the melody below.
# Needs sox and lame (Debian packages sox and lame). Run from anywhere:
#   assets/make_song.sh
set -euo pipefail
cd "$(dirname "$0")"

beat=0.32  # seconds per beat, about 188 beats a minute

# note:beats, "r" for a rest. A plucked tune in C major, four phrases, twice round.
melody=(
    E4:1 G4:1 C5:2 B4:1 G4:1 A4:2 G4:1 E4:1 F4:1 D4:1 E4:2 C4:2
    E4:1 G4:1 C5:2 D5:1 C5:1 B4:2 A4:1 B4:1 C5:1 G4:1 E4:4
    F4:1 A4:1 C5:2 A4:1 F4:1 G4:2 E4:1 G4:1 C5:1 E5:1 D5:4
    C5:1 B4:1 A4:1 G4:1 F4:1 E4:1 D4:2 E4:1 F4:1 D4:1 B3:1 C4:4
)
bass=(
    C3:4 F3:4 C3:4 G2:4
    C3:4 G2:4 A2:4 C3:4
    F2:4 C3:4 C3:4 G2:4
    F2:4 C3:4 G2:4 C3:4
)

# voice OUT VOLUME NOTE:BEATS...: one synth chain per note, played one after another.
voice() {
    local out=$1 volume=$2
    shift 2
    local chain=() first=1
    for entry in "$@"; do
        local note=${entry%%:*} length
        length=$(awk "BEGIN { print ${entry##*:} * $beat }")
        ((first)) || chain+=(:)
        first=0
        if [[ $note == r ]]; then
            chain+=(synth "$length" sine 0 vol 0)
        else
            chain+=(synth "$length" pluck "$note" vol "$volume" fade 0 "$length" 0.05)
        fi
    done
    sox -R -q -n -r 44100 -c 1 -b 16 "$out" "${chain[@]}"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

voice "$work/melody.wav" 0.6 "${melody[@]}"
voice "$work/bass.wav" 0.5 "${bass[@]}"
sox -R -q "$work/melody.wav" "$work/melody2.wav" repeat 1
sox -R -q "$work/bass.wav" "$work/bass2.wav" repeat 1
sox -R -q -m "$work/melody2.wav" "$work/bass2.wav" "$work/song.wav" \
    reverb 30 gain -n -3 fade 0 -0 1.5
# Mono, 44100 Hz, constant 64 kbit/s: small, and no resampling when it plays.
lame --quiet -m m -b 64 --resample 44.1 "$work/song.wav" Song.mp3
