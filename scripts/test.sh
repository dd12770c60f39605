#!/usr/bin/env bash
# Installs what the build needs, then builds and runs every test twice: once as a normal build
# with warnings as errors, once under AddressSanitizer and UndefinedBehaviorSanitizer.
# Exits non-zero on the first failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/scripts/install-deps.sh"

jobs="$(nproc)"
build_and_test() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DKESTRUNE_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error
}

echo "== release build and tests"
build_and_test build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== sanitizer build and tests"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build_and_test build/sanitize -DCMAKE_BUILD_TYPE=Debug -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCHMARKS=OFF

if [[ -x "$root/scripts/fuzz.sh" ]]; then
  echo "== bounded fuzz runs"
  "$root/scripts/fuzz.sh"
fi
echo "All tests passed."
