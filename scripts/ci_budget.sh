#!/usr/bin/env bash
# The time budget of the last CTest run in a build folder (default build-test), from the times
# CTest recorded (Testing/Temporary/LastTest.log): prints the ten slowest tests with their
# labels and the run's wall time, and fails when a test not labelled "slow" took more than 120 s
# or the run more than 25 minutes. The bounds are those of CI, a loaded machine with 2 cores; a
# test that needs more belongs under "slow" with a short form in the default run. It also shows the
# build's notes of generated data kept in the tree whose inputs changed (stale_kept.txt: made again
# by the build, minutes of a cold one).
#
#   scripts/ci_budget.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${VEK_TEST_BUILD_DIR:-$root/build-test}}"
log="$build/Testing/Temporary/LastTest.log"
if [ ! -f "$log" ]; then
  echo "ci_budget: no CTest run in $build ($log missing)" >&2
  exit 2
fi
# The labels from the build's test files (ctest itself would write over LastTest.log).
labels="$(cmake -DBUILD="$build" -DLIST=ON -P "$root/cmake/check_test_labels.cmake")"
VEK_BUDGET_LABELS="$labels" VEK_STALE_KEPT="$build/stale_kept.txt" exec python3 - "$log" <<'PY'
import datetime, os, re, sys

TEST_LIMIT_S = 120
RUN_LIMIT_S = 25 * 60

labels = {}
for line in os.environ['VEK_BUDGET_LABELS'].splitlines():
    name, _, shown = line.partition('\t')
    labels[name] = [l for l in shown.split(',') if l]

times, current, start, end = {}, None, None, None
with open(sys.argv[1], errors='replace') as f:
    for line in f:
        m = re.match(r'\d+/\d+ Test: (.+)$', line.rstrip('\n'))
        if m:
            current = m.group(1)
            continue
        m = re.match(r'Test time =\s*([0-9.]+) sec', line)
        if m and current:
            times[current] = float(m.group(1))
            current = None
            continue
        m = re.match(r'(Start|End) testing: (.+)$', line.strip())
        if m:
            try:  # "Dec 18 03:40 UTC"
                when = datetime.datetime.strptime(' '.join(m.group(2).split()[:3]), '%b %d %H:%M')
            except ValueError:
                when = None
            if m.group(1) == 'Start':
                start = when
            else:
                end = when

if not times:
    print('ci_budget: the last CTest run recorded no test times', file=sys.stderr)
    sys.exit(2)

slowest = sorted(times.items(), key=lambda kv: -kv[1])[:10]
print(f'ci_budget: {len(times)} tests in the last run; the ten slowest:')
for name, s in slowest:
    print(f'  {s:8.1f} s  {name} [{",".join(labels.get(name, [])) or "no labels"}]')
failed = False
over = [(n, s) for n, s in times.items() if s > TEST_LIMIT_S and 'slow' not in labels.get(n, [])]
for name, s in sorted(over, key=lambda kv: -kv[1]):
    print(f'ci_budget: {name} took {s:.1f} s, over {TEST_LIMIT_S} s, and is not labelled "slow"')
    failed = True
if start and end:
    wall = (end - start).total_seconds()
    if wall < 0:  # across a year's end
        wall += 365 * 24 * 3600
    # CTest writes the run's start and end to the minute.
    print(f'ci_budget: the run took {wall / 60:.0f} minutes of wall time (to the minute), '
          f'{sum(times.values()) / 60:.1f} minutes of test time')
    if wall > RUN_LIMIT_S:
        print(f'ci_budget: the run took more than {RUN_LIMIT_S // 60} minutes')
        failed = True
else:
    print('ci_budget: the log has no start and end of the run', file=sys.stderr)
    failed = True
stale = os.environ.get('VEK_STALE_KEPT', '')
if stale and os.path.isfile(stale):
    with open(stale, errors='replace') as f:
        notes = [l.rstrip('\n') for l in f if l.strip()]
    for note in notes:
        print(f'ci_budget: stale kept data (made again by the build): {note}')
print('ci_budget: ' + ('over budget' if failed else 'within budget'))
sys.exit(1 if failed else 0)
PY
