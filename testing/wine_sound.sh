#!/usr/bin/env bash
# Listens to vql.exe under wine: the song as it is heard through a PulseAudio server of the
# test's own (pulse_audio_fixture.sh), while the dialogue goes on.
#   wine_sound.sh VQL_EXE SONG CASE
# CASE first-menu: a 3-second song is heard from the first menu, before any input;
# CASE restart:    that song is not started again by a menu shown while it plays, and is heard
#                  again from the first menu shown after its end;
# CASE exit:       9, or the end of input, while SONG plays ends vql at once with status 0;
# CASE interrupt:  Ctrl-C while SONG plays, as vql's piped input ends, ends it at once;
# CASE closed-pipe: a reader of vql's output that goes while SONG plays ends vql at once,
#                  quietly, with status 1;
# CASE empty-song, damaged-song: such a Song.mp3 leaves the dialogue as it is.
# CASE own-song:   --song names a 1.5-second song (its name in several scripts), which is
#                  heard in place of the 3-second Song.mp3.
# In the other cases standard output is what the same input gives with --no-music, standard
# error is empty and the status is 0. wine and its environment (WINEPREFIX, and DLL overrides that
# leave winepulse.drv and winegstreamer on) come from the caller.
set -uo pipefail
exe=$(realpath "$1") song=$(realpath "$2") case=$3
# shellcheck source=testing/pulse_audio_fixture.sh
source "$(dirname "$0")/pulse_audio_fixture.sh"

# One server for the whole run; its scratch folder is this script's too.
trap pulse_audio_stop EXIT
pulse_audio_start 120 || exit 1
scratch=$PULSE_AUDIO_SCRATCH
run=$scratch/run
mkdir "$run"
failures=0

fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# Seconds of recording so far.
recorded_seconds() {
    echo "$(stat -c %s "$PULSE_AUDIO_RECORDING") $PULSE_AUDIO_BYTES_PER_SECOND" |
        awk '{ printf "%.2f", $1 / $2 }'
}

# The arguments start_vql gives vql.exe.
vql_arguments=()

# start_vql [OUTPUT_BYTES]: runs vql.exe in $run with its standard input fed by type_line;
# sets vql_pid. Its output is read until OUTPUT_BYTES (default 1000000) have come, and then
# the reader goes.
start_vql() {
    rm -f "$scratch/input"
    mkfifo "$scratch/input"
    # Capped and unbuffered, so the output is in the files as soon as vql has written it: the
    # programs wine starts for vql (explorer.exe) may keep the pipes open for a while.
    exec {vql_out}> >(exec stdbuf -o0 head -c "${1:-1000000}" >"$scratch/out")
    out_pid=$!
    exec {vql_err}> >(exec stdbuf -o0 head -c 100000 >"$scratch/err")
    err_pid=$!
    # The input reaches vql through a pipe, as from a program that types, not from the FIFO
    # itself, which Windows programs see as a file.
    (
        cd "$run" &&
            exec timeout -s KILL 60 wine "$exe" "${vql_arguments[@]}" < <(timeout 60 cat "$scratch/input") \
                >&"$vql_out" 2>&"$vql_err" {vql_out}>&- {vql_err}>&-
    ) &
    vql_pid=$!
    exec {vql_out}>&- {vql_err}>&-
    exec {to_vql}>"$scratch/input"
    typed=
}

# type_line TEXT: sends one line to vql.
type_line() {
    printf '%s\n' "$1" >&"$to_vql"
    typed+=$1$'\n'
}

# wait_for PID SECONDS: waits until the process PID has ended, at most SECONDS.
wait_for() {
    local tries
    for ((tries = 0; tries < $2 * 20; tries++)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.05
    done
    return 1
}

# end_vql LABEL: closes vql's input, waits for it (at most 10 s) and checks how it ended;
# sets exit_seconds to the time it took.
end_vql() {
    local label=$1 start=${EPOCHREALTIME/./} status
    exec {to_vql}>&-
    wait_for "$vql_pid" 10
    exit_seconds=$(((${EPOCHREALTIME/./} - start) / 10000))
    exit_seconds=$((exit_seconds / 100)).$(printf '%02d' $((exit_seconds % 100)))
    wait "$vql_pid"
    status=$?
    wait_for "$out_pid" 5
    wait_for "$err_pid" 5
    ((status == 0)) || fail "$label: status $status"
    # Lines of wine's host libraries, not of vql, which prints none.
    if grep -Ev '^(\(wine:[0-9]+\): GStreamer-|$)' "$scratch/err" >"$scratch/vql_err"; then
        fail "$label: standard error is not empty:"
        head -c 2000 "$scratch/vql_err"
    fi
    (cd "$run" && printf '%s' "$typed" |
        timeout -s KILL 60 wine "$exe" --no-music 2>/dev/null | head -c 1000000 >"$scratch/expected")
    if ! cmp -s "$scratch/out" "$scratch/expected"; then
        fail "$label: standard output differs from the same input with --no-music:"
        diff <(od -c "$scratch/expected") <(od -c "$scratch/out") | head -20
    fi
}

# end_suddenly LABEL STATUS...: waits for vql to end (at most 10 s) after whatever ended it,
# and checks that its status is one of STATUS and that standard error is empty; sets
# exit_seconds to the time it took.
end_suddenly() {
    local label=$1 start=${EPOCHREALTIME/./} status
    shift
    wait_for "$vql_pid" 10
    exit_seconds=$(((${EPOCHREALTIME/./} - start) / 10000))
    exit_seconds=$((exit_seconds / 100)).$(printf '%02d' $((exit_seconds % 100)))
    exec {to_vql}>&-
    wait "$vql_pid"
    status=$?
    wait_for "$err_pid" 5
    [[ " $* " == *" $status "* ]] || fail "$label: status $status, not one of $*"
    if grep -Ev '^(\(wine:[0-9]+\): GStreamer-|$)' "$scratch/err" >"$scratch/vql_err"; then
        fail "$label: standard error is not empty:"
        head -c 2000 "$scratch/vql_err"
    fi
    echo "$label: vql ended in $exit_seconds s"
    within 0 "$exit_seconds" 2 || fail "$label: vql took $exit_seconds s to end"
}

# within LOW VALUE HIGH: whether LOW <= VALUE <= HIGH, for decimals.
within() {
    awk -v low="$1" -v value="$2" -v high="$3" 'BEGIN { exit !(low <= value && value <= high) }'
}

# The length in seconds of a stretch "START-END".
length() {
    awk -F- '{ print $2 - $1 }' <<<"$1"
}

# write_tone_song SECONDS [FILE]: a tone of SECONDS as FILE (default Song.mp3) in $run.
write_tone_song() {
    timeout 30 sox -R -q -n -r 44100 -c 2 -b 16 "$scratch/tone.wav" synth "$1" sine 440 vol 0.5 &&
        timeout 30 lame --quiet -b 128 "$scratch/tone.wav" "$run/${2:-Song.mp3}"
}

# listen_from_start [OUTPUT_BYTES]: starts vql (see start_vql) and waits for the song; fails
# when it is not heard within 20 s.
listen_from_start() {
    start_vql "$@"
    if ! pulse_audio_wait_for_sound 20; then
        fail "no song heard within 20 s of the start: $(audible_stretches "$PULSE_AUDIO_RECORDING")"
        end_vql "silent start"
        exit 1
    fi
}

case $case in
    own-song)
        write_tone_song 3 || exit 1
        # A name beyond any one code page.
        write_tone_song 1.5 'Grüße 抽選 🎲.mp3' || exit 1
        vql_arguments=(--song 'Grüße 抽選 🎲.mp3')
        # Wine reads the command line it is given in the locale's encoding.
        export LC_ALL=C.UTF-8
        listen_from_start
        sleep 3.5
        type_line 9
        end_vql "own song"
        read -r -a stretches <<<"$(audible_stretches "$PULSE_AUDIO_RECORDING")"
        echo "heard ${stretches[*]}"
        if ((${#stretches[@]} != 1)) || ! within 1.1 "$(length "${stretches[0]}")" 1.9; then
            fail "own song: heard ${stretches[*]}, not the 1.5-second song once"
        fi
        ;;
    first-menu)
        write_tone_song 3 || exit 1
        listen_from_start
        sleep 4
        type_line 9
        end_vql "first menu"
        read -r -a stretches <<<"$(audible_stretches "$PULSE_AUDIO_RECORDING")"
        echo "heard ${stretches[*]}"
        if ((${#stretches[@]} != 1)) || ! within 2.5 "$(length "${stretches[0]}")" 3.5; then
            fail "first menu: heard ${stretches[*]}, not the 3-second song once"
        fi
        ;;
    restart)
        write_tone_song 3 || exit 1
        listen_from_start
        sleep 1.5
        # A menu while the song plays leaves it alone.
        type_line 8
        sleep 3.5
        # The song is over: the next menu starts it again, within a second and a half on a
        # busy machine.
        restarted_at=$(recorded_seconds)
        type_line 8
        sleep 4.5
        type_line 9
        end_vql "restart"
        read -r -a stretches <<<"$(audible_stretches "$PULSE_AUDIO_RECORDING")"
        echo "heard ${stretches[*]}; the menu after the end came at ${restarted_at} s"
        if ((${#stretches[@]} != 2)) ||
            ! within 2.5 "$(length "${stretches[0]}")" 3.5 ||
            ! within 2.5 "$(length "${stretches[1]}")" 3.5 ||
            ! within "$restarted_at" "${stretches[1]%-*}" "$(awk -v s="$restarted_at" 'BEGIN { print s + 1.5 }')"; then
            fail "restart: heard ${stretches[*]}; wanted 3 s from the first menu and 3 s from" \
                "the menu at ${restarted_at} s"
        fi
        ;;
    exit)
        cp "$song" "$run/Song.mp3"
        for ending in 9 end-of-input; do
            listen_from_start
            sleep 1
            [[ $ending == 9 ]] && type_line 9
            end_vql "$ending while the song plays"
            echo "$ending while the song plays: vql ended in $exit_seconds s"
            within 0 "$exit_seconds" 2 || fail "$ending while the song plays: vql took $exit_seconds s to end"
        done
        ;;
    interrupt)
        cp "$song" "$run/Song.mp3"
        listen_from_start
        sleep 1
        # wine turns SIGINT into the console's Ctrl-C event; timeout passes it on to wine.
        # Ctrl-C ends the program that types into vql too, which ends vql's input; so
        # Ctrl-C reaches vql as it waits, as it reads the end of its input or in its last
        # steps, and in each case it ends at once: by Ctrl-C (the status Windows gives a
        # program that Ctrl-C ended, as wine reports it), or by the end of its input, if that
        # came first.
        kill -INT "$vql_pid"
        exec {to_vql}>&-
        end_suddenly "Ctrl-C while the song plays" $((0xC000013A & 0xFF)) 0
        ;;
    closed-pipe)
        cp "$song" "$run/Song.mp3"
        listen_from_start 100
        sleep 1
        # A table far bigger than what is read.
        type_line 1
        type_line 0
        type_line 100
        type_line 100
        type_line 1000
        end_suddenly "a closed pipe while the song plays" 1
        ;;
    empty-song | damaged-song)
        case $case in
            empty-song) : >"$run/Song.mp3" ;;
            # The start of a real song, then bytes that are no MP3 frame.
            damaged-song) { head -c 4096 "$song"; yes 'no frame' | head -c 16000; } >"$run/Song.mp3" ;;
        esac
        for input in 9 2$'\n'4$'\n'9 8$'\n'9; do
            start_vql
            while read -r line; do
                type_line "$line"
            done <<<"$input"
            end_vql "$case, input ${input//$'\n'/ }"
        done
        ;;
    *)
        echo "unknown case $case" >&2
        exit 2
        ;;
esac
((failures == 0))
