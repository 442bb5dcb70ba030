#!/usr/bin/env bash
# Fuzzes one target of fuzz/ with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh TARGET [SECONDS]     fuzz TARGET (fuzz/TARGET_fuzz.cpp) for SECONDS (default 60)
#   scripts/fuzz.sh --list               the targets
# The clang build lives in $VEK_FUZZ_BUILD_DIR (default <repo>/build-fuzz). New inputs go to a work
# corpus outside the tree, $VEK_FUZZ_WORK_DIR/TARGET/corpus (default ~/.cache/vek-fuzz), which
# starts from the checked-in seeds of fuzz/corpus/TARGET; a finding is written to
# $VEK_FUZZ_WORK_DIR/TARGET/findings. Once a finding is mended, copy it into fuzz/corpus/TARGET
# as a regression input: CTest replays that folder in every sanitized build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "--list" ]; then
  for f in "$root"/fuzz/*_fuzz.cpp; do basename "$f" _fuzz.cpp; done
  exit 0
fi
target="${1:?usage: scripts/fuzz.sh TARGET [SECONDS] | --list}"
seconds="${2:-60}"
if [ ! -f "$root/fuzz/${target}_fuzz.cpp" ]; then
  echo "fuzz: no target $target (scripts/fuzz.sh --list)" >&2
  exit 2
fi
build="${VEK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
work="${VEK_FUZZ_WORK_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vek-fuzz}/$target"

"$root/scripts/bootstrap.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  # Optimised code with line tables: the fuzzer runs many times faster than at -O0.
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVEK_FUZZ=ON -DVEK_SANITIZE=ON \
    -DVEK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_C_FLAGS_SANITIZE="-O1 -gline-tables-only" \
    -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -gline-tables-only" >/dev/null
fi
cmake --build "$build" -j "${VEK_JOBS:-4}" --target "fuzz_$target"

mkdir -p "$work/corpus" "$work/findings"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
if [ "$target" = dui_layout ]; then
  export LSAN_OPTIONS="suppressions=$root/platform/dui/lsan.supp"
fi
cd "$work"
exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=25 \
  -artifact_prefix="$work/findings/" -print_final_stats=1 "$work/corpus" "$root/fuzz/corpus/$target"
