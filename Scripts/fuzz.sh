#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 and libFuzzer (build/fuzz) and fuzzes
# them, one after another, niced so that the machine stays usable. Not part
# of the test command: the tests replay each target's corpus instead.
#
#   Scripts/fuzz.sh [--seconds N] [--parallel N] [--merge] [Target ...]
#
# --seconds N  fuzzing time per target (default: each target's share of an
#              hour, below); --parallel N  fuzz N targets at a time (default
#              1); --merge  afterwards, replace each target's
#              committed corpus (Tests/Fuzz/Corpus/<Target>) by the smallest
#              set of inputs that covers what the old corpus and this run's
#              finds cover. Findings go to build/fuzz/findings/<Target>/, a
#              summary of time and executions per target to
#              build/fuzz/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

# Seconds per target when no --seconds is given: an hour in all, more for
# the readers with more structure.
declare -A SHARE=(
  [FbxReader]=480 [FbxImport]=420 [Level]=300 [Canvas]=240 [JsonDocument]=240
  [ScriptGraph]=240 [ShaderCompile]=120 [Material]=180 [AudioBank]=180 [HlslDeclarations]=60
  [Dds]=150 [CursorBitmap]=150 [Config]=90 [GameData]=90
  [LevelComponents]=180 [ParticleSystem]=180 [StateMachine]=150 [Navmesh]=150)

seconds=""
parallel=1
merge=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --parallel) parallel="$2"; shift 2 ;;
    --merge) merge=1; shift ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  targets=(FbxReader FbxImport Level Canvas JsonDocument ScriptGraph ShaderCompile Material AudioBank HlslDeclarations Dds CursorBitmap Config GameData
           LevelComponents ParticleSystem StateMachine Navmesh)
fi

# The project's packages, then the fuzzing compiler and its runtime.
bash Scripts/setup.sh
if ! command -v clang++-14 >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends clang-14 libclang-rt-14-dev
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=fuzzer \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DKORVEL_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
nice -n 15 cmake --build build/fuzz --target "${targets[@]/#/Fuzz}" -- -l 12

# libFuzzer options: a hang of 20 s is a finding; the heap allowance of each
# target (Tests/Fuzz/FuzzTarget.h) catches allocations out of proportion to
# the input, the RSS limit anything that slips past it.
options=(-max_len=65536 -timeout=20 -rss_limit_mb=3072 -close_fd_mask=1 -print_final_stats=1)
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1:allocator_may_return_null=0"
export SDL_VIDEODRIVER=offscreen

summary=build/fuzz/summary.txt
: > "$summary"

# Fuzzes one target; its result line goes to the summary, a finding makes it
# fail.
fuzz_one() {
  local t=$1
  local work=build/fuzz/corpus/$t
  local findings=build/fuzz/findings/$t
  mkdir -p "$work" "$findings"
  local time=${seconds:-${SHARE[$t]:-300}}
  local seeds=(Tests/Fuzz/Corpus/$t)
  [ -d Tests/Fuzz/Regressions/$t ] && seeds+=(Tests/Fuzz/Regressions/$t)
  local log=build/fuzz/$t.log
  local result=0
  echo "== $t: $time s"
  local start end runs
  start=$(date +%s)
  if ! nice -n 15 build/fuzz/Fuzz/Fuzz$t "${options[@]}" -max_total_time="$time" \
       -artifact_prefix="$findings/" "$work" "${seeds[@]}" >"$log" 2>&1; then
    result=1
    echo "   $t finding: see $log and $findings/"
  fi
  end=$(date +%s)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  echo "$t: $((end - start)) s, $runs executions$([ $result -eq 0 ] || echo ', FINDING')" | tee -a "$summary"
  if [ "$merge" -eq 1 ]; then
    local fresh=build/fuzz/merged/$t
    rm -rf "$fresh"
    mkdir -p "$fresh"
    nice -n 15 build/fuzz/Fuzz/Fuzz$t -merge=1 -max_len=65536 -timeout=20 -rss_limit_mb=3072 -close_fd_mask=1 \
      "$fresh" Tests/Fuzz/Corpus/$t "$work" >"build/fuzz/$t.merge.log" 2>&1
    rm -rf "Tests/Fuzz/Corpus/$t"
    mv "$fresh" "Tests/Fuzz/Corpus/$t"
  fi
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
    sleep 1
  done
  fuzz_one "$t" &
done
wait
status=0
grep -q FINDING "$summary" && status=1
# Scratch folders of fuzz processes that ended without their own clean-up
# (after a finding); folders of processes still running stay.
for folder in /dev/shm/korvel-fuzz-* /tmp/korvel-fuzz-*; do
  [ -d "$folder" ] || continue
  pid=${folder##*-}
  kill -0 "$pid" 2>/dev/null || rm -rf "$folder"
done
exit $status
