#!/usr/bin/env bash
# How soon vql ends once SIGINT or SIGTERM comes while a command works, against the goal of
# 100 ms, whatever the command computes; and how soon a slow command's first results reach a
# pipe (goal: within a second) and vql ends once the pipe's reader has gone (goal: at once,
# 100 ms). Each figure is the worst of its runs, signals sent 50 ms and 500 ms in.
# Usage: bench/signal_bench.sh [path/to/vql] [runs]
set -euo pipefail
# shellcheck source=bench/measure.sh
. "$(dirname "$0")/measure.sh"

python3 - "$vql" "$runs" <<'PYTHON'
import os, select, signal, subprocess, sys, time

vql, runs = sys.argv[1], int(sys.argv[2])
commands = [
    "roll 1000000x1000000d6",
    "roll --odds 200d100",
    "pick -i 1-300000000 -n 300000000",
    "pick -i 1-1000000000000 -n 20000000",
    "pick -w -r -n 30000000 1\ta 2\tb",
    "table 0 100 1000 10000000",
    "coin 2000000000",
]
print("from the signal to the end, worst of %d runs at 50 ms and 500 ms (goal: 100 ms)" % runs)
for command in commands:
    worst = 0.0
    for _ in range(runs):
        for name in ("SIGINT", "SIGTERM"):
            for after in (0.05, 0.5):
                child = subprocess.Popen([vql] + command.split(" "), stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
                time.sleep(after)
                sent = time.monotonic()
                child.send_signal(getattr(signal, name))
                try:
                    child.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
                worst = max(worst, time.monotonic() - sent)
    print("  %-40s %7.1f ms" % (command.replace("\t", " "), worst * 1000))

print("a slow command into a pipe whose reader takes 50 bytes and goes, worst of %d runs" % runs)
for command in ("roll 1000000x1000000d6", "roll -s -n 1000000 1000000d6"):
    first = gone = 0.0
    for _ in range(runs):
        read_end, write_end = os.pipe()
        start = time.monotonic()
        child = subprocess.Popen([vql] + command.split(" "), stdout=write_end)
        os.close(write_end)
        got = b""
        while len(got) < 50:
            ready, _, _ = select.select([read_end], [], [], 300)
            if not ready:
                break
            piece = os.read(read_end, 50 - len(got))
            if not piece:
                break
            got += piece
        first = max(first, time.monotonic() - start)
        closed = time.monotonic()
        os.close(read_end)
        try:
            child.wait(timeout=30)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
        gone = max(gone, time.monotonic() - closed)
    print("  %-32s first 50 bytes %7.1f ms (goal: 1000), ended %7.1f ms after (goal: 100)"
          % (command, first * 1000, gone * 1000))
PYTHON
