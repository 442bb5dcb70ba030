#!/usr/bin/env python3
"""Checks that the suite's layers only point down (CTest layer_order_test).

    layer_check.py ROOT TARGET_GRAPH [LAYERS]

LAYERS (default ROOT/docs/layers.txt) lists the layers from the bottom up, one a line; a line
holds the folders (or, where one folder holds code of two layers, the files by pattern) of one
layer. TARGET_GRAPH is the build's list of targets (cmake/target_graph.cmake). The check fails on:

  - a product file that includes a file of a higher layer, or of another entry of its own line
    (the entries of one line are peers: neither includes the other);
  - a product target that links a target of a higher layer or of a peer (a target stands at the
    highest layer of its files);
  - a product file that includes test code (tools/, a fake, a test helper), a product target
    that links a target of it, and a staged library or program whose links reach one;
  - a product file, or a product target's file, that no line of LAYERS places;
  - a product file outside the one place of something the suite has once (ONE_PLACE), the
    engine's code included: a call of libcurl, one of its option names or an include of its
    headers outside the HTTP client (platform/http), or a worker pool of its own (a set of
    threads) outside the worker pool (platform/win), unless THREAD_OWNERS lists the file with its
    reason;
  - a product file that makes or holds a thread of its own (std::thread, std::jthread,
    std::async, pthread_create, the platform's CreateThread) outside the worker pool's files,
    unless THREAD_OWNERS lists it with its reason; a listed file that no longer makes one is an
    error too, so the list only shrinks; and a product file that detaches a thread (a standard
    thread's ".detach()" in a file that holds one, pthread_detach), listed or not;
  - test code (a test, a bench, a test helper: the test paths below) in a product folder, outside
    the test tree (tests/, which mirrors the product folders), tools/ and fuzz/;
  - a line of LAYERS that names nothing of the tree;
  - an entry of LAYERS inside the folder of another entry, or a file pattern (the folder tree
    does not show the layer's place);
  - a member of a class (a constructor and a destructor too) defined in a product file of
    another library (target) than the one its class is declared in (the library of the header's own source file, or of the sources of the
    header's folder), except where MEMBER_DEBT lists the class and that library; a debt entry
    that the tree no longer needs is an error too, so the list only shrinks. A function of a
    namespace that several libraries open (VekGlobal) counts the same way: "ns::f" defined
    outside the library of the headers that declare f at the namespace's level.

Both include forms count: "x/y.h" (beside the file, then from ROOT) and <x/y.h> when it names a
file of the tree from ROOT (the build's include root); a system header stays out.

Test code is the tests' own: every file under tools/ and fuzz/, *_test.cpp, *_bench.cpp,
*_fuzz.cpp, testutil*, any file below a folder whose name begins with "test" or is "fuzz", the files of
targets the suite's helpers make as tests or test programs (or that link GoogleTest), and any
target of those folders or named as a fake ("fake" in its name). The rest is product code.
"""
import collections
import fnmatch
import os
import re
import sys

SOURCE_EXTENSIONS = (".c", ".cc", ".cpp", ".cxx", ".h", ".hpp", ".inc", ".ipp")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]+)"|<([^>]+)>)', re.M)
# A class or struct declared with a body (a forward declaration has none).
CLASS_DECL = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z][A-Z0-9_]*_API\s+)?"
                        r"([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;{]*)?\{")
# A member defined at namespace scope: "<type> Class::member(" or "Class<T>::member(" at the start
# of a line, or a constructor or destructor without a type ("Class::Class(", "ns::Class::~Class(";
# a definition when its body comes before any ';', or when it is defaulted there).
MEMBER_DEF = re.compile(r"^(?:template\s*<[^;{}]*>\s*)?(?:[A-Za-z_][^;{}()=#\n]*?[\s*&:])?\b([A-Za-z_]\w*)"
                        r"(?:<[^<>;{}()]*>)?::(~?[A-Za-z_]\w*|operator\s*[^\s(]+)\s*\(", re.M)
DEFAULTED = re.compile(r"\)\s*(?:noexcept\s*)?=\s*default\s*;")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
NAMESPACE_OPEN = re.compile(r"\bnamespace\s+([A-Za-z_]\w*)\s*\{")
# A name called or declared: an identifier followed by "(".
CALLED_NAME = re.compile(r"\b(~?[A-Za-z_]\w*)\s*\(")

# Classes whose members are still defined over several libraries, each with the libraries beside
# its own that define them (none today; the list only shrinks). A member of any other class
# defined outside its library fails the check.
MEMBER_DEBT = {
}
TEST_FILE = re.compile(r"_(test|bench|fuzz)\.(c|cc|cpp)$")

# The top folders of test code: the test tree (tests/<folder> holds the tests, benches and test
# helpers of the product folder <folder>), the fakes and tools the tests use, the fuzz targets.
TEST_TREES = ("tests", "tools", "fuzz")
NESTED_WHAT = "the folder tree does not show its layer: each layer is a folder of its own beside the others"
TEST_CODE_WHAT = ("test code in a product folder: a folder's tests, benches and test helpers live in the "
                  "test tree")

# Comments and literals, blanked before the code is searched for the uses below.
CODE_NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)

# What the suite has once: (what it is, the files that hold it, a test of a file's code that finds
# another). The HTTP client is every program's one way to the network; the worker pool is the
# one set of threads (the client's pools, the socket agent's pool, the stream scorer's timed pool
# and the engine's network threads are its users).
THREAD_SET = re.compile(r"std::(?:vector|list|deque|array)<\s*std::j?thread\b|std::j?thread\s+\w+\s*\[")
# A thread made or held: the standard library's threads (not std::thread::id and the like) and
# tasks, POSIX's, and the platform's Windows threads.
THREAD = re.compile(r"\bstd::j?thread\b(?!\s*::)|\bstd::async\s*\(|\bpthread_create\s*\("
                    r"|\b(?:CreateThread|_beginthreadex|_beginthread)\s*\(")
POOL_FILES = ("platform/win/worker_pool.h", "platform/win/worker_pool.cpp")


def thread_set_found(code):
    """A set of threads (a pool of its own); a file THREAD_OWNERS lists is judged by its reason."""
    return THREAD_SET.search(code)


# The standard library's and POSIX's locks, and the holders and waits that take them: none carries
# the analysis's attributes, so the data they guard goes unchecked (engine code too).
RAW_LOCK = re.compile(r"\bstd::(?:recursive_|timed_|recursive_timed_|shared_|shared_timed_)?mutex\b"
                      r"|\bstd::(?:lock_guard|unique_lock|scoped_lock|shared_lock|condition_variable)\b"
                      r"|\bpthread_(?:mutex|rwlock|spin|cond)_\w+")
# The product files that make or hold a thread of their own, each with its reason: the threads a
# fixed set of workers cannot stand in for (a Windows thread a program asks for, a loop that lives
# as long as its device, connection or browser engine). Every other thread is a worker of
# win::WorkerPool (platform/win/worker_pool.h): a window's or the program's long jobs run on a
# win::JobExecutor (platform/win/job_executor.h), a loop of its own is one worker's one job. The
# list only shrinks.
THREAD_OWNERS = {
    "platform/win/sync.cpp": "CreateThread: a thread a program asks for, a job of the program's executor",
    "platform/win/sync.h": "CreateThread's declaration (sync.cpp)",
    "engine/control/sched/inst_scheduler.cpp": "the evaluation's compute workers, one a session in progress "
                                               "(a session holds its worker until its input ends): one "
                                               "more whenever every worker holds one, up to 200, each at "
                                               "the scheduler's thread level (CreateThread)",
    "platform/winmm/wavein.cpp": "a capture device's thread, one an open device, paced by the device",
    "platform/hpsocket/tcp_agent.cpp": "the socket agent's I/O loop, one a connection",
    "platform/cef/headless_engine.cpp": "the browser engine's own thread, on which every call of it runs",
    "platform/cef/headless_engine.h": "the browser engine's own thread, on which every call of it runs",
}
THREAD_WHAT = ("a thread of its own; the suite's threads are workers of win::WorkerPool "
               "(platform/win/worker_pool.h), or THREAD_OWNERS (scripts/layer_check.py) lists the file "
               "with its reason")


# A thread let go: nothing owns, stops or joins it, and it may run on while the program's exit
# handlers free what it uses. A standard thread's detach is looked for in the files that hold one
# (another class's detach, an engine module's, is not a thread's); POSIX's anywhere.
DETACH = re.compile(r"(?:\.|->)\s*detach\s*\(\s*\)")
POSIX_DETACH = re.compile(r"\bpthread_detach\s*\(")
STD_THREAD = re.compile(r"\bstd::j?thread\b")
DETACH_WHAT = ("detaches a thread; a thread belongs to an owner that stops and joins it (a window's or the "
               "program's long jobs: win::JobExecutor, platform/win/job_executor.h)")


def thread_errors(code_of):
    """A product file (rel -> its code, comments and literals blanked) that detaches a thread, or has a
    thread of its own that THREAD_OWNERS does not list, and a listed file that has none (or is gone)."""
    errors = []
    for rel in sorted(code_of):
        code = code_of[rel]
        found = list(POSIX_DETACH.finditer(code))
        if STD_THREAD.search(code):
            found += DETACH.finditer(code)
        for m in sorted(found, key=lambda m: m.start()):
            errors.append(f"{rel}:{code.count(chr(10), 0, m.start()) + 1}: {DETACH_WHAT}")
        if rel not in POOL_FILES and rel not in THREAD_OWNERS and THREAD.search(code_of[rel]):
            errors.append(f"{rel}: {THREAD_WHAT}")
    for rel in sorted(THREAD_OWNERS):
        if rel not in code_of or not THREAD.search(code_of[rel]):
            errors.append(f"THREAD_OWNERS lists {rel}, which makes no thread of its own any more")
    return errors


# A lock of platform/base/mutex.h declared (a member, a namespace's or a function's static, a reference
# to one made once): the analysis checks only what its annotations name, so a lock that none names
# guards nothing the compiler knows of. A lock an accessor returns ("vek::Mutex& Lock() { static
# vek::Mutex m; return m; }") is named through the accessor as well.
LOCK_TYPE = r"vek::(?:Mutex|RecursiveMutex|SharedMutex)\b"
LOCK_DECL = re.compile(r"(?<![\w:])" + LOCK_TYPE + r"\s*(&?)\s*([A-Za-z_]\w*)\s*([;={(\[])")
LOCK_ACCESSOR = re.compile(r"(?<![\w:])(" + LOCK_TYPE + r")\s*&\s*([A-Za-z_]\w*)\s*\(\s*\)\s*(?:const\s*)?"
                           r"(?:RETURN_CAPABILITY\s*\([^)]*\)\s*)?\{\s*static\s+\1\s+([A-Za-z_]\w*)")
ANNOTATION = re.compile(r"\b(?:PT_)?GUARDED_BY\s*\(|\b(?:REQUIRES|REQUIRES_SHARED|EXCLUDES|ACQUIRE|ACQUIRE_SHARED|"
                        r"RELEASE|RELEASE_SHARED|TRY_ACQUIRE|ASSERT_CAPABILITY|RETURN_CAPABILITY|ACQUIRED_BEFORE|"
                        r"ACQUIRED_AFTER)\s*\(")
LOCK_FILES = ("platform/base/mutex.h", "platform/base/thread_annotations.h")
LOCK_WHAT = ("is named by no thread-safety annotation: the data it guards is GUARDED_BY it, the functions that "
             "need it held REQUIRES it (platform/base/thread_annotations.h), or a function the analysis cannot "
             "follow takes it with NO_THREAD_SAFETY_ANALYSIS and its reason")


NO_ANALYSIS = re.compile(r"\bNO_THREAD_SAFETY_ANALYSIS\b[^;{]*\{")


def annotation_names(code):
    """The identifiers inside the annotations of a file's code (nested parentheses followed), and
    those of the bodies of the functions the analysis is told to leave out."""
    names = set()
    for found, opening, closing in ((ANNOTATION, "(", ")"), (NO_ANALYSIS, "{", "}")):
        for m in found.finditer(code):
            depth, i = 1, m.end()
            while i < len(code) and depth:
                depth += {opening: 1, closing: -1}.get(code[i], 0)
                i += 1
            names.update(re.findall(r"[A-Za-z_]\w*", code[m.end():i - 1]))
    return names


def lock_errors(code_of, includers):
    """A lock declared in a product file (rel -> code, comments and literals blanked, lines kept) that no
    annotation names in that file, its header or source of the same stem, or a file that includes one
    of them.
    includers: rel -> the product files that include it."""
    errors = []
    names_of = {}

    def names(rel):
        if rel not in names_of:
            names_of[rel] = annotation_names(code_of[rel])
        return names_of[rel]

    for rel in sorted(code_of):
        if rel in LOCK_FILES:
            continue
        code = code_of[rel]
        accessors = {m.group(3): m.group(2) for m in LOCK_ACCESSOR.finditer(code)}
        for m in LOCK_DECL.finditer(code):
            ref, name, after = m.group(1), m.group(2), m.group(3)
            if after == "(" and (ref or name in accessors.values()):
                continue  # an accessor's or a function's declaration, not a lock
            called = {name, accessors[name]} if name in accessors else {name}
            stem = os.path.splitext(rel)[0]
            pair = {rel} | {r for r in code_of if os.path.splitext(r)[0] == stem}
            scope = pair.union(*(includers.get(r, ()) for r in pair))
            if not any(called & names(r) for r in scope):
                line = code.count("\n", 0, m.start()) + 1
                errors.append(f"{rel}:{line}: the lock {name} {LOCK_WHAT}")
    return errors


ONE_PLACE = [
    ("libcurl, used only by the HTTP client (platform/http/http_client.h)",
     ("platform/http/http_client.h", "platform/http/http_client.cpp"),
     lambda code: re.search(r"#[ \t]*include[ \t]*<curl/|\bcurl_\w+[ \t]*\(|\bCURL(?:OPT|INFO|E)_\w+", code),
     True),
    ("a worker pool of its own (a set of threads); the suite's one is "
     "win::WorkerPool (platform/win/worker_pool.h)",
     POOL_FILES,
     thread_set_found,
     True),
    ("a lock the thread-safety analysis cannot see; shared state locks with vek::Mutex, "
     "vek::MutexLock and vek::CondVar (platform/base/mutex.h)",
     ("platform/base/mutex.h", "platform/win/sync.h", "platform/win/sync.cpp"),
     lambda code: RAW_LOCK.search(code),
     True),
]


def norm(path):
    return path.replace(os.sep, "/")


class Layers:
    """The layer file: entries with their line number (the rank, from 0 at the bottom)."""

    def __init__(self, path):
        self.path = path
        self.folders = {}   # folder -> rank
        self.patterns = []  # (pattern, rank)
        self.lines = {}     # entry -> its line's number
        self.errors = []
        rank = 0
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                text = line.split("#", 1)[0].split()
                if not text:
                    continue
                for entry in text:
                    entry = entry.rstrip("/")
                    if entry in self.folders or any(p == entry for p, _ in self.patterns):
                        self.errors.append(f"{path}:{number}: {entry} is placed twice")
                    elif "*" in entry or "?" in entry or entry.endswith(SOURCE_EXTENSIONS):
                        self.patterns.append((entry, rank))
                        self.lines[entry] = number
                    else:
                        self.folders[entry] = rank
                        self.lines[entry] = number
                rank += 1

    def entry(self, rel):
        """(entry, rank) of a file: a matching pattern first, else the longest folder."""
        for pattern, rank in self.patterns:
            if fnmatch.fnmatchcase(rel, pattern):
                return pattern, rank
        folder = os.path.dirname(rel)
        while True:
            if folder in self.folders:
                return folder, self.folders[folder]
            if not folder:
                return None
            folder = os.path.dirname(folder)


def nesting_errors(layers, rel_layers):
    """Entries inside another entry's folder, and file patterns."""
    errors = []
    for entry, number in sorted(layers.lines.items(), key=lambda e: (e[1], e[0])):
        outer = [f for f in layers.folders if f != entry and entry.startswith(f + "/")]
        if entry not in layers.folders:
            how = "a file pattern"
        elif outer:
            how = f"inside {max(outer, key=len)}"
        else:
            continue
        errors.append(f"{rel_layers}:{number}: {entry} is {how}; {NESTED_WHAT}")
    return errors


def allowed(lower, upper):
    """May code of entry `upper` use code of entry `lower`? (entries as (name, rank))."""
    return lower[0] == upper[0] or lower[1] < upper[1]


def pointing_up(lower, upper):
    """None when `upper` may use `lower`; else how it points: at a peer or at a higher layer."""
    if allowed(lower, upper):
        return None
    return "a peer" if lower[1] == upper[1] else "a higher layer"


def is_test_path(rel):
    parts = rel.split("/")
    if parts[0] in ("tools", "fuzz"):
        return True
    if TEST_FILE.search(parts[-1]) or parts[-1].startswith("testutil"):
        return True
    return any(p.startswith("test") or p == "fuzz" for p in parts[:-1])


def test_code_errors(files):
    """Test code (by its path) in a product folder."""
    errors = []
    for rel in files:
        parts = rel.split("/")
        if len(parts) >= 2 and parts[0] not in TEST_TREES and is_test_path(rel):
            errors.append(f"{rel}: {TEST_CODE_WHAT} (tests/{rel})")
    return errors


def tree_files(root):
    out = []
    for here, dirs, files in os.walk(root):
        top = here == root
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not (top and d.startswith("build"))
                         and not os.path.isfile(os.path.join(here, d, "CMakeCache.txt")))
        for name in files:
            if name.endswith(SOURCE_EXTENSIONS):
                out.append(norm(os.path.relpath(os.path.join(here, name), root)))
    return sorted(out)


def read_graph(path, root):
    targets = {}
    sources = collections.defaultdict(list)
    links = collections.defaultdict(list)
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "target" and len(fields) == 6:
                _, name, kind, folder, out, helper = fields
                targets[name] = {"type": kind, "folder": folder, "out": out, "helper": helper}
            elif fields[0] == "source" and len(fields) == 3:
                path_abs = os.path.realpath(fields[2])
                if path_abs.startswith(root + os.sep):
                    sources[fields[1]].append(norm(os.path.relpath(path_abs, root)))
            elif fields[0] == "link" and len(fields) == 3:
                links[fields[1]].append(fields[2])
    return targets, sources, links


def linked_targets(item, targets):
    """The project targets a link item names (generator expressions looked into)."""
    if item in targets:
        return [item]
    return [t for t in re.findall(r"[A-Za-z0-9_.+-]+", item) if t in targets]


def product_libraries(rel, owners, test_targets):
    return {t for t in owners.get(rel, ()) if t not in test_targets}


def header_libraries(header, files, owners, test_targets):
    """The libraries a header belongs to: its own source file's, else those of its folder's sources."""
    stem = os.path.splitext(header)[0]
    for ext in (".cpp", ".cc", ".cxx", ".c"):
        own = product_libraries(stem + ext, owners, test_targets)
        if own:
            return own
    folder = os.path.dirname(header)
    out = set()
    for rel in owners:
        if os.path.dirname(rel) == folder:
            out |= product_libraries(rel, owners, test_targets)
    return out


def namespace_functions(text):
    """(namespace, name) of the functions a header declares at a named namespace's own level (the
    innermost name; what nested blocks hold is left out, a nested namespace counts on its own)."""
    found = set()
    for m in NAMESPACE_OPEN.finditer(text):
        depth, level, i = 0, [], m.end()
        while i < len(text):
            c = text[i]
            if c == "{":
                depth += 1
            elif c == "}":
                if depth == 0:
                    break
                depth -= 1
                if depth == 0:
                    level.append(";")
            elif depth == 0:
                level.append(c)
            i += 1
        for name in CALLED_NAME.findall("".join(level)):
            found.add((m.group(1), name))
    return found


def member_errors(root, files, placed, owners, test_targets, debt=None):
    """Members defined in a library other than their class's (see the module head)."""
    debt = MEMBER_DEBT if debt is None else debt
    declared = collections.defaultdict(set)  # class -> product headers that declare it
    ns_declared = collections.defaultdict(set)  # (namespace, function) -> product headers
    texts = {}
    for rel in placed:
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            texts[rel] = COMMENT.sub(lambda c: "\n" * c.group().count("\n"), f.read())
        if rel.endswith((".h", ".hpp")):
            for name in CLASS_DECL.findall(texts[rel]):
                declared[name].add(rel)
            for key in namespace_functions(texts[rel]):
                ns_declared[key].add(rel)
    libraries = {}  # header -> its libraries

    def libs_of(header):
        if header not in libraries:
            libraries[header] = header_libraries(header, files, owners, test_targets)
        return libraries[header]

    errors = []
    used_debt = collections.defaultdict(set)
    for rel in sorted(placed):
        if rel.endswith((".h", ".hpp")):
            continue
        mine = product_libraries(rel, owners, test_targets)
        if not mine:
            continue
        text = texts[rel]
        for m in MEMBER_DEF.finditer(text):
            cls = m.group(1)
            headers = declared.get(cls)
            what = cls
            if not headers:
                # A namespace's function: the headers that declare it there.
                headers = ns_declared.get((cls, m.group(2)))
                what = f"{cls}::{m.group(2)}"
            if not headers:
                continue  # a class or namespace of this file or of the system
            close = text.find(")", m.end())
            body, semi = text.find("{", close), text.find(";", close)
            defaulted = close >= 0 and DEFAULTED.match(text, close)
            if not defaulted and (close < 0 or body < 0 or (0 <= semi < body)):
                continue  # a declaration, not a definition
            homes = set().union(*(libs_of(h) for h in headers))
            if not homes or mine & homes:
                continue
            owed = debt.get(cls, set())
            if mine <= owed:
                used_debt[cls] |= mine
                continue
            line = text.count("\n", 0, m.start()) + 1
            errors.append(f"{rel}:{line}: defines {cls}::{m.group(2)} in {', '.join(sorted(mine - owed))}, but "
                          f"{what} is declared in {', '.join(sorted(homes))} ({', '.join(sorted(headers))})")
    for cls in sorted(debt):
        for lib in sorted(debt[cls] - used_debt[cls]):
            errors.append(f"scripts/layer_check.py: MEMBER_DEBT lists {cls} in {lib}, which defines none of its "
                          f"members any more: take it off the list")
    return errors


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(argv[1])
    layers = Layers(argv[3] if len(argv) == 4 else os.path.join(root, "docs", "layers.txt"))
    targets, sources, links = read_graph(argv[2], root)
    errors = list(layers.errors)
    rel_layers = norm(os.path.relpath(layers.path, root))

    # Test-side targets and files.
    def test_target(name):
        t = targets[name]
        if t["helper"] == "test" or "fake" in name.lower():
            return True
        if is_test_path(t["folder"] + "/x"):
            return True
        if any(l.startswith("GTest::") for l in links[name]):
            return True
        own = sources[name]
        return bool(own) and all(is_test_path(s) for s in own)

    test_targets = {n for n in targets if test_target(n)}
    owners = collections.defaultdict(set)
    for name, files in sources.items():
        for s in files:
            owners[s].add(name)

    def test_file(rel):
        if is_test_path(rel):
            return True
        return bool(owners.get(rel)) and owners[rel] <= test_targets

    files = tree_files(root)
    file_set = set(files)

    # Includes.
    placed = {}
    product_code = {}
    includers = collections.defaultdict(set)  # a product file -> the product files that include it
    for rel in files:
        if test_file(rel):
            continue
        here = layers.entry(rel)
        if here is None:
            errors.append(f"{rel}: no line of {rel_layers} places it")
            continue
        placed[rel] = here
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        code = CODE_NOISE.sub(lambda m: "\n" * m.group().count("\n"), text)
        product_code[rel] = code
        for what, owners_of_it, found, engine_too in ONE_PLACE:
            if rel not in owners_of_it and (engine_too or not rel.startswith("engine/")) and found(code) \
                    and not (found is thread_set_found and rel in THREAD_OWNERS):
                errors.append(f"{rel}: {what}")
        for quoted, angled in INCLUDE.findall(text):
            if quoted:
                local = norm(os.path.normpath(os.path.join(os.path.dirname(rel), quoted)))
                target = local if local in file_set else norm(os.path.normpath(quoted))
            else:
                target = norm(os.path.normpath(angled))
            if target not in file_set or target == rel:
                continue
            if test_file(target):
                errors.append(f"{rel}: includes {target}, test code (tools/, a fake or a test helper)")
                continue
            includers[target].add(rel)
            there = layers.entry(target)
            if there is None:
                errors.append(f"{rel}: includes {target}, which no line of {rel_layers} places")
                continue
            way = pointing_up(there, here)
            if way:
                errors.append(f"{rel}: includes {target}, {way} ({there[0]} over {here[0]})")

    # Links.
    def top(name):
        best = None
        for s in sources[name]:
            if s in placed and (best is None or placed[s][1] > best[1]):
                best = placed[s]
        return best

    for name in sorted(targets):
        if name in test_targets:
            continue
        mine = top(name)
        for item in links[name]:
            for other in linked_targets(item, targets):
                if other == name:
                    continue
                if other in test_targets:
                    errors.append(f"target {name} ({targets[name]['folder']}): links {other}, test code "
                                  f"(tools/, a fake or a test helper)")
                    continue
                theirs = top(other)
                if mine is None or theirs is None:
                    continue
                way = pointing_up(theirs, mine)
                if way:
                    errors.append(f"target {name} ({mine[0]}): links {other}, {way} ({theirs[0]})")

    # Staged libraries and programs: nothing they link, directly or through others, is test code.
    stage_roots = set()
    for name, t in targets.items():
        if name not in test_targets and t["type"] in ("SHARED_LIBRARY", "MODULE_LIBRARY", "EXECUTABLE") \
                and t["out"] != "-" and "/stage" in t["out"]:
            stage_roots.add(name)
    for name in sorted(stage_roots):
        seen = {name}
        queue = [name]
        while queue:
            cur = queue.pop()
            for item in links[cur]:
                for other in linked_targets(item, targets):
                    if other in seen:
                        continue
                    seen.add(other)
                    if other in test_targets:
                        errors.append(f"staged {name}: links {other} (through {cur}), test code")
                    queue.append(other)

    errors.extend(test_code_errors(files))
    errors.extend(nesting_errors(layers, rel_layers))
    errors.extend(member_errors(root, files, placed, owners, test_targets))
    errors.extend(thread_errors(product_code))
    errors.extend(lock_errors(product_code, includers))

    # Every entry of the layer file names something of the tree.
    for folder in sorted(layers.folders):
        if not os.path.isdir(os.path.join(root, folder)):
            errors.append(f"{rel_layers}: {folder} is not a folder of the tree")
    for pattern, _ in layers.patterns:
        if not any(fnmatch.fnmatchcase(f, pattern) for f in files):
            errors.append(f"{rel_layers}: {pattern} matches no file of the tree")

    for e in errors:
        print(e, file=sys.stderr)
    if not errors:
        ranks = len(set(layers.folders.values()) | {r for _, r in layers.patterns})
        print(f"{len(placed)} product files in {ranks} layers, {len(targets) - len(test_targets)} product "
              f"targets ({len(stage_roots)} staged): every include and link points down")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
