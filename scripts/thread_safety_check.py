#!/usr/bin/env python3
"""The thread-safety analysis of the build (CTest thread_safety_flags_test).

    thread_safety_check.py ROOT BUILD

Under clang every file of the build is compiled with -Wthread-safety -Werror=thread-safety
(CMakeLists.txt), so a fault of the annotations (platform/base/thread_annotations.h) fails the build
where it is. This check holds that in place: every compile command of BUILD/compile_commands.json
runs clang with both flags, and the command the build gives an annotated file of the platform
(platform/base/mutex.h's users), run on a small file that reads a guarded member without its lock,
refuses it with the analysis' error, while the same file taking the lock compiles. Fails with what
it found otherwise (a compile without the flags, annotations that expand to nothing, a compiler
that is not clang).
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

FLAGS = ("-Wthread-safety", "-Werror=thread-safety")
DROPPED_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}

# The planted fault and its mended twin: the guarded counter read with and without its lock.
FIXTURE = """#include "platform/base/mutex.h"
namespace {
class Counter {
 public:
  int Read() {
    %s
    return value_;
  }
 private:
  vek::Mutex mutex_;
  int value_ GUARDED_BY(mutex_) = 0;
};
}  // namespace
int ThreadSafetyFixtureRead() { Counter c; return c.Read(); }
"""
PLANTED = FIXTURE % ""
MENDED = FIXTURE % "vek::MutexLock lock(mutex_);"


def arguments(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def compiler_of(args):
    """The compiler of a command, past a launcher (env VAR=... ccache clang++ ...)."""
    for a in args:
        base = os.path.basename(a)
        if base in ("env", "ccache") or "=" in a:
            continue
        return a
    return ""


def syntax_only(args, source):
    """The command of an entry, on another source, syntax only."""
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in DROPPED_WITH_VALUE:
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.endswith((".cxx", ".cpp", ".cc", ".c")):
            continue
        out.append(a)
    return out + ["-fsyntax-only", source]


def platform_product(path, root, build):
    """A product source of the platform folder, or a unity unit of one of its libraries."""
    real = os.path.realpath(path)
    for base in (build, root):
        rel = os.path.relpath(real, base).replace(os.sep, "/")
        if rel.startswith("platform/") and real.endswith((".cpp", ".cxx")) and "_test" not in rel:
            return True
    return False


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(argv[1])
    build = os.path.realpath(argv[2])
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    errors = []
    platform_entry = None
    for e in entries:
        args = arguments(e)
        compiler = os.path.basename(compiler_of(args))
        missing = [f for f in FLAGS if f not in args]
        if "clang" not in compiler:
            errors.append(f"{e['file']}: compiled by {compiler or '?'}, not clang")
        elif missing:
            errors.append(f"{e['file']}: compiled without {' '.join(missing)}")
        if platform_entry is None and platform_product(e["file"], root, build):
            platform_entry = e
    if platform_entry is None:
        errors.append("no compile command of a platform source in the build")
    else:
        args = arguments(platform_entry)
        with tempfile.TemporaryDirectory(prefix="thread_safety.") as folder:
            for name, text, refused in (("planted", PLANTED, True), ("mended", MENDED, False)):
                path = os.path.join(folder, name + ".cpp")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                done = subprocess.run(syntax_only(args, path), cwd=platform_entry["directory"],
                                      capture_output=True, text=True)
                said = done.stderr.strip()
                if refused and (done.returncode == 0 or "-Werror,-Wthread-safety" not in said):
                    errors.append("a guarded member read without its lock was not refused by the "
                                  f"thread-safety analysis (exit {done.returncode}):\n{said}")
                if not refused and done.returncode != 0:
                    errors.append(f"the same read under its lock did not compile:\n{said}")
    for e in errors:
        print(e, file=sys.stderr)
    if not errors:
        print(f"{len(entries)} compile commands run clang with {' '.join(FLAGS)}; "
              "a planted unguarded read is refused")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
