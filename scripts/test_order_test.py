#!/usr/bin/env python3
"""The first run's test order (CTest test_order_scripts_test): the table, the order, the cost data,
and the measurement on a small CTest folder of two tests, one that sleeps and one that computes."""
import io
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import test_order  # noqa: E402


def table(rows):
    return {name: (wall, cpu) for name, wall, cpu in rows}


class OrderTest(unittest.TestCase):
    def test_waiting_tests_start_between_busy_ones(self):
        cases = [
            ("mixed: one waiting, then two busy, each kind longest first",
             [("journey_a", 90, 20), ("journey_b", 60, 5), ("fit_a", 70, 70), ("fit_b", 40, 60),
              ("fit_c", 30, 30), ("fit_d", 10, 9)],
             ["journey_a", "fit_a", "fit_b", "journey_b", "fit_c", "fit_d"]),
            ("busy only: longest first", [("x", 5, 5), ("y", 50, 40), ("z", 20, 30)], ["y", "z", "x"]),
            ("more waiting tests than busy ones: the rest last, longest first",
             [("w1", 30, 1), ("w2", 50, 1), ("w3", 40, 1), ("b1", 10, 10)], ["w2", "b1", "w3", "w1"]),
            ("half a processor is busy; equal times by name", [("h", 10, 5), ("g", 10, 4.9), ("f", 10, 5)],
             ["g", "f", "h"]),
        ]
        for label, rows, expected in cases:
            with self.subTest(label):
                self.assertEqual(test_order.start_order(table(rows)), expected)

    def test_cost_data_falls_in_start_order(self):
        data = test_order.cost_data(["slow_one", "busy", "short"])
        self.assertEqual(data, "slow_one 1 3\nbusy 1 2\nshort 1 1\n---\n")
        self.assertEqual(test_order.cost_data([]), "---\n")

    def test_the_table_reads_comments_and_refuses_malformed_lines(self):
        good = ["# comment\n", "\n", "a 12.5 3.0  # trailing\n", "b 0 0\n"]
        self.assertEqual(test_order.read_table(good), {"a": (12.5, 3.0), "b": (0.0, 0.0)})
        for label, line in [("two fields", "a 12\n"), ("not a number", "a 12 x\n"),
                            ("negative", "a -1 2\n"), ("not a number at all", "a nan 1\n"),
                            ("listed twice", "b 1 1\n")]:
            with self.subTest(label), self.assertRaisesRegex(ValueError, r"^line 2: "):
                test_order.read_table(["b 3 3\n", line])

    def test_the_committed_table_reads(self):
        with open(test_order.TABLE, encoding="utf-8") as f:
            self.assertTrue(test_order.start_order(test_order.read_table(f)))


class MeasureTest(unittest.TestCase):
    """Two tests in a CTest folder written by hand: ctest runs them as it runs the build's."""

    def test_wall_and_processor_seconds_of_each_test(self):
        with tempfile.TemporaryDirectory() as build:
            py = sys.executable
            with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
                f.write('add_test(sleeper "%s" -c "import time; time.sleep(0.6)")\n' % py)
                f.write('add_test(computer "%s" -c "import time\\nt=time.process_time()\\n'
                        'while time.process_time()-t<0.6: pass")\n' % py)
                f.write('add_test(fails "%s" -c "raise SystemExit(3)")\n' % py)
                f.write('add_test(slow_one "%s" -c "pass")\n' % py)
                f.write('set_tests_properties(slow_one PROPERTIES LABELS slow)\n')
            out = io.StringIO()
            ok = test_order.measure(build, 2, min_wall=0.0, out=out)
            self.assertFalse(ok)  # "fails" failed
            rows = test_order.read_table(io.StringIO(out.getvalue()))
            self.assertEqual(sorted(rows), ["computer", "fails", "sleeper"])  # the slow label left out
            # Only what holds however loaded the machine is: a test's wall time grows with the load
            # and its processor time hardly does, so the computer may well look like a waiting test
            # (its share of a processor below one half) while the sleeper never looks busy.
            sleeper_wall, sleeper_cpu = rows["sleeper"]
            self.assertGreaterEqual(sleeper_wall, 0.6)
            self.assertGreaterEqual(rows["computer"][1], 0.6)
            self.assertLess(sleeper_cpu, rows["computer"][1])
            self.assertLess(sleeper_cpu, test_order.WAITING_SHARE * sleeper_wall)

    def test_the_command_line(self):
        script = os.path.join(HERE, "test_order.py")
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("w 30 1\nb 20 20\n")
        try:
            seed = subprocess.run([sys.executable, script, "--seed", f.name], capture_output=True, text=True)
            self.assertEqual((seed.returncode, seed.stdout), (0, "w 1 2\nb 1 1\n---\n"))
            with open(f.name, "a") as g:
                g.write("broken\n")
            bad = subprocess.run([sys.executable, script, "--seed", f.name], capture_output=True, text=True)
            self.assertEqual(bad.returncode, 1)
            self.assertIn("line 3", bad.stderr)
            usage = subprocess.run([sys.executable, script], capture_output=True, text=True)
            self.assertEqual(usage.returncode, 2)
        finally:
            os.unlink(f.name)


if __name__ == "__main__":
    unittest.main()
