#!/usr/bin/env python3
"""The clang step of the tests (CTest thread_safety_test): compiles every annotated file of the
tree with clang's thread-safety analysis, warnings as errors.

    thread_safety_check.py ROOT BUILD [FILE...]

An annotated file is a product source (.cpp, .cc, .c; tests aside) that includes
platform/thread_annotations.h or platform/mutex.h itself, or includes a header of its own folder
that does (its own header, or the folder's shared state), and for an annotated header no such
source reaches, its own test (a template's members are analysed where they are instantiated)
or else the first product source that includes it through its headers. Each is compiled alone, syntax only, with the flags the build gives its target
(BUILD/compile_commands.json: the entry of the file, or of the unity unit that holds it) and
-Wthread-safety -Werror=thread-safety. FILE arguments (paths from ROOT) compile just those.
Fails when clang is missing, when an annotated file has no entry in the build, or when one does
not compile.
"""
import atexit
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ANNOTATION_HEADERS = ("platform/thread_annotations.h", "platform/mutex.h")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
SOURCE_EXTENSIONS = (".cpp", ".cc", ".c")
# Flags of the g++ build that clang does not take, or that have no meaning syntax only.
DROPPED = {"-Wno-maybe-uninitialized", "-fpch-preprocess", "-Winvalid-pch"}
DROPPED_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
CLANG_FLAGS = ["-fsyntax-only", "-Wthread-safety", "-Werror=thread-safety", "-Wno-unknown-warning-option"]


def includes(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return INCLUDE.findall(f.read())
    except OSError:
        return []


def annotated_sources(root):
    """The sources that use the annotations, relative to root."""
    direct = set()
    sources = []
    for here, dirs, files in os.walk(root):
        top = here == root
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not (top and d.startswith("build"))
                         and not os.path.isfile(os.path.join(here, d, "CMakeCache.txt")))
        for name in files:
            path = os.path.join(here, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if rel in ANNOTATION_HEADERS:
                continue
            if name.endswith((".h", ".hpp")) or name.endswith(SOURCE_EXTENSIONS):
                if any(h in ANNOTATION_HEADERS for h in includes(path)):
                    direct.add(rel)
                if name.endswith(SOURCE_EXTENSIONS):
                    sources.append(rel)
    product = [rel for rel in sorted(sources)
               if not re.search(r"_(test|bench|fuzz)\.(c|cc|cpp)$", rel) and not rel.startswith(("tools/", "fuzz/"))]
    out = []
    for rel in product:
        folder = os.path.dirname(rel)
        uses = includes(os.path.join(root, rel))
        if rel in direct or any(h in direct and os.path.dirname(h) == folder for h in uses):
            out.append(rel)
    # A header-only class (the engine's instance table, say) has no source of its own folder: the
    # first product source that reaches it through its includes compiles it.
    closure = {}

    def reached(rel):
        if rel not in closure:
            closure[rel] = set()
            for h in includes(os.path.join(root, rel)):
                if os.path.isfile(os.path.join(root, h)):
                    closure[rel] |= {h} | reached(h)
        return closure[rel]

    covered = set()
    for rel in out:
        covered |= reached(rel)
    for header in sorted(h for h in direct if h.endswith((".h", ".hpp")) and h not in covered):
        own_test = os.path.splitext(header)[0] + "_test.cpp"
        if own_test in sources and header in reached(own_test):
            user = own_test  # a template is analysed where it is instantiated: its test does all
        else:
            user = next((rel for rel in product if header in reached(rel)), None)
        if user is not None and user not in out:
            out.append(user)
            covered |= reached(user)
    return out


def unit_of(root, build, entries):
    """source (relative) -> compile command, through the unity units that hold the sources."""
    out = {}
    for e in entries:
        path = os.path.realpath(e["file"])
        command = e.get("command") or " ".join(shlex.quote(a) for a in e["arguments"])
        if path.startswith(os.path.realpath(build) + os.sep) and "/Unity/" in path:
            for inc in includes(path):
                real = os.path.realpath(inc)
                if real.startswith(os.path.realpath(root) + os.sep):
                    out.setdefault(os.path.relpath(real, root).replace(os.sep, "/"), (command, e["directory"]))
        elif path.startswith(os.path.realpath(root) + os.sep):
            out.setdefault(os.path.relpath(path, root).replace(os.sep, "/"), (command, e["directory"]))
    return out


def textual_pch(header, cache={}):
    """A copy of a precompiled head's header where clang finds no g++ .gch beside it."""
    if header not in cache:
        folder = tempfile.mkdtemp(prefix="thread_safety_pch.")
        atexit.register(shutil.rmtree, folder, True)
        copy = os.path.join(folder, os.path.basename(header))
        shutil.copyfile(header, copy)
        cache[header] = copy
    return cache[header]


def clang_command(clang, command, source):
    args = shlex.split(command)[1:]  # the compiler goes
    out = [clang]
    skip = False
    pch_next = False
    for a in args:
        if skip:
            skip = False
            continue
        if pch_next:
            pch_next = False
            out.append(textual_pch(a) if a.endswith("cmake_pch.hxx") else a)
            continue
        if a == "-include":
            pch_next = True
            out.append(a)
            continue
        if a in DROPPED_WITH_VALUE:
            skip = True
            continue
        if a in DROPPED or a in ("-c", "-MD", "-MMD") or a.endswith((".cxx", ".cpp", ".cc", ".c")):
            continue
        out.append(a)
    return out + CLANG_FLAGS + [source]


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(argv[1])
    build = os.path.realpath(argv[2])
    clang = shutil.which("clang++")
    if clang is None:
        print("clang++ is missing (scripts/packages.txt installs clang)", file=sys.stderr)
        return 1
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = unit_of(root, build, json.load(f))
    files = argv[3:] or annotated_sources(root)
    if not files:
        print("no annotated file found", file=sys.stderr)
        return 1
    errors = []
    jobs = []
    for rel in files:
        if rel not in commands:
            errors.append(f"{rel}: no compile command in the build (is it a source of a target?)")
            continue
        command, directory = commands[rel]
        jobs.append((rel, clang_command(clang, command, os.path.join(root, rel)), directory))

    def run(job):
        rel, cmd, directory = job
        done = subprocess.run(cmd, cwd=directory, capture_output=True, text=True)
        return rel, done.returncode, done.stderr

    workers = max(1, min(4, os.cpu_count() or 1))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for rel, code, stderr in pool.map(run, jobs):
            if code != 0:
                errors.append(f"{rel}: clang's thread-safety analysis refused it:\n{stderr.rstrip()}")
    for e in errors:
        print(e, file=sys.stderr)
    if not errors:
        print(f"{len(jobs)} annotated files compile with -Wthread-safety -Werror=thread-safety: "
              + ", ".join(r for r, _, _ in jobs))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
