#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/), makes the input files and runs the side-by-side
# comparison of Lumevara, QScintilla, QPlainTextEdit and the machine's limits; prints one table.
#   LUMEVARA_BENCH_SMALL=1  quick run on 1 MB inputs only
#   LUMEVARA_BENCH_HUGE=1   adds the 1 GB input (minutes, and about 6 GB of memory)
#   LUMEVARA_BENCH_DIR      where the input files live (default /tmp/lumevara-bench)
#   LUMEVARA_BENCH_BUILD    build folder (default build-bench/ in the repository)
# Further arguments go to the benchmark program (e.g. --benchmark_filter=10MB/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build="${LUMEVARA_BENCH_BUILD:-build-bench}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEVARA_TESTS=OFF -DLUMEVARA_BENCH=ON
fi
cmake --build "$build" --target bench
export QT_QPA_PLATFORM=offscreen
"$build/bench/comparebench" --make-files
# A higher priority keeps other work on the machine from skewing single rounds, where allowed.
prio=()
if nice -n -5 true 2>/dev/null; then
  prio=(nice -n -5)
fi
"${prio[@]}" "$build/bench/comparebench" "$@"
