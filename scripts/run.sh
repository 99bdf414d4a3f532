#!/usr/bin/env bash
# Installs what is missing, builds Lumevara into build/ and starts it, optionally with a file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEVARA_TESTS=OFF
cmake --build build --target lumevara
exec build/lumevara "$@"
