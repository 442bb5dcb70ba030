#!/usr/bin/env bash
# Bootstraps the machine, builds the whole suite with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (the "Sanitize" build type picks clang: CMakeLists.txt), runs the
# tests with CTest and reports the run's budget (scripts/ci_budget.sh).
#
#   scripts/test.sh [--all] [ctest arguments...]
#
# By default every test but those labelled "slow" (the full forms of the model-fitting and
# calibration runs) runs; --all runs them too (alone: ctest -L slow in the build folder).
# The budget is a report: its verdict changes the exit status only with VEK_BUDGET_STRICT=1 (the
# times of a shared machine vary too much for a pass or fail of the suite to hang on them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VEK_TEST_BUILD_DIR:-$root/build-test}"
jobs="${VEK_JOBS:-$(nproc)}"
# CTest runs more tests at once than there are cores on a small machine: much of the test phase
# waits (time-outs, windows under Xvfb, services on loopback), so four at a time keep two cores
# busy. VEK_TEST_JOBS sets the count.
test_jobs="${VEK_TEST_JOBS:-$(( jobs < 4 ? 4 : jobs ))}"

select=(-LE slow)
args=()
for a in "$@"; do
  if [ "$a" = --all ]; then select=(); else args+=("$a"); fi
done

"$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$build" -G Ninja -DVEK_SANITIZE=ON -DVEK_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Sanitize >/dev/null
cmake --build "$build" -j "$jobs"
# A first run in a build folder has no times of earlier runs: CTest's cost data is seeded with an
# order of the tests from their measured wall and processor seconds (scripts/test_order.py), so
# the tests that mostly wait start between the busy ones and the long ones start early.
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  python3 "$root/scripts/test_order.py" --seed > "$costs.new"
  mv "$costs.new" "$costs"
fi
status=0
(cd "$build" && ctest --output-on-failure -j "$test_jobs" ${select[@]+"${select[@]}"} ${args[@]+"${args[@]}"}) || status=$?
budget=0
"$root/scripts/ci_budget.sh" "$build" || budget=$?
if [ "$budget" -ne 0 ]; then
  echo "test.sh: the run is over its time budget (scripts/ci_budget.sh above)" >&2
  if [ "${VEK_BUDGET_STRICT:-0}" = 1 ] && [ "$status" -eq 0 ]; then status=$budget; fi
fi
exit "$status"
