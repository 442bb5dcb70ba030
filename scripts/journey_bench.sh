#!/usr/bin/env bash
# The student's waits on the read-aloud journey, in an optimised build: runs the whole journey
# (VEK_JOURNEY=full) N times (default 5) and prints the median, minimum and maximum of each
# figure the journey writes:
#   start_to_first_window        client started → its first window (the school's announcement)
#   signin_to_main_window        login pressed → main window with the catalogue
#   paper_click_to_item_window   paper clicked → item window (package download included)
#   play_to_first_item           start pressed → first item playing
#   answer_end_to_score_shown    last answer ended ("正在评分" shown) → scores shown
#
#   scripts/journey_bench.sh [build folder] [runs]
#
# The build folder (default build-bench) is RelWithDebInfo without the sanitizers: the product is
# built whole first, as scripts/run.sh builds it (the journey starts the staged installation,
# whose libraries and engine home are loaded at run time), then the tests are switched on and only
# the journey is added.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
runs="${2:-5}"
jobs="${VEK_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -G Ninja -DVEK_SANITIZE=OFF -DVEK_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
cmake -S "$root" -B "$build" -DVEK_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target journey_test -j "$jobs"

figures="$(mktemp /tmp/vek-journey-bench-XXXXXX)"
trap 'rm -f "$figures"' EXIT
for i in $(seq 1 "$runs"); do
  echo "journey_bench: run $i of $runs"
  (cd "$build" && VEK_JOURNEY=full VEK_JOURNEY_TIMINGS="$figures" \
    ctest -R '^journey_ReadAloudJourney$' --output-on-failure >/dev/null) ||
    { echo "journey_bench: run $i failed (ctest -R journey_ReadAloudJourney in $build)" >&2; exit 1; }
done

echo "figure median min max (ms, $runs runs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
sort -k1,1 -k2,2n "$figures" | awk -f "$root/scripts/median_figures.awk"
