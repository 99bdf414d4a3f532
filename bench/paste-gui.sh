#!/usr/bin/env bash
# A paste of a large text from another program into the real program, on its own Xvfb: xclip
# owns the clipboard, xdotool presses Ctrl+V in a fresh window (initial text, no file). For each
# program given (e.g. the builds before and after a change, interleaved) and for an owner that
# offers UTF-8 bytes ("text/plain;charset=utf-8") and one that offers only UTF8_STRING, it prints
# the time from the key to the first idle half second (CPU time of the process stands still), the
# CPU time the process spent meanwhile (cpu) and the peak resident memory the paste added (the
# kernel's high-water mark, reset before the key), as a multiple of the pasted size.
#
#   bash bench/paste-gui.sh [-n RUNS] PROGRAM... [-- FILE]
#
# FILE defaults to a 100 MB web source (made by the benchmarks in /tmp/lumevara-bench).
set -euo pipefail

runs=2
if [[ "${1:-}" == "-n" ]]; then
    runs=$2
    shift 2
fi
programs=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
    programs+=("$1")
    shift
done
[[ "${1:-}" == "--" ]] && shift
file=${1:-/tmp/lumevara-bench/web-100000000.txt}
[[ ${#programs[@]} -gt 0 && -f "$file" ]] || {
    echo "usage: $0 [-n RUNS] PROGRAM... [-- FILE]  (FILE must exist)" >&2
    exit 2
}
for tool in Xvfb xclip xdotool; do
    command -v $tool >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

state=$(mktemp -d)
display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
owner=
cleanup() {
    if [[ -n "$owner" ]]; then kill "$owner" 2>/dev/null || true; fi
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$state"
}
trap cleanup EXIT
export DISPLAY=$display XDG_STATE_HOME=$state
sleep 1
size=$(stat -c %s "$file")
cat "$file" >/dev/null # read once, untimed, so that the page cache holds it

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
statusKb() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }
now() { date +%s.%N; }

# Waits until the process's CPU time has not moved for half a second; prints when it last moved.
waitIdle() {
    local pid=$1 last moved t
    last=$(ticks "$pid")
    moved=$(now)
    while :; do
        sleep 0.05
        t=$(ticks "$pid")
        if [[ "$t" != "$last" ]]; then
            last=$t
            moved=$(now)
        elif (($(echo "$(now) - $moved > 0.5" | bc))); then
            echo "$moved"
            return
        fi
    done
}

printf '%-14s %-40s %8s %8s %8s\n' owner program seconds cpu peak_x
for ((run = 1; run <= runs; ++run)); do
    for target in "text/plain;charset=utf-8" UTF8_STRING; do
        for program in "${programs[@]}"; do
            xclip -quiet -selection clipboard -t "$target" -i "$file" >/dev/null 2>&1 &
            owner=$!
            "$program" >/dev/null 2>&1 &
            pid=$!
            window=$(xdotool search --sync --pid "$pid" --name '^Lumevara$' | head -1)
            waitIdle "$pid" >/dev/null
            xdotool windowfocus --sync "$window"
            before=$(statusKb "$pid" VmRSS)
            echo 5 >"/proc/$pid/clear_refs"
            cpu=$(ticks "$pid")
            start=$(now)
            xdotool key ctrl+v
            end=$(waitIdle "$pid")
            cpu=$(($(ticks "$pid") - cpu))
            peak=$(statusKb "$pid" VmHWM)
            after=$(statusKb "$pid" VmRSS)
            kill -9 "$pid"
            wait "$pid" 2>/dev/null || true
            kill "$owner"
            wait "$owner" 2>/dev/null || true
            owner=
            if ((after - before < size / 1024 / 2)); then
                echo "$program: the paste did not arrive" >&2
                continue
            fi
            printf '%-14s %-40s %8.2f %8.2f %8.2f\n' "${target%%;*}" "$program" \
                "$(echo "$end - $start" | bc)" "$(echo "$cpu / $(getconf CLK_TCK)" | bc -l)" \
                "$(echo "($peak - $before) * 1024 / $size" | bc -l)"
        done
    done
done
