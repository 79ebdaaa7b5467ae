#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them: bash scripts/bench.sh [ROUNDS] [--large]
# [--only ...] (the options go to engine_bench; ROUNDS also to progress_bench).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh rsync unison
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)" --target log_bench engine_bench tandrel \
    progress_bench gui_bench logview_bench
rounds=5
if [ "$#" -ge 1 ] && [[ "$1" =~ ^[0-9]+$ ]]; then rounds=$1; fi
./build-bench/bench/log_bench
./build-bench/bench/engine_bench "$@"
# The windows' figures on the offscreen platform: no display needed.
export QT_QPA_PLATFORM=offscreen
./build-bench/bench/progress_bench "$rounds"
./build-bench/bench/gui_bench
./build-bench/bench/logview_bench
