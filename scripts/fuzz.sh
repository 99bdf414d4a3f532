#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan into build-fuzz/ and runs
# every target for TIME_SECONDS on its growing corpus (seeded by fuzz/make_corpus.sh).
# Usage: scripts/fuzz.sh TIME_SECONDS [TARGET...]
# Environment: FUZZ_PARALLEL=N runs N targets at once (default 1); FUZZ_NICE=N (default 10).
# Findings land in build-fuzz/findings/<target>/, logs in build-fuzz/logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh TIME_SECONDS [TARGET...]}
shift
parallel=${FUZZ_PARALLEL:-1}
niceness=${FUZZ_NICE:-10}
build=build-fuzz

clang=$(command -v clang++-14 || command -v clang++)
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

targets=("$@")
if ((${#targets[@]} == 0)); then
  read -ra targets <<<"$(sed -n 's/^set(LUMEVARA_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/FuzzTargets.cmake)"
fi

bash fuzz/make_corpus.sh "$build/seeds"
mkdir -p "$build/logs"

run_target() {
  local name=$1
  local corpus="$build/corpus/$name" findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  case $name in
    loader | encoding) max_len=4096 ;;
    bracket) max_len=2048 ;;
    # Large records and long runs of them: the reader's caps and damage handling.
    journal) max_len=1048576 ;;
    *) max_len=1024 ;;
  esac
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    nice -n "$niceness" "$build/fuzz_$name" "$corpus" "$build/seeds/$name" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$build/logs/$name.log" 2>&1
  local status=$?
  local stats
  stats=$(grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+ +DONE' "$build/logs/$name.log" | tr '\n' ' ')
  echo "$name: exit $status; $stats"
  return $status
}

failed=0
running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
if ((failed)); then
  echo "Findings: see $build/findings/ and $build/logs/"
  exit 1
fi
