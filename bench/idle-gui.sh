#!/usr/bin/env bash
# The CPU a real window spends while nobody touches it, with the caret blinking at the end of a
# long line, on its own Xvfb. For each file and each program given (e.g. the builds before and
# after a change, interleaved), it opens the file, waits until the window settles, presses
# Ctrl+End, waits again and then counts the CPU time of the process (all threads, from
# /proc/PID/stat) over IDLE seconds. It prints the CPU time Ctrl+End took (end_ms, which shows
# that the key arrived), the CPU time per second of idling and its share of one core.
#
#   bash bench/idle-gui.sh [-n RUNS] [-t IDLE] PROGRAM... [-- FILE...]
#
# FILEs default to the long lines the benchmarks make in /tmp/lumevara-bench: 20 MB and 200 MB
# of NUL bytes and 60 MB of CJK text without spaces (run bench/comparebench once to make them).
set -euo pipefail

runs=3
idle=10
while [[ "${1:-}" == -n || "${1:-}" == -t ]]; do
    if [[ "$1" == -n ]]; then runs=$2; else idle=$2; fi
    shift 2
done
programs=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
    programs+=("$1")
    shift
done
[[ "${1:-}" == "--" ]] && shift
files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
    dir=/tmp/lumevara-bench
    files=("$dir/nul-20971520.txt" "$dir/nul-209715200.txt" "$dir/cjk-62914560.txt")
fi
[[ ${#programs[@]} -gt 0 ]] || {
    echo "usage: $0 [-n RUNS] [-t IDLE] PROGRAM... [-- FILE...]" >&2
    exit 2
}
for file in "${files[@]}"; do
    [[ -f "$file" ]] || { echo "$file is missing" >&2; exit 2; }
done
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

state=$(mktemp -d)
display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
pid=
cleanup() {
    if [[ -n "$pid" ]]; then kill -9 "$pid" 2>/dev/null || true; fi
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$state"
}
trap cleanup EXIT
export DISPLAY=$display XDG_STATE_HOME=$state
sleep 1
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Waits until the process's CPU time has not moved for half a second, at most 60 s.
waitIdle() {
    local pid=$1 last t still=0
    last=$(ticks "$pid")
    for ((i = 0; i < 1200 && still < 10; ++i)); do
        sleep 0.05
        t=$(ticks "$pid")
        if [[ "$t" == "$last" ]]; then still=$((still + 1)); else still=0; fi
        last=$t
    done
}

printf '%-22s %-40s %8s %10s %8s\n' file program end_ms idle_ms/s cpu_%
for ((run = 1; run <= runs; ++run)); do
    for file in "${files[@]}"; do
        cat "$file" >/dev/null # read once, untimed, so that the page cache holds it
        for program in "${programs[@]}"; do
            rm -rf "${state:?}"/*
            "$program" "$file" >/dev/null 2>&1 &
            pid=$!
            xdotool search --sync --onlyvisible --pid "$pid" >/dev/null
            waitIdle "$pid"
            # The window with the text (the indication shown while a large file loads is gone).
            window=$(xdotool search --sync --onlyvisible --pid "$pid" | tail -1)
            xdotool windowfocus --sync "$window"
            key=$(ticks "$pid")
            xdotool key ctrl+End
            waitIdle "$pid"
            before=$(ticks "$pid")
            sleep "$idle"
            after=$(ticks "$pid")
            kill -9 "$pid"
            wait "$pid" 2>/dev/null || true
            pid=
            printf '%-22s %-40s %8d %10.1f %8.2f\n' "$(basename "$file")" "$program" \
                "$(((before - key) * 1000 / hz))" \
                "$(echo "($after - $before) * 1000 / $hz / $idle" | bc -l)" \
                "$(echo "($after - $before) * 100 / $hz / $idle" | bc -l)"
        done
    done
done
