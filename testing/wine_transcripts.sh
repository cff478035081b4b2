#!/usr/bin/env bash
# Runs vql.exe under wine on the recorded transcripts and compares byte for byte.
#   wine_transcripts.sh VQL_EXE TESTDATA CONTACT_ADDRESS SONG MODE
# MODE lf:    every TESTDATA/NAME.in as it is must give exactly NAME.out, nothing on
#             standard error and status 0, from a directory without a song;
# MODE crlf:  the same with every line end typed as \r\n;
# MODE songs: a few transcripts with a Song.mp3 that is empty, damaged or SONG itself, or with
#             SONG or a file that cannot be played named by --song or VQL_SONG (which is said
#             in one line on standard error);
# MODE errors: output that cannot be written gives one line on standard error and status 1;
#             a pipe closed by its reader ends vql quietly with status 1, also one that a
#             slow command writes to as it goes;
# MODE pipe:  standard input a pipe from outside wine that stays empty: the banner and the
#             menu come out before any input is written;
# MODE help:  --help speaks of Windows: no manual page, the song beside vql.exe.
# MODE commands: every case of TESTDATA/commands.txt (the one-shot commands with a seed)
#             gives exactly its recorded output; refused arguments get their complaint and
#             status, in lines that end as standard output's do; two runs without a seed
#             differ; the key --print-seed or VQL_PRINT_SEED says replays an unseeded run.
# MODE bags:  pick --bag keeps its bag in %LOCALAPPDATA%\vql\bags: 20 runs at once on a bag
#             of 20 entries give 20 different ones (the lock), a damaged bag is refused and
#             left as it is, and --empty forgets it.
# MODE unicode: operands in several scripts come out as the same UTF-8 to a pipe, and
#             wildcards as themselves; fullwidth digits and letters are refused as on Linux
#             (in commands), standard input's bytes come out as they went in, files whose
#             names are outside the ANSI code page are read and written, and "/?" alone
#             is --help, after a command's name that command's --help.
# wine and its environment (WINEPREFIX and the like) come from the caller.
set -uo pipefail
# Wine reads the command line it is given in the locale's encoding.
export LC_ALL=C.UTF-8
exe=$(realpath "$1") testdata=$(realpath "$2") address=$3 song=$(realpath "$4") mode=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# %LOCALAPPDATA%\vql\bags: wine sets LOCALAPPDATA itself, to the user's folder of the prefix.
bags="${WINEPREFIX:-$HOME/.wine}/drive_c/users/$(id -un)/AppData/Local/vql/bags"

# The transcripts were recorded with the default contact address; the readme line that
# names it is padded to 65 characters.
expected_for() {
    local text
    text=$(cat "$testdata/$1.out"; printf x)
    text=${text%x}
    if [[ $address != varnoquil@example.org ]]; then
        local recorded built
        recorded=$(printf '%-65s' "email it to me at varnoquil@example.org, also if you have")
        built=$(printf '%-65s' "email it to me at $address, also if you have")
        text=${text//"$recorded"/"$built"}
    fi
    printf '%s' "$text" >"$scratch/expected"
}

# run_vql INPUT_FILE ARGUMENT...: vql.exe in $scratch/run; sets status.
run_vql() {
    local input=$1
    shift
    status=0
    (cd "$scratch/run" && ulimit -f 65536 && exec timeout -s KILL 60 wine "$exe" "$@" \
        <"$input" >"$scratch/out" 2>"$scratch/err") || status=$?
}

# check LABEL NAME INPUT_FILE: runs vql.exe in $scratch/run on INPUT_FILE.
check() {
    local label=$1 name=$2 input=$3 status
    expected_for "$name"
    run_vql "$input"
    if ! cmp -s "$scratch/out" "$scratch/expected"; then
        echo "FAIL $label: standard output differs from $name.out:"
        diff <(od -c "$scratch/expected") <(od -c "$scratch/out") | head -20
        failures=$((failures + 1))
    elif [[ -s $scratch/err ]]; then
        echo "FAIL $label: standard error is not empty:"
        head -c 2000 "$scratch/err"
        failures=$((failures + 1))
    elif ((status != 0)); then
        echo "FAIL $label: status $status"
        failures=$((failures + 1))
    fi
}

mkdir "$scratch/run"
count=0
case $mode in
    lf | crlf)
        for input in "$testdata"/*.in; do
            name=$(basename "$input" .in)
            if [[ $mode == crlf ]]; then
                sed -z 's/\n/\r\n/g' "$input" >"$scratch/in"
                input=$scratch/in
            fi
            check "$name ($mode)" "$name" "$input"
            count=$((count + 1))
        done
        ;;
    songs)
        for kind in empty damaged real; do
            case $kind in
                empty) : >"$scratch/run/Song.mp3" ;;
                # The start of a real song, then bytes that are no MP3 frame.
                damaged) { head -c 4096 "$song"; yes 'no frame' | head -c 16000; } >"$scratch/run/Song.mp3" ;;
                real) cp "$song" "$scratch/run/Song.mp3" ;;
            esac
            for name in start_and_exit coin_flip readme; do
                check "$name with a song that is $kind" "$name" "$testdata/$name.in"
                count=$((count + 1))
            done
        done
        # A song of your own, by the option or the variable (read in UTF-16, so any name
        # goes), in place of Song.mp3; one that cannot be played is said in one line.
        cp "$song" "$scratch/run/mine.mp3"
        printf 'no song\n' >"$scratch/run/notes.mp3"
        while IFS='|' read -r variable argument complaint; do
            expected_for coin_flip
            status=0
            (cd "$scratch/run" && ulimit -f 65536 && exec env ${variable:+"$variable"} \
                timeout -s KILL 60 wine "$exe" ${argument:+"$argument"} \
                <"$testdata/coin_flip.in" >"$scratch/out" 2>"$scratch/err") || status=$?
            if ! cmp -s "$scratch/out" "$scratch/expected" || ((status != 0)) ||
                ! cmp -s "$scratch/err" <(printf '%s' "${complaint:+$complaint$'\n'}"); then
                echo "FAIL a song of your own, $variable $argument: status $status, standard error:"
                head -c 2000 "$scratch/err"
                diff <(od -c "$scratch/expected") <(od -c "$scratch/out") | head -20
                failures=$((failures + 1))
            fi
            count=$((count + 1))
        done <<'CASES'
|--song=mine.mp3|
VQL_SONG=mine.mp3||
VQL_SONG=mine.mp3|--song=Grüße 抽選.mp3|vql: cannot play the song 'Grüße 抽選.mp3': No such file or directory
VQL_SONG=Grüße 抽選.mp3||vql: cannot play the song 'Grüße 抽選.mp3': No such file or directory
|--song=notes.mp3|vql: cannot play the song 'notes.mp3': not an MP3 file
|--song=.|vql: cannot play the song '.': not a regular file
VQL_SONG=notes.mp3|--no-music|
CASES
        ;;
    errors)
        status=0
        (cd "$scratch/run" && ulimit -f 1024 && exec timeout -s KILL 60 wine "$exe" \
            <"$testdata/coin_flip_counts.in" >/dev/full 2>"$scratch/err") || status=$?
        if ((status != 1)) || [[ $(wc -l <"$scratch/err") != 1 ]] ||
            ! grep -q '^vql: cannot write to standard output: ' "$scratch/err"; then
            echo "FAIL a full disk: status $status, standard error:"
            cat "$scratch/err"
            failures=$((failures + 1))
        fi
        # Enough output to fill the pipe while its reader is long gone.
        printf '1\n0\n100\n50\n2000\n9\n' >"$scratch/in"
        status=$( (cd "$scratch/run" && ulimit -f 1024 && timeout -s KILL 60 wine "$exe" <"$scratch/in" \
            2>"$scratch/err"; echo $? >"$scratch/status") |
            head -c 10 >/dev/null; cat "$scratch/status")
        if [[ $status != 1 || -s $scratch/err ]]; then
            echo "FAIL a closed pipe: status $status, standard error:"
            cat "$scratch/err"
            failures=$((failures + 1))
        fi
        # A slow command's results reach the pipe as they are made (each line takes a while),
        # and the reader's going ends it: without that, 50 bytes would take minutes.
        status=$( (cd "$scratch/run" && timeout -s KILL 20 wine "$exe" roll 1000000x1000000d6 \
            2>"$scratch/err"; echo $? >"$scratch/status") |
            head -c 50 >"$scratch/out"; cat "$scratch/status")
        if [[ $status != 1 || -s $scratch/err || $(wc -c <"$scratch/out") != 50 ]]; then
            echo "FAIL a slow command into a pipe read for 50 bytes: status $status, standard error:"
            cat "$scratch/err"
            failures=$((failures + 1))
        fi
        count=3
        ;;
    pipe)
        # wine cannot peek such a pipe, so vql cannot tell whether a read would wait.
        expected_for start_and_exit
        mkfifo "$scratch/fifo"
        # An anonymous pipe, as from a program that drives vql, fed from the FIFO.
        (cd "$scratch/run" && ulimit -f 1024 &&
            exec timeout 60 wine "$exe" < <(exec cat "$scratch/fifo") >"$scratch/out" 2>"$scratch/err") &
        runner=$!
        exec 3>"$scratch/fifo"
        deadline=$((SECONDS + 30))
        until cmp -s "$scratch/out" "$scratch/expected" || ((SECONDS >= deadline)); do
            sleep 0.1
        done
        if ! cmp -s "$scratch/out" "$scratch/expected"; then
            echo "FAIL the banner and menu before any input; standard output so far:"
            head -c 2000 "$scratch/out" | od -c | tail -5
            failures=$((failures + 1))
        fi
        printf '9\n' >&3
        exec 3>&-
        status=0
        wait "$runner" || status=$?
        if ! cmp -s "$scratch/out" "$scratch/expected" || [[ -s $scratch/err ]] || ((status != 0)); then
            echo "FAIL the run after 9: status $status, standard error:"
            head -c 2000 "$scratch/err"
            failures=$((failures + 1))
        fi
        count=1
        ;;
    help)
        status=0
        (cd "$scratch/run" && ulimit -f 1024 && exec timeout 60 wine "$exe" --help) \
            >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
        for wanted in 'Usage: vql [OPTION]' 'beside vql.exe' 'README.txt'; do
            grep -qF "$wanted" "$scratch/out" || { echo "FAIL --help does not say: $wanted"; failures=$((failures + 1)); }
        done
        for unwanted in 'vql(1)' 'installed' 'printf'; do
            ! grep -qF "$unwanted" "$scratch/out" || { echo "FAIL --help says: $unwanted"; failures=$((failures + 1)); }
        done
        if [[ -s $scratch/err ]] || ((status != 0)); then
            echo "FAIL --help: status $status, standard error:"
            head -c 2000 "$scratch/err"
            failures=$((failures + 1))
        fi
        count=1
        ;;
    commands)
        # check_case: the case read so far (args, input, expected).
        check_case() {
            # Each case's bag is new; the bags mode, which may run meanwhile, has its own.
            rm -f "$bags/rota.bag"
            printf '%b' "$input" >"$scratch/in"
            printf '%s' "$expected" >"$scratch/expected"
            run_vql "$scratch/in" "${args[@]}"
            if ! cmp -s "$scratch/out" "$scratch/expected" || [[ -s $scratch/err ]] || ((status != 0)); then
                echo "FAIL vql ${args[*]}: status $status, standard error:"
                head -c 2000 "$scratch/err"
                diff <(od -c "$scratch/expected") <(od -c "$scratch/out") | head -20
                failures=$((failures + 1))
            fi
            count=$((count + 1))
        }
        have=0
        while IFS= read -r line || [[ -n $line ]]; do
            if [[ $line == '$ vql'* ]]; then
                ((have)) && check_case
                read -ra args <<<"${line#'$ vql'}"
                input='' expected='' have=1
            elif [[ $line == '# '* ]] || ((!have)); then
                continue
            elif [[ $line == '< '* ]]; then
                input+=${line#'< '}
            else
                expected+=$line$'\n'
            fi
        done <"$testdata/commands.txt"
        ((have)) && check_case
        # An unseeded run says its key, asked by the option or the variable, and the key
        # replays it.
        for asked in --print-seed VQL_PRINT_SEED=1; do
            args=(pick -n 5 -i 1-1000000)
            if [[ $asked == --* ]]; then
                (cd "$scratch/run" && exec timeout -s KILL 60 wine "$exe" "$asked" "${args[@]}" \
                    </dev/null >"$scratch/out" 2>"$scratch/err")
            else
                (cd "$scratch/run" && exec env "$asked" timeout -s KILL 60 wine "$exe" "${args[@]}" \
                    </dev/null >"$scratch/out" 2>"$scratch/err")
            fi
            said=$(cat "$scratch/err")
            cp "$scratch/out" "$scratch/expected"
            run_vql /dev/null --seed "${said#vql: seed }" "${args[@]}"
            if [[ ! $said =~ ^'vql: seed key:'[0-9a-f]{64}$ ]] || ((status != 0)) ||
                [[ -s $scratch/err ]] || ! cmp -s "$scratch/out" "$scratch/expected"; then
                echo "FAIL $asked: said '$said'; the replay, status $status:"
                diff "$scratch/expected" "$scratch/out" | head -10
                failures=$((failures + 1))
            fi
            count=$((count + 1))
        done
        # Refused: the words are the program's own, not mingw-w64's getopt's.
        # After a usage error, the pointer to the help of the command named (after "@").
        while IFS='|' read -r wanted_status complaint about arguments; do
            read -ra args <<<"$arguments"
            run_vql /dev/null "${args[@]}"
            wanted=$complaint
            ((wanted_status == 2)) && wanted+=$'\n'"Try 'vql ${about#@}${about:+ }--help' for more information."
            # Bare line feeds, as on standard output.
            if ! cmp -s "$scratch/err" <(printf '%s\n' "$wanted") || [[ -s $scratch/out ]] ||
                ((status != wanted_status)); then
                echo "FAIL vql $arguments: status $status, standard error:"
                head -c 2000 "$scratch/err"
                failures=$((failures + 1))
            fi
            count=$((count + 1))
        # (A file that is not there: the system's words for ERROR_FILE_NOT_FOUND, wine's here.)
        done <<'CASES'
2|vql: option '--separate' doesn't allow an argument|@roll|roll --sep=x
2|vql: option requires an argument -- 'n'|@state|state -n
2|vql: option '--seed' requires an argument|@state|state --see
2|vql: option '--help' doesn't allow an argument||--help=1
2|vql: invalid option -- 'x'||-x
2|vql: unknown command 'stat'; did you mean 'state'?||stat
2|vql: MAX must be greater than MIN|@table|table 1 -1 1 1
2|vql: missing MAX, COLUMNS and ROWS operands after '1'|@table|table 1
2|vql: option '--repeat' does not apply to 'coin'|@coin|coin -r
1|vql: nothing to pick from||pick
1|vql: missing.txt: File not found||pick -f missing.txt
2|vql: invalid number '３'|@coin|coin ３
2|vql: unknown command 'ｒｏｌｌ'||ｒｏｌｌ
2|vql: invalid dice '１d6'|@roll|roll １d6
2|vql: unknown command '/?'||/? coin
CASES
        # -o onto the file read: replaced (MoveFileExW) by what standard output would show.
        printf 'one\ntwo\nthree\nfour\n' >"$scratch/run/list"
        run_vql /dev/null --seed 5 pick -n 4 -f list
        cp "$scratch/out" "$scratch/shuffled"
        run_vql /dev/null --seed 5 pick -n 4 -f list -o list
        if ! cmp -s "$scratch/run/list" "$scratch/shuffled" || [[ -s $scratch/out ]] || ((status != 0)) ||
            [[ $(ls "$scratch/run") != list ]]; then
            echo "FAIL pick -o list: status $status, the file:"
            od -c "$scratch/run/list" | head -5
            ls "$scratch/run"
            failures=$((failures + 1))
        fi
        rm -f "$scratch/run/list"
        count=$((count + 1))
        # In place, named as -o names it or by its whole path, every line stays: empty ones and
        # carriage returns too. (Wine tells vql nothing of a standard input that is a file.)
        for way in list "$scratch/run/list"; do
            printf 'one\n\ntwo\r\n\nthree\n' >"$scratch/run/list"
            run_vql /dev/null pick -n 9 -f "$way" -o list
            if ! cmp -s <(LC_ALL=C sort "$scratch/run/list") <(printf '\n\none\nthree\ntwo\r\n') ||
                ((status != 0)); then
                echo "FAIL pick -o list in place ($way): status $status, the file:"
                od -c "$scratch/run/list" | head -5
                failures=$((failures + 1))
            fi
            count=$((count + 1))
        done
        rm -f "$scratch/run/list"
        # The system's seed: two runs drawing four numbers from the whole range differ.
        run_vql /dev/null number -2147483648 2147483647 -n 4
        cp "$scratch/out" "$scratch/first"
        run_vql /dev/null number -2147483648 2147483647 -n 4
        if cmp -s "$scratch/out" "$scratch/first" || [[ $(wc -l <"$scratch/out") != 4 ]]; then
            echo "FAIL two runs without a seed gave the same numbers:"
            cat "$scratch/out"
            failures=$((failures + 1))
        fi
        count=$((count + 1))
        ;;
    bags)
        seq -f 'entry%g' 20 >"$scratch/run/list"
        run_vql /dev/null pick --bag wine-many --empty
        for run in $(seq 20); do
            (cd "$scratch/run" && exec timeout -s KILL 120 wine "$exe" pick --bag wine-many -f list \
                </dev/null >"$scratch/out$run" 2>"$scratch/err$run") &
        done
        wait
        cat "$scratch"/out{1..20} >"$scratch/all"
        if ! cmp -s <(sort "$scratch/all") <(sort "$scratch/run/list") || [[ -n $(cat "$scratch"/err{1..20}) ]]; then
            echo "FAIL 20 runs at once on a bag of 20 did not give each entry once:"
            sort "$scratch/all" | uniq -c | head -30
            cat "$scratch"/err{1..20} | head -5
            failures=$((failures + 1))
        fi
        count=$((count + 1))
        if [[ $(head -c 17 "$bags/wine-many.bag") != $'vql bag\nformat 1' ]] || [[ ! -e $bags/wine-many.lock ]]; then
            echo "FAIL the bag is not in %LOCALAPPDATA%\\vql\\bags:"
            ls -l "$bags"
            failures=$((failures + 1))
        fi
        count=$((count + 1))
        # The next run begins a new round and says so.
        run_vql /dev/null pick --bag wine-many -f list
        if ((status != 0)) || ! grep -qx 'entry[0-9]*' "$scratch/out" ||
            ! cmp -s "$scratch/err" <(printf "vql: bag 'wine-many': every entry had been given; round 2 begins\n"); then
            echo "FAIL a new round: status $status, standard error:"
            head -c 2000 "$scratch/err"
            failures=$((failures + 1))
        fi
        count=$((count + 1))
        printf 'vql bag\nformat 1\nround 1\ngiven 0\ncrc32 00000000\n' >"$bags/wine-many.bag"
        cp "$bags/wine-many.bag" "$scratch/damaged"
        run_vql /dev/null pick --bag wine-many -f list
        path=$(printf 'C:\\users\\%s\\AppData\\Local\\vql\\bags\\wine-many.bag' "$(id -un)")
        wanted="vql: bag 'wine-many': $path is damaged: its checksum does not match; it is left as it is ('vql pick --bag wine-many --empty' starts the bag afresh)"
        if ((status != 1)) || [[ -s $scratch/out ]] || ! cmp -s "$scratch/damaged" "$bags/wine-many.bag" ||
            ! cmp -s "$scratch/err" <(printf '%s\n' "$wanted"); then
            echo "FAIL a damaged bag: status $status, standard error:"
            head -c 2000 "$scratch/err"
            failures=$((failures + 1))
        fi
        count=$((count + 1))
        run_vql /dev/null pick --bag wine-many --empty
        if ((status != 0)) || [[ -e $bags/wine-many.bag ]]; then
            echo "FAIL --empty: status $status"
            failures=$((failures + 1))
        fi
        count=$((count + 1))
        ;;
    unicode)
        # check_run LABEL WANTED_STATUS: the last run's status and an empty standard error.
        check_run() {
            if ((status != $2)) || [[ -s $scratch/err ]]; then
                echo "FAIL $1: status $status, standard error:"
                head -c 2000 "$scratch/err"
                failures=$((failures + 1))
            fi
            count=$((count + 1))
        }
        names=(café 日本語 İstanbul 🎲 ｒｏｌｌ ３ Ελλάδα)
        run_vql /dev/null pick -n ${#names[@]} "${names[@]}"
        check_run "pick of names in several scripts" 0
        if ! cmp -s <(sort "$scratch/out") <(printf '%s\n' "${names[@]}" | sort); then
            echo "FAIL pick -n ${#names[@]} ${names[*]} printed:"
            od -c "$scratch/out" | head -20
            failures=$((failures + 1))
        fi
        # Wildcards are the entries themselves, as main's arguments were, even where files
        # match them.
        touch "$scratch/run/abc" "$scratch/run/日本.txt"
        run_vql /dev/null pick -n 3 '*' 'a?c' '*.txt'
        check_run "pick of wildcards" 0
        if ! cmp -s <(sort "$scratch/out") <(printf '%s\n' '*' '*.txt' 'a?c' | sort); then
            echo "FAIL pick -n 3 '*' 'a?c' '*.txt' printed:"
            head -c 2000 "$scratch/out"
            failures=$((failures + 1))
        fi
        rm "$scratch/run/abc" "$scratch/run/日本.txt"
        # Names outside the ANSI code page: read with -f, a new file written with -o, and
        # one shuffled in place (replaced under its own name).
        printf 'un\ndeux\ntrois\n' >"$scratch/run/élèves.txt"
        run_vql /dev/null pick -n 3 -f élèves.txt -o 日本.txt
        check_run "pick -f élèves.txt -o 日本.txt" 0
        if [[ $(cd "$scratch/run" && printf '%s\n' * | sort) != $(printf '%s\n' élèves.txt 日本.txt | sort) ]] ||
            ! cmp -s <(sort "$scratch/run/日本.txt" 2>/dev/null) <(printf 'deux\ntrois\nun\n'); then
            echo "FAIL pick -f élèves.txt -o 日本.txt left:"
            ls "$scratch/run"
            failures=$((failures + 1))
        fi
        run_vql /dev/null --seed 2 pick -n 3 -f élèves.txt
        cp "$scratch/out" "$scratch/shuffled"
        run_vql /dev/null --seed 2 pick -n 3 -f élèves.txt -o élèves.txt
        check_run "pick -f élèves.txt -o élèves.txt" 0
        if ! cmp -s "$scratch/run/élèves.txt" "$scratch/shuffled" ||
            [[ $(cd "$scratch/run" && printf '%s\n' * | wc -l) != 2 ]]; then
            echo "FAIL pick -f élèves.txt -o élèves.txt left:"
            ls "$scratch/run"
            failures=$((failures + 1))
        fi
        rm -f "$scratch/run"/*
        run_vql /dev/null 8ball -n 2 日本語
        check_run "8ball with a question in Japanese" 0
        # Bytes that are no UTF-8, a carriage return and a Ctrl-Z among them, come through.
        printf 'caf\xe9\n\xff\r\xfe\x1a\n\xe6\x97\n日本語\n' >"$scratch/in"
        run_vql "$scratch/in" pick -n 4
        check_run "pick from standard input" 0
        if ! cmp -s <(sort "$scratch/out") <(sort "$scratch/in"); then
            echo "FAIL pick -n 4 from standard input changed its bytes:"
            od -c "$scratch/out" | head -20
            failures=$((failures + 1))
        fi
        run_vql /dev/null --help
        cp "$scratch/out" "$scratch/help"
        run_vql /dev/null '/?'
        check_run "/?" 0
        if ! cmp -s "$scratch/out" "$scratch/help" || ! grep -q '^Usage: vql ' "$scratch/out"; then
            echo "FAIL /? is not --help:"
            head -c 2000 "$scratch/out"
            failures=$((failures + 1))
        fi
        # After a command's name, /? is that command's help (not dice, not an entry).
        for command in roll pick; do
            run_vql /dev/null "$command" --help
            cp "$scratch/out" "$scratch/help"
            run_vql /dev/null "$command" '/?'
            check_run "$command /?" 0
            if ! cmp -s "$scratch/out" "$scratch/help" || ! grep -q "^Usage: vql $command " "$scratch/out"; then
                echo "FAIL $command /? is not $command --help:"
                head -c 2000 "$scratch/out"
                failures=$((failures + 1))
            fi
        done
        ;;
    *)
        echo "unknown mode $mode" >&2
        exit 2
        ;;
esac
echo "$count runs, $failures failed"
((failures == 0))
