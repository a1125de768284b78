#!/usr/bin/env bash
# Sets up the machine, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them, then builds the threaded tests
# with ThreadSanitizer and runs those again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=address
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=thread -DKORVEL_BUILD_BENCHMARKS=OFF
cmake --build build/tsan -j "$jobs" --target korvel_threaded_tests
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L threaded
