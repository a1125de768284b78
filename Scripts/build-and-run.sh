#!/usr/bin/env bash
# Sets up the machine, builds the game in release and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCHMARKS=OFF
cmake --build build/release --target Game
exec ./Bin/release/Korvel "$@"
