#!/usr/bin/env python3
"""The order CTest starts the default tests in on a build folder's first run.

scripts/test_costs.txt holds, for each default test of 2 s or more, the wall and processor seconds
it took run on its own. Four at a time on two cores the test phase is processor-bound, yet many
tests mostly wait (windows under Xvfb, services on loopback and their time-outs): started
together, as "longest first" starts them, they leave the cores half idle for minutes. So the
waiting tests (under half a processor) start between the busy ones, one to every two, each kind
longest first, and the short tests the table leaves out come last. Later runs in the same build
folder follow CTest's own record of their times.

  scripts/test_order.py --seed [TABLE]               CTest's cost data in that order (stdout)
  scripts/test_order.py --measure BUILD_DIR [JOBS]   the table: each default test run alone with
                                                     ctest, JOBS at a time (default 4)
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "test_costs.txt")
WAITING_SHARE = 0.5   # processor seconds per wall second under which a test mostly waits
BUSY_PER_WAITING = 2  # busy tests started after each waiting one
MIN_WALL_S = 2.0      # shorter tests are left out of the table


def read_table(lines):
    """{name: (wall_s, cpu_s)} from the table's lines; a malformed line is a ValueError naming it."""
    table = {}
    for number, line in enumerate(lines, 1):
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        fields = text.split()
        try:
            if len(fields) != 3:
                raise ValueError("expected: name wall_seconds processor_seconds")
            name, wall, cpu = fields[0], float(fields[1]), float(fields[2])
            if not (wall >= 0 and cpu >= 0):
                raise ValueError("seconds must be zero or more")
            if name in table:
                raise ValueError("test %s listed twice" % name)
        except ValueError as e:
            raise ValueError("line %d: %s: %r" % (number, e, line.rstrip("\n"))) from None
        table[name] = (wall, cpu)
    return table


def start_order(table):
    """The table's tests in the order they start: one waiting test, then two busy ones, and so on."""
    def longest_first(names):
        return sorted(names, key=lambda n: (-table[n][0], n))

    def waits(name):
        wall, cpu = table[name]
        return cpu < WAITING_SHARE * wall

    waiting = longest_first([n for n in table if waits(n)])
    busy = longest_first([n for n in table if not waits(n)])
    order = []
    while waiting or busy:
        if waiting:
            order.append(waiting.pop(0))
        for _ in range(BUSY_PER_WAITING):
            if busy:
                order.append(busy.pop(0))
    return order


def cost_data(order):
    """CTest's cost data (Testing/Temporary/CTestCostData.txt): costs falling in start order."""
    lines = ["%s 1 %d" % (name, len(order) - i) for i, name in enumerate(order)]
    return "\n".join(lines + ["---"]) + "\n"


def default_tests(build):
    listing = subprocess.run(["ctest", "-N", "-LE", "slow"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    return re.findall(r"^\s*Test\s+#\d+: (\S+)$", listing, re.M)


def run_alone(build, name):
    """(wall_s, cpu_s, passed) of one test run by ctest; the processor time is ctest's and its children's."""
    start = time.monotonic()
    proc = subprocess.Popen(["ctest", "-R", "^%s$" % re.escape(name)], cwd=build,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime, proc.returncode == 0


def measure(build, jobs, min_wall=MIN_WALL_S, out=sys.stdout):
    names = default_tests(build)
    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        runs = dict(zip(names, pool.map(lambda name: run_alone(build, name), names)))
    results = {name: (wall, cpu) for name, (wall, cpu, _) in runs.items()}
    failed = [name for name, (_, _, passed) in runs.items() if not passed]
    out.write("# Each default test run on its own: wall seconds and processor seconds (the test's and its\n"
              "# children's), from `scripts/test_order.py --measure BUILD_DIR JOBS` on a Sanitize build.\n"
              "# scripts/test.sh orders a build folder's first CTest run with it. Tests under %g s are\n"
              "# left out.\n" % min_wall)
    for name in sorted(results, key=lambda n: (-results[n][0], n)):
        wall, cpu = results[name]
        if wall >= min_wall:
            out.write("%s %.1f %.1f\n" % (name, wall, cpu))
    for name in failed:
        sys.stderr.write("test_order: %s failed while measured\n" % name)
    return not failed


def main(argv):
    if len(argv) >= 2 and argv[1] == "--seed" and len(argv) <= 3:
        path = argv[2] if len(argv) == 3 else TABLE
        with open(path, encoding="utf-8") as f:
            table = read_table(f)
        sys.stdout.write(cost_data(start_order(table)))
        return 0
    if len(argv) in (3, 4) and argv[1] == "--measure":
        return 0 if measure(argv[2], int(argv[3]) if len(argv) == 4 else 4) else 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (OSError, ValueError, subprocess.CalledProcessError) as e:
        sys.stderr.write("test_order: %s\n" % e)
        sys.exit(1)
