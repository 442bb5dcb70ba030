#!/usr/bin/env python3
"""build_forms.py's reading of the build commands the docs name (CTest build_forms_script_test): a
command wrapped over lines is read whole, each known form is told apart, and a command of a form
the check does not know fails it."""
import os
import tempfile
import unittest

import build_forms


class FormsTest(unittest.TestCase):
    def test_each_command_is_of_its_form(self):
        cases = [
            ("the test build", "-S . -B b -G Ninja -DVEK_SANITIZE=ON -DVEK_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Sanitize",
             "test"),
            ("Release, tests by default", "-S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release", "gcc-tests"),
            ("RelWithDebInfo by default", "-S . -B b -DVEK_BUILD_TESTS=ON", "gcc-tests"),
            ("the product build", "-S . -B b -DVEK_SANITIZE=OFF -DVEK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo",
             "gcc"),
            ("the fuzz build", "-S . -B b -DVEK_FUZZ=ON -DVEK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize", "fuzz"),
            ("ThreadSanitizer by hand", "-S . -B b -DCMAKE_CXX_FLAGS=-fsanitize=thread", "tsan"),
            ("the sanitizers in a g++ build", "-S . -B b -DVEK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Release", None),
            ("another build type", "-S . -B b -DCMAKE_BUILD_TYPE=MinSizeRel", None),
            ("flags of its own", "-S . -B b -DCMAKE_CXX_FLAGS=-O3", None),
            ("the test build without its tests", "-S . -B b -DVEK_SANITIZE=ON -DVEK_BUILD_TESTS=OFF "
             "-DCMAKE_BUILD_TYPE=Sanitize", None),
        ]
        for what, command, form in cases:
            with self.subTest(what):
                self.assertEqual(build_forms.form_of(command.split()), form)

    def test_commands_are_read_whole_and_an_unknown_form_fails(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "docs"))
            os.makedirs(os.path.join(root, "scripts"))
            with open(os.path.join(root, "docs", "bench.md"), "w") as f:
                f.write("Run: `cmake -S . -B build-rel -G Ninja -DVEK_SANITIZE=OFF\n-DVEK_BUILD_TESTS=OFF "
                        "-DCMAKE_BUILD_TYPE=Release && cmake --build build-rel`.\n")
            with open(os.path.join(root, "scripts", "x.sh"), "w") as f:
                f.write('#!/bin/sh\ncmake -S "$root" -B "$build" -G Ninja -DVEK_SANITIZE=ON \\\n'
                        '  -DVEK_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Sanitize >/dev/null\n')
            commands = build_forms.named_commands(root)
            self.assertEqual([(rel, line, build_forms.form_of(args)) for rel, line, args in commands],
                             [("docs/bench.md", 1, "gcc"), ("scripts/x.sh", 2, "test")])
            self.assertEqual(build_forms.docs_errors(root), [])
            with open(os.path.join(root, "docs", "bench.md"), "a") as f:
                f.write("\nOr `cmake -S . -B b -DCMAKE_BUILD_TYPE=MinSizeRel`.\n")
            errors = build_forms.docs_errors(root)
            self.assertEqual(len(errors), 1)
            self.assertTrue(errors[0].startswith("docs/bench.md:4: cmake -S . -B b -DCMAKE_BUILD_TYPE=MinSizeRel"))


if __name__ == "__main__":
    unittest.main()
