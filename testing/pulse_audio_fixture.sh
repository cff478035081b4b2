# shellcheck shell=bash
# A sound server of the test's own for tests that listen to what a program plays: a
# PulseAudio daemon with one null sink, whose monitor is recorded as raw 16-bit stereo
# 44100 Hz, all in a scratch folder. Source it from a bash script, then:
#
#   pulse_audio_start [SECONDS]
#       Starts the daemon and the recording, each with a deadline of SECONDS (default 120),
#       and exports for the programs under test PULSE_SERVER (the daemon's socket), HOME and
#       XDG_RUNTIME_DIR (folders in the scratch folder, so nothing lands in the real home).
#       Sets PULSE_AUDIO_SCRATCH (a folder the caller may use too; removed by
#       pulse_audio_stop) and PULSE_AUDIO_RECORDING (the raw recording, growing as it plays).
#       Fails, with the daemon's log on stderr, when the daemon does not come up.
#   pulse_audio_wait_for_sound SECONDS
#       Waits until the newest tenth of a second of the recording is not silent; fails when
#       SECONDS pass first.
#   pulse_audio_stop
#       Stops the recording and the daemon by their process ids and removes the scratch
#       folder. Call it from the script's EXIT trap; it does nothing when nothing runs.
#   audible_stretches FILE
#       Prints the stretches of a raw recording that are not silent, in seconds from its
#       start, as "0.00-3.05 5.10-8.15" ("(silence)" for none): 50 ms windows whose peak is
#       at least 200, gaps shorter than 0.2 s bridged.
#
# Call pulse_audio_start from the script's own shell, not from a subshell: the daemon and the
# recorder end when the shell that started them ends, however it ends (SIGKILL included).
# A scratch folder left behind by a run that was killed is removed by the next one.
# Needs pulseaudio, parec and pactl (pulseaudio-utils), setpriv and flock (util-linux).
#
# For wine, use the test prefix with VQL_WINE_SOUND_ENVIRONMENT (cmake/windows_tests.cmake):
# it leaves winepulse.drv, which finds the server through PULSE_SERVER, and GStreamer on.
# testing/wine_sound.sh shows the whole use.

PULSE_AUDIO_RATE=44100
# Bytes per second of the recording: two channels of two bytes.
PULSE_AUDIO_BYTES_PER_SECOND=$((PULSE_AUDIO_RATE * 4))
pulse_audio_daemon_pid=
pulse_audio_recorder_pid=

# Runs a command in the background with a deadline, its output capped, and death with this
# shell; sets pulse_audio_last_pid. pulse_audio_spawn SECONDS MAX_BYTES OUTPUT_FILE COMMAND...
pulse_audio_spawn() {
    local seconds=$1 bytes=$2 out=$3
    shift 3
    # setpriv makes timeout receive SIGTERM when this shell dies, and timeout passes it on.
    # The cap is a pipe, unbuffered so the file keeps up: a file size limit would also stop
    # the shared memory both programs use.
    (exec setpriv --pdeathsig TERM timeout -s KILL "$seconds" "$@" </dev/null \
        > >(exec stdbuf -o0 head -c "$bytes" >"$out") 2>&1) &
    pulse_audio_last_pid=$!
}

# Removes the scratch folders whose run is over: nobody holds their lock.
pulse_audio_remove_leftovers() {
    local folder
    for folder in "${TMPDIR:-/tmp}"/vql-pulse-audio.*; do
        [[ -f $folder/lock ]] && flock -n "$folder/lock" true && rm -rf "$folder"
    done
    return 0
}

pulse_audio_start() {
    local seconds=${1:-120}
    pulse_audio_remove_leftovers
    PULSE_AUDIO_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/vql-pulse-audio.XXXXXX") || return 1
    # The lock is taken before it gets the name the next run looks for, and held by this
    # shell (and the processes it starts) for as long as they live.
    exec {pulse_audio_lock}>"$PULSE_AUDIO_SCRATCH/lock.new"
    flock -n "$pulse_audio_lock"
    mv "$PULSE_AUDIO_SCRATCH/lock.new" "$PULSE_AUDIO_SCRATCH/lock"

    local socket=$PULSE_AUDIO_SCRATCH/native
    mkdir -m 700 "$PULSE_AUDIO_SCRATCH/home" "$PULSE_AUDIO_SCRATCH/runtime"
    cat >"$PULSE_AUDIO_SCRATCH/server.pa" <<EOF
load-module module-null-sink sink_name=recorded format=s16le rate=$PULSE_AUDIO_RATE channels=2
set-default-sink recorded
load-module module-native-protocol-unix socket=$socket auth-anonymous=1
EOF
    export HOME=$PULSE_AUDIO_SCRATCH/home XDG_RUNTIME_DIR=$PULSE_AUDIO_SCRATCH/runtime
    export PULSE_SERVER=unix:$socket
    # As root the daemon only warns; it needs no --system for that. No default script, no
    # exit when idle, no real-time scheduling or CPU limit, which a busy machine could trip.
    pulse_audio_spawn "$seconds" 100000 "$PULSE_AUDIO_SCRATCH/server.log" \
        pulseaudio -n -F "$PULSE_AUDIO_SCRATCH/server.pa" --daemonize=no --exit-idle-time=-1 \
        --use-pid-file=no --realtime=no --high-priority=no --no-cpu-limit --disallow-exit
    pulse_audio_daemon_pid=$pulse_audio_last_pid
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        [[ -S $socket ]] && timeout 5 pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    if ((tries == 100)); then
        echo "The PulseAudio daemon did not start; its log:" >&2
        head -c 4000 "$PULSE_AUDIO_SCRATCH/server.log" >&2
        return 1
    fi

    PULSE_AUDIO_RECORDING=$PULSE_AUDIO_SCRATCH/recording.raw
    # A short latency, so that what was played is in the file a moment later.
    pulse_audio_spawn "$seconds" $(((seconds + 5) * PULSE_AUDIO_BYTES_PER_SECOND)) \
        "$PULSE_AUDIO_RECORDING" parec --raw --format=s16le --rate=$PULSE_AUDIO_RATE \
        --channels=2 --latency-msec=20 -d recorded.monitor
    pulse_audio_recorder_pid=$pulse_audio_last_pid
    for ((tries = 0; tries < 100; tries++)); do
        [[ -s $PULSE_AUDIO_RECORDING ]] && return 0
        sleep 0.1
    done
    echo "The recording of the null sink did not start." >&2
    return 1
}

# The peak sample magnitude of 16-bit samples from od, one window of FRAMES per line of
# output. pulse_audio_window_peaks FRAMES
pulse_audio_window_peaks() {
    awk -v frames="$1" '
        { for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > peak) peak = v } }
        ++n == frames { print peak; n = 0; peak = 0 }'
}

pulse_audio_wait_for_sound() {
    local deadline=$((SECONDS + $1)) window=$((PULSE_AUDIO_BYTES_PER_SECOND / 10)) size peak
    while ((SECONDS < deadline)); do
        size=$(stat -c %s "$PULSE_AUDIO_RECORDING")
        if ((size >= window)); then
            peak=$(od -An -v -td2 -w4 -j $((size / 4 * 4 - window)) -N $window \
                "$PULSE_AUDIO_RECORDING" | pulse_audio_window_peaks $((window / 4)))
            ((${peak:-0} >= 200)) && return 0
        fi
        sleep 0.05
    done
    return 1
}

audible_stretches() {
    od -An -v -td2 -w4 "$1" | pulse_audio_window_peaks $((PULSE_AUDIO_RATE / 20)) | awk '
        $1 >= 200 {
            start = (NR - 1) * 0.05
            if (found && start - end < 0.2) { end = start + 0.05; next }
            if (found) printf "%.2f-%.2f ", first, end
            first = start; end = start + 0.05; found = 1
        }
        END { if (found) printf "%.2f-%.2f\n", first, end; else print "(silence)" }'
}

pulse_audio_stop() {
    local pid
    for pid in $pulse_audio_recorder_pid $pulse_audio_daemon_pid; do
        kill -TERM "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    pulse_audio_recorder_pid='' pulse_audio_daemon_pid=''
    if [[ -n ${PULSE_AUDIO_SCRATCH:-} ]]; then
        exec {pulse_audio_lock}>&-
        rm -rf "$PULSE_AUDIO_SCRATCH"
        PULSE_AUDIO_SCRATCH=
    fi
    return 0
}
