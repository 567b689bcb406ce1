#!/usr/bin/env bash
# Sets everything up, builds, and runs the console program.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMIRSAND_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target MirsandCli

build/src/console/MirsandCli -help
