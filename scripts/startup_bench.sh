#!/usr/bin/env bash
# The start-up waits a student feels, in one optimised build and one run (docs/performance.md,
# "Start-up and the waits around it"):
#   1. startup_bench: pocketsphinx_continuous on 0.1 s of silence (Debian's en-us model, whole
#      process) beside pxeInitialize on a copy of the staged engine home, split by the start's
#      timing lines, and the staged EvalHost from its exec to its "callback";
#   2. score_cost_bench --pocketsphinx: what an answer costs in process against its audio, beside
#      pocketsphinx_continuous decoding the same answers;
#   3. client_startup_bench, once a run (each start meets a fresh installation): the staged Vek
#      against the demo school on a private X server, exec to its first window and the sign-in
#      reply to the main window and to its first page; medians, minima and maxima.
#
#   scripts/startup_bench.sh [build folder] [runs]        (default build-rel, 9 runs)
#   VEK_STARTUP_STAGE=DIR scripts/startup_bench.sh ...    (1. on another staged installation, e.g.
#                                                          a copy of an earlier build's stage)
#
# The build folder is Release without the sanitizers: the product is built whole first (the
# benchmarks start the staged installation, whose libraries and engine home are loaded at run
# time), then the tests are switched on and only the three benchmarks are added.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-rel}"
runs="${2:-9}"
jobs="${VEK_JOBS:-4}"

cmake -S "$root" -B "$build" -G Ninja -DVEK_SANITIZE=OFF -DVEK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"
cmake -S "$root" -B "$build" -DVEK_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target startup_bench score_cost_bench client_startup_bench -j "$jobs"

echo "== startup_bench ($(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%F %H:%M UTC'))"
stage_args=()
[ -n "${VEK_STARTUP_STAGE:-}" ] && stage_args=(--stage "$VEK_STARTUP_STAGE")
VEK_DISPLAY=headless "$build/tests/startup_bench" "$runs" "${stage_args[@]}"

echo
echo "== score_cost_bench --pocketsphinx (load $(cut -d' ' -f1-3 /proc/loadavg))"
"$build/tests/score_cost_bench" 5 --pocketsphinx

echo
echo "== client_startup_bench, $runs starts"
figures="$(mktemp /tmp/vek-startup-bench-XXXXXX)"
trap 'rm -f "$figures"' EXIT
for i in $(seq 1 "$runs"); do
  ASAN_OPTIONS=detect_leaks=0 VEK_JOURNEY_TIMINGS="$figures" "$build/tests/client_startup_bench" >"$figures.out" 2>&1 ||
    { cat "$figures.out" >&2; rm -f "$figures.out"; echo "client_startup_bench: run $i failed" >&2; exit 1; }
done
# The phases of the last start: the client's log lines and the service's requests.
grep '^ \|^client_startup_bench' "$figures.out" || true
rm -f "$figures.out"
echo "figure median min max (ms, $runs starts, load $(cut -d' ' -f1-3 /proc/loadavg))"
sort -k1,1 -k2,2n "$figures" | awk -f "$root/scripts/median_figures.awk"
