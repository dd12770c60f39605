#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build directory and runs each for a bounded
# time (FUZZ_SECONDS, default 60). Exits non-zero when a target finds a crash, a hang or a
# sanitizer report; the failing input is left in build/fuzz/findings/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds="${FUZZ_SECONDS:-60}"
build="$root/build/fuzz"

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DKESTRUNE_FUZZERS=ON -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)" --target server_frame_fuzzer

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_fuzzer() {
  local name="$1" seeds="$2" dict="$3"
  local work="$build/corpus/$name" findings="$build/findings/$name"
  mkdir -p "$work" "$findings"
  echo "== fuzzing $name for ${seconds}s"
  # The working corpus comes first: new inputs are written there, never into the seeds.
  "$build/tide-link/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -dict="$dict" -artifact_prefix="$findings/" -print_final_stats=1 \
    "$work" "$seeds"
}

run_fuzzer server_frame_fuzzer "$root/tide-link/fuzz/corpus/server_frame" \
  "$root/tide-link/fuzz/server_frame.dict"
