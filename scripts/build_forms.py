#!/usr/bin/env python3
"""The build forms the docs and scripts name, and a check that each builds (CTest
build_forms_check, build_forms_full_test).

    build_forms.py ROOT list                  the forms every "cmake -S" command names
    build_forms.py ROOT check SCRATCH         (the default run) every named command is of a known
                                              form; the fuzz form and the g++ form with tests
                                              configure (the test build is CI's own, the product
                                              form product_configure_test's); the g++ form
                                              compiles the files that differ by form
    build_forms.py ROOT full SCRATCH [JOBS]   (label slow) every translation unit of each g++
                                              form compiles

The test build (clang, the sanitizers, the standard headers precompiled for every library) hides
what the other forms meet: a file that relies on the precompiled headers for a standard header it
does not include, g++'s own errors, a CMake branch of another build type. The default run cannot
afford the g++ forms whole (every unit of one form is about 50 processor minutes), so it checks what
differs by form cheaply: the configure step of each form, and with g++ the files whose compile
depends on the form (the helper objects linked into every program of a form, cmake/*.cpp and the
fuzz replayer; the files whose code asks which compiler, sanitizer or assertion mode it is built
with). The full check, under the label slow, compiles every unit of each g++ form with
-fsyntax-only (no objects: a few megabytes of disk beside the configured folder).
"""
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# A form: what sets it apart, from the options of its "cmake -S" command.
#   (compiler, tests, fuzz, sanitizers)
FORMS = {
    "test": "the test build: clang, the sanitizers, the tests (scripts/test.sh, CI)",
    "fuzz": "the fuzz build: clang, libFuzzer and the sanitizers (scripts/fuzz.sh)",
    "gcc-tests": "the g++ build with the tests and benches (Release or RelWithDebInfo: build-rel)",
    "gcc": "the g++ product build without tests (scripts/run.sh's build/, the benches of whole programs)",
    "tsan": "the g++ build with ThreadSanitizer's flags given by hand (docs/performance.md)",
}
# The options each form is configured with by the check (its scratch folder's).
CONFIGURE = {
    "fuzz": ["-DVEK_FUZZ=ON", "-DVEK_SANITIZE=ON", "-DVEK_BUILD_TESTS=OFF", "-DCMAKE_BUILD_TYPE=Sanitize"],
    "gcc-tests": ["-DVEK_BUILD_TESTS=ON", "-DCMAKE_BUILD_TYPE=Release"],
    "gcc": ["-DVEK_SANITIZE=OFF", "-DVEK_BUILD_TESTS=OFF", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
    "tsan": ["-DVEK_BUILD_TESTS=ON", "-DCMAKE_C_FLAGS=-fsanitize=thread -O1", "-DCMAKE_CXX_FLAGS=-fsanitize=thread -O1",
             "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread", "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread"],
}
QUICK_CONFIGURE = ("fuzz", "gcc-tests")  # tsan is gcc-tests with flags of its own; the product
# form configures in CTest product_configure_test
FULL = ("gcc-tests",)  # every product file is in it too

DOC_FOLDERS = ("docs", "scripts")
# Code that asks how it is built.
FORM_MACRO = re.compile(r"^\s*#\s*(?:if|ifdef|ifndef|elif)\b.*\b(?:NDEBUG|__clang__|__GNUC__|__SANITIZE_\w+|"
                        r"__has_feature|VEK_FUZZ|__OPTIMIZE__)", re.M)


def named_commands(root):
    """(file, line, argument list) of every "cmake -S" command of the docs, the READMEs and the
    scripts; a command wrapped over lines (markdown, a shell continuation) is read whole."""
    out = []
    paths = []
    for folder in DOC_FOLDERS:
        for here, _, files in os.walk(os.path.join(root, folder)):
            paths += [os.path.join(here, f) for f in files if f.endswith((".md", ".sh"))]
    for here, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and
                   not os.path.isfile(os.path.join(here, d, "CMakeCache.txt"))]
        if "README.md" in files:
            paths.append(os.path.join(here, "README.md"))
    for path in sorted(set(paths)):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        joined = text.replace("\\\n", " ")
        for m in re.finditer(r"cmake -S ", joined):
            line = joined.count("\n", 0, m.start()) + 1 + text.count("\\\n", 0, m.start())
            tail = joined[m.start():]
            end = min((i for i in (tail.find("`"), tail.find("&&"), tail.find(">"), tail.find(";"), len(tail))
                       if i >= 0))
            try:
                words = shlex.split(tail[:end].replace("\n", " "))
            except ValueError:
                words = tail[:end].split()
            args = []
            for w in words[1:]:
                if w.startswith("-") or (args and args[-1] in ("-S", "-B", "-G")):
                    args.append(w)
                else:
                    break
            out.append((os.path.relpath(path, root), line, args))
    return out


def form_of(args):
    """The form a command's options make, or None when it is none of the known ones."""
    defs = {}
    for a in args:
        if a.startswith("-D") and "=" in a:
            k, v = a[2:].split("=", 1)
            defs[k.split(":")[0]] = v
    on = lambda k, default: defs.get(k, default).upper() in ("ON", "1", "TRUE", "YES")
    build_type = defs.get("CMAKE_BUILD_TYPE", "RelWithDebInfo")
    flags = defs.get("CMAKE_CXX_FLAGS", "")
    if on("VEK_FUZZ", "OFF"):
        return "fuzz"
    if build_type == "Sanitize":
        return "test" if on("VEK_SANITIZE", "OFF") and on("VEK_BUILD_TESTS", "ON") else None
    if on("VEK_SANITIZE", "OFF"):
        return None
    if "-fsanitize=thread" in flags:
        return "tsan"
    if flags or build_type not in ("Release", "RelWithDebInfo", "Debug"):
        return None
    return "gcc-tests" if on("VEK_BUILD_TESTS", "ON") else "gcc"


def configure(root, scratch, form):
    build = os.path.join(scratch, form)
    cmd = ["cmake", "-S", root, "-B", build, "-G", "Ninja"] + CONFIGURE[form]
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        return None, f"form {form} ({FORMS[form]}) does not configure:\n{r.stdout[-3000:]}{r.stderr[-3000:]}"
    return build, None


def syntax_command(entry):
    """The unit's compile command that only checks it (no object, no compiler cache)."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out, skip = [], False
    for w in words:
        if skip:
            skip = False
            continue
        if w in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if w in ("-c", "-MD", "-MMD"):
            continue
        out.append(w)
    while out and (os.path.basename(out[0]) in ("env", "ccache") or "=" in out[0]):
        out = out[1:]
    return out + ["-fsyntax-only"]


def generate_headers(build, every=False):
    """Makes the generated headers the units include: the protocol buffers' (protoc only), or
    with every set all of them (the language resources' digests need the resources built)."""
    r = subprocess.run(["ninja", "-C", build, "-t", "targets", "all"], capture_output=True, text=True)
    suffix = ".h" if every else ".pb.h"
    wanted = sorted({line.split(":")[0] for line in r.stdout.splitlines()
                     if line.split(":")[0].endswith(suffix) and not line.startswith("/")})
    if wanted:
        subprocess.run(["ninja", "-C", build] + wanted, capture_output=True, text=True)


def check_units(build, pick, jobs):
    """Errors of the units of the build's compile commands that pick() takes."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        units = [e for e in json.load(f) if pick(e)]

    def run(e):
        if not os.path.exists(e["file"]):
            return None  # a generated source (tables made by the build's own programs)
        r = subprocess.run(syntax_command(e), cwd=e["directory"], capture_output=True, text=True)
        if r.returncode == 0:
            return None
        lines = [l for l in r.stderr.splitlines() if "error" in l][:12]
        return f"{e['file']}:\n  " + "\n  ".join(lines)

    with ThreadPoolExecutor(max(1, jobs)) as pool:
        return len(units), [m for m in pool.map(run, units) if m]


def unit_sources(entry):
    """The source files a unit compiles (a unity unit's included files)."""
    path = entry["file"]
    if "/Unity/" not in path:
        return [os.path.realpath(path)]
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [os.path.realpath(m) for m in re.findall(r'#include "([^"]+)"', f.read())]
    except OSError:
        return []


def form_dependent_files(root):
    """The sources whose compile depends on the form (see the head of this file)."""
    found = set()
    for folder in ("cmake",):
        for name in os.listdir(os.path.join(root, folder)):
            if name.endswith(".cpp"):
                found.add(os.path.realpath(os.path.join(root, folder, name)))
    found.add(os.path.realpath(os.path.join(root, "fuzz", "replay_main.cpp")))
    for here, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and
                   not os.path.isfile(os.path.join(here, d, "CMakeCache.txt"))]
        for name in files:
            if name.endswith((".cpp", ".cc")):
                path = os.path.join(here, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    if FORM_MACRO.search(f.read()):
                        found.add(os.path.realpath(path))
    return found


def docs_errors(root):
    errors = []
    for rel, line, args in named_commands(root):
        if form_of(args) is None:
            errors.append(f"{rel}:{line}: cmake {' '.join(args)}: a build form this check does not know "
                          f"(scripts/build_forms.py FORMS)")
    return errors


def main(argv):
    if len(argv) < 3 or argv[2] not in ("list", "check", "full") or (argv[2] != "list" and len(argv) < 4):
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(argv[1])
    if argv[2] == "list":
        for rel, line, args in named_commands(root):
            print(f"{form_of(args) or '?':10} {rel}:{line}: {' '.join(args)}")
        return 0
    scratch = os.path.realpath(argv[3])
    os.makedirs(scratch, exist_ok=True)
    errors = docs_errors(root)
    if argv[2] == "check":
        built = {}
        for form in QUICK_CONFIGURE:
            build, error = configure(root, scratch, form)
            if error:
                errors.append(error)
            else:
                built[form] = build
        count = 0
        if "gcc-tests" in built:
            dependent = form_dependent_files(root)
            generate_headers(built["gcc-tests"])
            count, failed = check_units(built["gcc-tests"], lambda e: any(s in dependent for s in unit_sources(e)),
                                        int(os.environ.get("VEK_FORMS_JOBS", "2")))
            errors += [f"form gcc-tests: {m}" for m in failed]
        summary = f"{len(named_commands(root))} named commands; {len(built)} forms configured; {count} units that " \
                  f"differ by form compiled with the g++ form"
    else:
        jobs = int(argv[4]) if len(argv) > 4 else os.cpu_count() or 2
        total = 0
        for form in FULL:
            build, error = configure(root, scratch, form)
            if error:
                errors.append(error)
                continue
            generate_headers(build, every=True)
            count, failed = check_units(build, lambda e: True, jobs)
            total += count
            errors += [f"form {form}: {m}" for m in failed]
        summary = f"{total} units of {', '.join(FULL)} compiled"
    for e in errors:
        print(e, file=sys.stderr)
    print(summary + (f", {len(errors)} problems" if errors else ": every form builds"))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
