#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh rsync unison
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)" --target log_bench engine_bench tandrel \
    progress_bench
./build-bench/bench/log_bench
./build-bench/bench/engine_bench "$@"
./build-bench/bench/progress_bench "$@"
