#!/usr/bin/env bash
# README.txt of the Windows zip against the vql.exe it describes, under wine.
#   windows_readme_test.sh VQL_EXE README_TXT COMMANDS_TXT
# Its ranges: each is one that --help gives, and each of --help's is in it; the dialogue's
# numbers are accepted at both ends and refused one past each, and the menu's example of a
# number picked between limits gives what it says. Its examples: every command line it shows
# for cmd (and the one --help shows) is run by cmd in a folder that holds vql.exe and does
# what README.txt says; an example this test does not know fails it, so that none goes
# unchecked. COMMANDS_TXT holds the commands' recorded outputs. (Wine's cmd pipes no block in
# parentheses, and its certutil prints nothing: those two are checked as near as wine lets.)
# wine and its environment (WINEPREFIX and the like) come from the caller.
set -uo pipefail
exe=$(realpath "$1") readme=$(realpath "$2") commands=$(realpath "$3")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
count=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

folder=$scratch/folder
mkdir "$folder"
cp "$exe" "$folder/vql.exe"
tr -d '\r' <"$readme" >"$scratch/readme"

# in_cmd COMMAND_LINE: runs it through cmd in the folder; sets status, and leaves standard
# output in $scratch/out and standard error in $scratch/err.
in_cmd() {
    status=0
    (cd "$folder" && ulimit -f 65536 && exec timeout -s KILL 60 wine cmd /c "$1" </dev/null \
        >"$scratch/out" 2>"$scratch/err") || status=$?
    tr -d '\r' <"$scratch/out" >"$scratch/out.lf"
    count=$((count + 1))
}

# vql ARGUMENT...: vql.exe itself, with standard input from $scratch/in.
vql() {
    status=0
    (cd "$folder" && ulimit -f 65536 && exec timeout -s KILL 60 wine "$folder/vql.exe" "$@" \
        <"$scratch/in" >"$scratch/out" 2>"$scratch/err") || status=$?
    count=$((count + 1))
}

# ran_cleanly LABEL: the last run ended with status 0 and nothing on standard error.
ran_cleanly() {
    if ((status != 0)) || [[ -s $scratch/err ]]; then
        fail "$1: status $status, standard error: $(head -c 1000 "$scratch/err")"
        return 1
    fi
}

# tally_of FILE: the heads and tails of the tallies in FILE, added up, as "HEADS TAILS".
tally_of() {
    awk '/^You got [0-9]+ heads$/ { h += $3 } /^You got [0-9]+ tails$/ { t += $3 }
         END { print h + 0, t + 0 }' "$1"
}

: >"$scratch/in"
vql --help
ran_cleanly "--help" && cp "$scratch/out" "$scratch/help"

# Ranges: "A to B" with whole numbers.
ranges() { grep -oE -- '-?[0-9]+ to -?[0-9]+' "$1" | sort -u; }
while IFS= read -r range; do
    [[ -n $range ]] || continue
    grep -qF -- "$range" "$scratch/readme" || fail "README.txt lacks --help's range $range"
done < <(ranges "$scratch/help")
while IFS= read -r range; do
    [[ -n $range ]] || continue
    grep -qF -- "$range" "$scratch/help" && continue
    case $range in
        '-2147483648 to 2147483647')
            # The ends are numbers, one past either end is "Bad input".
            printf '3\n-2147483649\n-2147483648\n2147483648\n+2147483647\n9\n' >"$scratch/in"
            vql --no-music
            if ran_cleanly "the dialogue's numbers" &&
                [[ $(grep -c '^Bad input\. Input again: $' "$scratch/out") != 2 ||
                    $(grep -cE '^Your random number is -?[0-9]+$' "$scratch/out") != 1 ]]; then
                fail "the dialogue does not take numbers from $range: $(grep -E 'Bad|Your' "$scratch/out")"
            fi
            ;;
        '1 to 6')
            # "limits 1 and 7 give 1 to 6": two hundred picks give each of 1 to 6 and nothing
            # else.
            for ((i = 0; i < 200; i++)); do printf '3\n1\n7\n'; done >"$scratch/in"
            printf '9\n' >>"$scratch/in"
            vql --no-music --seed=7
            picked=$(sed -n 's/^Your random number is //p' "$scratch/out" | sort -nu | tr '\n' ' ')
            if ran_cleanly "limits 1 and 7" && [[ $picked != '1 2 3 4 5 6 ' ]]; then
                fail "limits 1 and 7 gave: $picked"
            fi
            ;;
        *) fail "README.txt's range $range is neither --help's nor one this test knows" ;;
    esac
done < <(ranges "$scratch/readme")

# Examples: the indented lines after "In cmd:" or "in cmd," up to a blank line (the command is
# what comes before two spaces), the phrases in quotes that start with vql or for, and the
# lines of --help that end in "(in cmd)".
{
    awk '/[Ii]n cmd[:,]$/ { taking = 1; took = 0; next }
         taking && /^ *$/ { if (took) taking = 0; next }
         taking && /^  / { line = $0; sub(/^ +/, "", line); sub(/  .*/, "", line); print line; took = 1; next }
         taking { taking = 0 }' "$scratch/readme"
    grep -oE '"(vql|for) [^"]*"' "$scratch/readme" | tr -d '"'
    sed -n 's/^ *\(.*[^ ]\)  .*(in cmd)$/\1/p' "$scratch/help"
} | sort -u >"$scratch/examples"
[[ $(wc -l <"$scratch/examples") -ge 6 ]] || fail "few examples found: $(cat "$scratch/examples")"

while IFS= read -r example; do
    case $example in
        '(echo 2& echo 10& echo 9) | vql')
            # Wine's cmd pipes no parenthesized block (it writes the block's output to the
            # console instead), so the block is run by cmd and piped into vql.exe here.
            block=${example#'('}
            block=${block%') | vql'}
            status=0
            (cd "$folder" && ulimit -f 65536 && timeout -s KILL 60 wine cmd /c "$block" </dev/null |
                exec timeout -s KILL 60 wine "$folder/vql.exe" >"$scratch/out" 2>"$scratch/err") ||
                status=$?
            tr -d '\r' <"$scratch/out" >"$scratch/out.lf"
            count=$((count + 1))
            if ran_cleanly "$example" && [[ $(($(tally_of "$scratch/out.lf" | tr ' ' '+'))) != 10 ||
                $(grep -c '^Please select$' "$scratch/out.lf") != 2 ]]; then
                fail "$example: not ten flips and the menu twice: $(tail -c 300 "$scratch/out.lf")"
            fi
            ;;
        'vql < choices.txt')
            printf '2\r\n3\r\n9\r\n' >"$folder/choices.txt"
            in_cmd "$example"
            if ran_cleanly "$example" && [[ $(tally_of "$scratch/out.lf") != '3 0' &&
                $(tally_of "$scratch/out.lf") != '2 1' && $(tally_of "$scratch/out.lf") != '1 2' &&
                $(tally_of "$scratch/out.lf") != '0 3' ]]; then
                fail "$example with the choices 2, 3, 9: $(tail -c 300 "$scratch/out.lf")"
            fi
            rm "$folder/choices.txt"
            ;;
        'vql roll 2d6 -n 5')
            in_cmd "$example"
            if ran_cleanly "$example" && ! awk 'NF != 1 || $1 !~ /^[0-9]+$/ || $1 < 2 || $1 > 12 { bad = 1 }
                    END { exit bad || NR != 5 }' "$scratch/out.lf"; then
                fail "$example printed: $(cat "$scratch/out.lf")"
            fi
            ;;
        'vql --seed 1 coin 4')
            # The same on every computer: what was recorded on Linux.
            awk '/^\$ vql --seed 1 coin 4$/ { taking = 1; next } taking && /^(\$|#|$)/ { exit }
                 taking' "$commands" >"$scratch/recorded"
            in_cmd "$example"
            if ran_cleanly "$example" && { [[ ! -s $scratch/recorded ]] ||
                ! cmp -s "$scratch/out" "$scratch/recorded"; }; then
                fail "$example printed $(cat "$scratch/out"), recorded: $(cat "$scratch/recorded")"
            fi
            ;;
        'dir /b | vql pick -n 3')
            touch "$folder/a.txt" "$folder/b.txt" "$folder/c.txt" "$folder/d.txt"
            in_cmd "$example"
            if ran_cleanly "$example" && { [[ $(sort -u "$scratch/out.lf" | wc -l) != 3 ]] ||
                grep -qvxE 'vql\.exe|[a-d]\.txt' "$scratch/out.lf"; }; then
                fail "$example printed: $(cat "$scratch/out.lf")"
            fi
            rm "$folder/"[a-d].txt
            ;;
        'for /l %%i in (1,1,10) do @vql coin')
            # In a batch file, as README.txt says.
            printf '%s\r\n' "$example" >"$folder/flips.bat"
            in_cmd flips.bat
            if ran_cleanly "$example" && { [[ $(grep -c '^Heads$\|^Tails$' "$scratch/out.lf") != 10 ]] ||
                [[ $(($(tally_of "$scratch/out.lf" | tr ' ' '+'))) != 10 ]]; }; then
                fail "$example printed: $(cat "$scratch/out.lf")"
            fi
            rm "$folder/flips.bat"
            ;;
        'vql pick')
            # "vql pick" with nothing to pick from: status 1 and one line that says so.
            in_cmd "$example"
            if ((status != 1)) || [[ -s $scratch/out ]] ||
                ! cmp -s "$scratch/err" <(printf 'vql: nothing to pick from\n'); then
                fail "$example with no input: status $status, $(head -c 300 "$scratch/err")"
            fi
            ;;
        'certutil -hashfile vql-'*'-windows-x86_64.zip SHA256')
            # The zip's own name; wine's certutil prints nothing, a real one the sum, in
            # pairs of digits on older Windows.
            version=$(sed -n '1s/^VQL \(.*\) for Windows$/\1/p' "$scratch/readme")
            zip=vql-$version-windows-x86_64.zip
            [[ $example == "certutil -hashfile $zip SHA256" ]] || fail "$example names no $zip"
            printf 'a zip\n' >"$folder/$zip"
            in_cmd "$example"
            sum=$(sha256sum "$folder/$zip" | cut -d' ' -f1)
            if [[ -s $scratch/out.lf ]] && ! tr -d ' ' <"$scratch/out.lf" | grep -qi "$sum"; then
                fail "$example printed no $sum: $(cat "$scratch/out.lf")"
            fi
            rm "$folder/$zip"
            ;;
        'vql pick --bag class -f class.txt')
            # Three runs on a bag of three lines: each line once, whatever the bag held before.
            printf 'Ana\r\nBo\r\nCy\r\n' >"$folder/class.txt"
            : >"$scratch/in"
            vql pick --bag class --empty
            : >"$scratch/picked"
            for _ in 1 2 3; do
                in_cmd "$example"
                ran_cleanly "$example" && cat "$scratch/out.lf" >>"$scratch/picked"
            done
            [[ $(sort "$scratch/picked" | tr '\n' ' ') == 'Ana Bo Cy ' ]] ||
                fail "$example three times picked: $(cat "$scratch/picked")"
            rm "$folder/class.txt"
            ;;
        'vql pick --bag class --left -f class.txt')
            printf 'Ana\r\nBo\r\nCy\r\n' >"$folder/class.txt"
            : >"$scratch/in"
            vql pick --bag class --empty
            vql pick --bag class -f class.txt
            tr -d '\r' <"$scratch/out" >"$scratch/first"
            in_cmd "$example"
            if ran_cleanly "$example" && [[ $(cat "$scratch/first" "$scratch/out.lf" | sort | tr '\n' ' ') != 'Ana Bo Cy ' ||
                $(wc -l <"$scratch/out.lf") != 2 ]]; then
                fail "$example after $(cat "$scratch/first") printed: $(cat "$scratch/out.lf")"
            fi
            rm "$folder/class.txt"
            ;;
        'vql pick --bag class --empty')
            : >"$scratch/in"
            vql pick --bag class Ana Bo
            in_cmd "$example"
            ran_cleanly "$example"
            vql pick --bag class --left Ana Bo
            [[ $(tr -d '\r' <"$scratch/out") == $'Ana\nBo' ]] ||
                fail "$example left in the bag: $(cat "$scratch/out")"
            ;;
        'vql /?' | 'vql --help')
            in_cmd "$example"
            if ran_cleanly "$example" && ! cmp -s "$scratch/out" "$scratch/help"; then
                fail "$example is not the help: $(head -c 300 "$scratch/out")"
            fi
            ;;
        'vql help COMMAND' | 'vql COMMAND --help' | 'vql COMMAND /?')
            # Each command's help, the same both ways.
            for command in roll pick; do
                in_cmd "${example//COMMAND/$command}"
                ran_cleanly "$example" || continue
                grep -q "^Usage: vql $command " "$scratch/out.lf" ||
                    fail "$example for $command is not its help: $(head -c 300 "$scratch/out")"
            done
            ;;
        'vql --seed "phrase:'*'" pick -n 3 -f tickets.txt')
            # The phrase as cmd passes it on is the key of its SHA-256 digest.
            phrase=${example#*'"phrase:'}
            phrase=${phrase%%'"'*}
            seq 1 40 | sed 's/^/ticket /' >"$folder/tickets.txt"
            # From a batch file, as typed: wine would escape the quotes of a command line
            # handed to cmd /c.
            printf '@%s\r\n' "$example" >"$folder/raffle.bat"
            in_cmd raffle.bat
            cp "$scratch/out" "$scratch/drawn"
            : >"$scratch/in"
            vql --seed "key:$(printf '%s' "$phrase" | sha256sum | cut -c1-64)" pick -n 3 -f tickets.txt
            if ran_cleanly "$example" && { [[ $(sort -u "$scratch/out" | wc -l) != 3 ]] ||
                ! cmp -s "$scratch/out" "$scratch/drawn"; }; then
                fail "$example printed $(cat "$scratch/drawn"), its key $(cat "$scratch/out")"
            fi
            rm "$folder/tickets.txt" "$folder/raffle.bat"
            ;;
        'vql --song '*)
            # No such song here: one line says so, and the dialogue goes on.
            in_cmd "$example"
            tr -d '\r' <"$scratch/err" >"$scratch/err.lf"
            if ((status != 0)) || [[ $(wc -l <"$scratch/err.lf") != 1 ]] ||
                ! grep -qF "vql: cannot play the song '${example#vql --song }': " "$scratch/err.lf" ||
                ! grep -q '^Please select$' "$scratch/out.lf"; then
                fail "$example: status $status, standard error: $(head -c 300 "$scratch/err")"
            fi
            ;;
        *) fail "README.txt shows an example this test does not check: $example" ;;
    esac
done <"$scratch/examples"

echo "$count runs, $failures failed; examples: $(tr '\n' ';' <"$scratch/examples")"
((failures == 0))
