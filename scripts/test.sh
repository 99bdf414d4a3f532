#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan into build-test/
# and runs every test on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Assertions stay on; line tables are enough for the sanitizers' stack traces and build faster.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEVARA_SANITIZE=ON \
  -DLUMEVARA_TESTS=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
cmake --build build-test
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-test
ctest --output-on-failure -j2 "$@"
