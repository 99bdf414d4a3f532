#!/usr/bin/env python3
"""Opening a large file in the real programs: Lumevara against geany and kate.

Each program is started on a private Xvfb display with the file on its command line. The time
is from the launch to the first idle second: the first moment after the window is mapped from
which the process (all its threads) uses at most one clock tick (10 ms) of CPU time in the
following second. "Fenster da" is when the window was mapped; "CPU-Zeit" the CPU time of all
threads until the idle second, which other load on the machine hardly changes. The peak memory
is VmHWM from /proc/<pid>/status at that point. Runs are interleaved: each round starts every
program once on the same file, in a rotating order, and the file is read once right before each
run so that it comes from the page cache (the caches are not dropped: that needs root and
disturbs the other work on the machine).

Xvfb runs with -noreset: by default an X server resets when its last client leaves and closes
the connections that arrive meanwhile (about one launch in 250 failed so; Qt then ends the
program with SIGABRT, "could not connect to display", before it has read anything). Should a
launch still lose its connection, it is started again and counted in the "X-Abbrüche" column
rather than measured.

The "Maschine" row is the least any program can do: one read() of the file into fresh memory
and a count of its line ends (memchr), timed inside a small C program built on the fly; its
peak is the growth of VmHWM over that work.

Usage (run from anywhere; geany, kate, Xvfb and xdotool are installed with apt-get when missing):
  bench/gui-open.py --lumevara build-bench/lumevara [--program before=/path/to/old/lumevara]
                    [--sizes 100M,1G] [--rounds 3] [--dir /tmp/lumevara-bench] [--no-peers]
The input files are the web sources of bench/BenchFiles.cpp (same generator, same bytes), kept
in --dir (default $LUMEVARA_BENCH_DIR or /tmp/lumevara-bench) as web-<bytes>.txt.
Not part of the test run.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")
POLL = 0.02
IDLE_SECONDS = 1.0
TIMEOUT = 300.0

# The lines of bench/BenchFiles.cpp, picked with the same std::mt19937(12345) sequence.
LINES = [
    "<!DOCTYPE html>",
    '<html lang="de"><head><meta charset="utf-8"><title>Übersicht</title></head>',
    '\t<div class="container" id="main"><p>Größe: 12.5em; Maße ändern</p></div>',
    "<?php $items = array('eins', 'zwei', 'drei'); foreach ($items as $i) { echo $i; } ?>",
    "\t\tfunction update(value) { return value * 2 + 0x1F; } // Zähler",
    ".header { color: #333; margin: 0 auto; padding: 4px 8px; font-family: 'Roboto Mono'; }",
    "",
    "\tvar text = 'Schön, dass du da bist'; if (text.length > 10) { console.log(text); }",
    '<a href="index.php?id=42&amp;lang=de">Zurück zur Startseite</a>',
    "  @media (max-width: 600px) { .nav { display: none; } }",
    "\t\t\t$query = \"SELECT * FROM users WHERE name = 'Müller'\";",
    '<script src="app.js"></script>',
    "    for (let i = 0; i < items.length; i++) { total += items[i].price; }",
    "/* Straße, Fuß, Öl */",
    "<td>äöüß</td><td>ÄÖÜ</td><td>€ 19,99</td>",
    "}",
]


def mt19937(seed):
    """A random.Random whose getrandbits(32) yields std::mt19937(seed)'s numbers."""
    import random

    state = [seed & 0xFFFFFFFF]
    for i in range(1, 624):
        state.append((1812433253 * (state[-1] ^ (state[-1] >> 30)) + i) & 0xFFFFFFFF)
    rng = random.Random()
    rng.setstate((3, tuple(state) + (624,), None))
    return rng


def web_source(directory, size):
    path = os.path.join(directory, "web-%d.txt" % size)
    if os.path.exists(path) and os.path.getsize(path) == size:
        return path
    os.makedirs(directory, exist_ok=True)
    print("writing %s ..." % path, file=sys.stderr, flush=True)
    lines = [line.encode() + b"\n" for line in LINES]
    rng = mt19937(12345)
    written = 0
    with open(path + ".part", "wb") as out:
        while written < size:
            chunk = bytearray()
            while len(chunk) < 1 << 20:
                chunk += lines[rng.getrandbits(32) % len(lines)]
            n = min(len(chunk), size - written)
            out.write(chunk[:n])
            written += n
    os.rename(path + ".part", path)
    return path


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1].upper() in units:
        return int(float(text[:-1]) * units[text[-1].upper()])
    return int(text)


def size_label(size):
    if size % (1 << 30) == 0:
        return "%d GB" % (size >> 30)
    return "%d MB" % (size >> 20)


def ensure_tools(need_peers):
    wanted = {"Xvfb": "xvfb", "xdotool": "xdotool"}
    if need_peers:
        wanted.update({"geany": "geany", "kate": "kate"})
    missing = [pkg for tool, pkg in wanted.items() if not shutil.which(tool)]
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                   check=True, env=env)


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=[write_fd],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        display = pipe.readline().strip()
    if not display:
        raise SystemExit("Xvfb did not start")
    return xvfb, ":" + display


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def window_mapped(pid, env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return bool(found.stdout.strip())


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGKILL)
    process.wait()


class XConnectionRefused(RuntimeError):
    """The program ended at start because the X server closed its connection."""


def measure(command, env):
    """Seconds from launch to the first idle second after the window appears, VmHWM (KiB) and
    seconds from launch to the window being mapped."""
    start = time.monotonic()
    errors = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=errors,
                               start_new_session=True)
    samples = []  # (seconds since start, CPU ticks)
    mapped_at = None
    next_map_check = 0.0
    try:
        while True:
            now = time.monotonic() - start
            if process.poll() is not None:
                errors.seek(0)
                text = errors.read()
                if mapped_at is None and "could not connect to display" in text:
                    raise XConnectionRefused(command[0])
                last = text.strip().splitlines()[-3:]
                raise RuntimeError("%s ended early (exit %s): %s" %
                                   (command[0], process.returncode, " | ".join(last)))
            if now > TIMEOUT:
                raise RuntimeError("%s still busy after %d s" % (command[0], TIMEOUT))
            samples.append((now, cpu_ticks(process.pid)))
            # xdotool costs a few milliseconds of this machine's time: ask every 50 ms.
            if mapped_at is None and now >= next_map_check:
                if window_mapped(process.pid, env):
                    mapped_at = now
                next_map_check = now + 0.05
            if mapped_at is not None:
                # The first sample at or after the mapping with at most one tick in the second after.
                for i, (t0, c0) in enumerate(samples):
                    if t0 < mapped_at - POLL or now - t0 < IDLE_SECONDS:
                        continue
                    later = [c for t, c in samples[i:] if t - t0 <= IDLE_SECONDS]
                    if later[-1] - c0 <= 1:
                        return t0, peak_kib(process.pid), mapped_at, c0 / TICK
            time.sleep(POLL)
    finally:
        stop(process)
        errors.close()


MACHINE_C = r"""
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
static double now(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec + t.tv_nsec / 1e9; }
static long hwm(void) {
    char line[256]; long kib = 0; FILE *f = fopen("/proc/self/status", "r");
    while (fgets(line, sizeof line, f)) if (!strncmp(line, "VmHWM:", 6)) kib = atol(line + 6);
    fclose(f); return kib;
}
int main(int argc, char **argv) {
    (void)argc; long base = hwm(); double start = now();
    int fd = open(argv[1], O_RDONLY); struct stat st; fstat(fd, &st);
    char *data = malloc(st.st_size + 1); size_t got = 0; ssize_t n;
    while (got < (size_t)st.st_size && (n = read(fd, data + got, st.st_size - got)) > 0) got += n;
    long lines = 1; const char *p = data, *end = data + got;
    while ((p = memchr(p, '\n', end - p))) { ++lines; ++p; }
    struct timespec cpu; clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    printf("%f %ld %ld %f\n", now() - start, hwm() - base, lines, cpu.tv_sec + cpu.tv_nsec / 1e9);
    return 0;
}
"""


def machine_program(folder):
    source = os.path.join(folder, "machine.c")
    with open(source, "w") as f:
        f.write(MACHINE_C)
    binary = os.path.join(folder, "machine")
    subprocess.run(["cc", "-O2", "-o", binary, source], check=True)
    return binary


def machine_run(binary, path):
    """The least work: read() into fresh memory, count line ends; seconds and peak KiB."""
    out = subprocess.run([binary, path], stdout=subprocess.PIPE, text=True, check=True)
    seconds, kib, _, cpu = out.stdout.split()
    return float(seconds), int(kib), float(seconds), float(cpu)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--lumevara", required=True, help="the Lumevara binary (Release build)")
    parser.add_argument("--program", action="append", default=[],
                        help="another Lumevara build as NAME=PATH (e.g. before=...)")
    parser.add_argument("--sizes", default="100M,1G")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--dir", default=os.environ.get("LUMEVARA_BENCH_DIR")
                        or "/tmp/lumevara-bench")
    parser.add_argument("--no-peers", action="store_true", help="leave geany and kate out")
    args = parser.parse_args()

    ensure_tools(not args.no_peers)
    home = tempfile.mkdtemp(prefix="gui-open-")
    machine = machine_program(home)
    programs = [("Lumevara", [os.path.abspath(args.lumevara)])]
    for named in args.program:
        name, path = named.split("=", 1)
        programs.append(("Lumevara " + name, [os.path.abspath(path)]))
    if not args.no_peers:
        # New instances with private settings: no reuse of a running one, no session restore.
        programs.append(("geany", ["geany", "-i", "-c", os.path.join(home, "geany")]))
        programs.append(("kate", ["kate", "-n"]))
    sizes = [parse_size(s) for s in args.sizes.split(",")]
    files = {size: web_source(args.dir, size) for size in sizes}

    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_STATE_HOME=home + "/state", XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", XDG_RUNTIME_DIR=home + "/run")
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    os.makedirs(home + "/run", mode=0o700, exist_ok=True)
    results = {}  # (size, name) -> [(seconds, kib)]
    refused = {}  # (size, name) -> launches the X server turned away
    try:
        for round_index in range(args.rounds):
            for size in sizes:
                path = files[size]
                order = programs[round_index % len(programs):] + \
                    programs[:round_index % len(programs)]
                warm(path)
                results.setdefault((size, "Maschine"), []).append(machine_run(machine, path))
                for name, command in order:
                    warm(path)
                    try:
                        for attempt in range(3):
                            try:
                                result = measure(command + [path], env)
                                break
                            except XConnectionRefused:
                                refused[(size, name)] = refused.get((size, name), 0) + 1
                                print("round %d, %s, %s: X server closed the connection, again"
                                      % (round_index + 1, size_label(size), name),
                                      file=sys.stderr, flush=True)
                                warm(path)
                        else:
                            raise RuntimeError("the X server refused three launches")
                    except RuntimeError as error:
                        print("round %d, %s, %s: %s" % (round_index + 1, size_label(size), name,
                                                        error), file=sys.stderr, flush=True)
                        continue
                    results.setdefault((size, name), []).append(result)
                    print("round %d, %s, %-18s %6.2f s %6d MB (window after %.2f s)" %
                          (round_index + 1, size_label(size), name + ":", result[0],
                           result[1] // 1024, result[2]), file=sys.stderr, flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)

    names = ["Maschine"] + [name for name, _ in programs]
    print("| Datei | Programm | bis ruhig (Median) | min–max | x Lumevara | Fenster da (Median) | "
          "CPU-Zeit (Median) | Spitze (Median) | x Lumevara | Spitze / Datei | Läufe | "
          "X-Abbrüche |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for size in sizes:
        ours = results.get((size, "Lumevara"))
        ours_time = statistics.median(r[0] for r in ours) if ours else None
        ours_peak = statistics.median(r[1] for r in ours) if ours else None
        for name in names:
            runs = results.get((size, name))
            if not runs:
                print("| %s | %s | – | – | – | – | – | – | – | – | 0 | %d |"
                      % (size_label(size), name, refused.get((size, name), 0)))
                continue
            times = [r[0] for r in runs]
            peak = statistics.median(r[1] for r in runs)
            t = statistics.median(times)
            mapped = statistics.median(r[2] for r in runs)
            cpu = statistics.median(r[3] for r in runs)
            print("| %s | %s | %.2f s | %.2f–%.2f s | %s | %.2f s | %.2f s | %d MB | %s | %.2f | %d "
                  "| %d |"
                  % (size_label(size), name, t, min(times), max(times),
                     "%.2f" % (t / ours_time) if ours_time else "–", mapped, cpu, peak // 1024,
                "%.2f" % (peak / ours_peak) if ours_peak else "–",
                peak * 1024 / size, len(runs), refused.get((size, name), 0)))


if __name__ == "__main__":
    main()
