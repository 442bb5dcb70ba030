#!/usr/bin/env bash
# Bootstraps the machine, builds the whole suite with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test with CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VEK_TEST_BUILD_DIR:-$root/build-test}"
jobs="${VEK_JOBS:-$(nproc)}"

"$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$build" -G Ninja -DVEK_SANITIZE=ON -DVEK_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Sanitize >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
