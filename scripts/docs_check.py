#!/usr/bin/env python3
"""Checks of the documentation against the tree (CTest: docs_map_test, interim_markers_test).

  docs_check.py map ROOT      every top-level and second-level source folder has a line in the
                              tree of docs/architecture.md or a README.md of its own, and every
                              folder the tree names exists; every symbol the map or a folder's
                              README places in a named source file is found in it; every staged
                              library (vek_shared, vek_engine_plugin) is named in the table of
                              its top-level folder's README (in its text when it has no table)
  docs_check.py interim ROOT  the README's "What it does not do yet" list and the Interim markers
                              of the code agree: every marker names its replacement with a track
                              label in parentheses, every marker's label has an entry in the list,
                              and every label of the list has a marker

A symbol is placed in a file by "`Symbol` (`path/file.h`...)" or by a parenthesised list
"(`SymbolA`, `SymbolB`, `file.cpp`)"; each part of a qualified name ("Class::Member") must occur
in one of the files as a word. File names resolve from the root, from the README's folder or, by
their unique tail, below it; "name.*" and "name.h/.cpp" name the pairs. Names of build targets and
all-capital names (macros, variables of the environment) are not symbols.

A source folder holds, anywhere below it, a file of the build (CMakeLists.txt, *.cmake) or of a
language of the tree (C/C++, Python, shell, protobuf). Hidden folders and build folders (build*
at the top, or any folder holding a CMakeCache.txt) are not part of the tree.
"""
import fnmatch
import glob
import os
import re
import sys

SOURCE_EXTENSIONS = {".c", ".cc", ".cpp", ".h", ".hpp", ".py", ".sh", ".cmake", ".proto"}
MAP = os.path.join("docs", "architecture.md")
README = "README.md"
NOT_YET_HEADING = "## What it does not do yet"
LABEL = re.compile(r"^[A-Z]{1,4}[0-9]{1,2}$")
# A marker opens a comment line: "// Interim:", "# Interim:" or "; Interim:".
MARKER = re.compile(r"^\s*(//|#|;)\s*Interim:(.*)$")


def is_build_folder(parent_is_root, folder):
    name = os.path.basename(folder)
    return (parent_is_root and name.startswith("build")) or os.path.isfile(os.path.join(folder, "CMakeCache.txt"))


def tree_dirs(root, path):
    """The folders of the tree directly below path (relative names)."""
    out = []
    for name in sorted(os.listdir(os.path.join(root, path))):
        rel = os.path.join(path, name) if path else name
        full = os.path.join(root, rel)
        if name.startswith(".") or not os.path.isdir(full) or is_build_folder(not path, full):
            continue
        out.append(rel)
    return out


def holds_sources(folder):
    for here, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not is_build_folder(False, os.path.join(here, d))]
        for f in files:
            if f == "CMakeLists.txt" or os.path.splitext(f)[1] in SOURCE_EXTENSIONS:
                return True
    return False


def section(text, heading):
    """The lines of a level-2 section (without its heading); None when there is none."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.strip() == heading:
            out = []
            for rest in lines[i + 1:]:
                if rest.startswith("## "):
                    break
                out.append(rest)
            return out
    return None


CODE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".c")
TICKED = re.compile(r"`([^`\n]+)`")
SYMBOL = re.compile(r"^~?[A-Za-z_]\w*(::~?[A-Za-z_]\w*)*(\(\))?$")
TARGET_CALL = re.compile(r"\b(?:vek_static|vek_shared|vek_engine_plugin|vek_program|vek_test_program|vek_test|"
                         r"vek_test_run|add_library|add_executable|add_custom_target|vek_fuzz)\(\s*([\w-]+)")
STAGED_CALL = re.compile(r"\b(vek_shared|vek_engine_plugin)\(\s*([\w${}-]+)([^)]*)\)", re.S)


def walk_tree(root):
    for here, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not is_build_folder(here == root, os.path.join(here, d)))
        yield here, files


def paren_groups(text):
    """(start, end) of every outermost parenthesised group."""
    out, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        if ch == "(":
            if depth == 0:
                start = i
            depth += 1
        elif ch == ")" and depth > 0:
            depth -= 1
            if depth == 0:
                out.append((start, i))
    return out


class SourceIndex:
    def __init__(self, root):
        self.root = root
        self.by_name = {}
        self.targets = set()
        self.words_of = {}
        for here, files in walk_tree(root):
            for name in files:
                path = os.path.join(here, name)
                if name.endswith(CODE_EXTENSIONS):
                    self.by_name.setdefault(name, []).append(os.path.relpath(path, root))
                elif name == "CMakeLists.txt" or name.endswith(".cmake"):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        text = f.read()
                    self.targets.update(TARGET_CALL.findall(text))
                    self.targets.update(re.findall(r"add_test\(NAME\s+([\w-]+)", text))

    def words(self, rel):
        if rel not in self.words_of:
            with open(os.path.join(self.root, rel), encoding="utf-8", errors="replace") as f:
                self.words_of[rel] = set(re.findall(r"[A-Za-z_]\w*", f.read()))
        return self.words_of[rel]

    def is_symbol(self, token):
        return bool(SYMBOL.match(token)) and token not in self.targets and \
            token.split("::")[0] not in self.targets and not re.fullmatch(r"[A-Z0-9_]+", token)

    @staticmethod
    def is_file(token):
        return bool(re.match(r"^[\w./*+-]+$", token)) and (
            token.endswith(CODE_EXTENSIONS) or token.endswith(".*") or
            re.search(r"\.(h|hpp|cpp)/\.(h|hpp|cpp)$", token) is not None)

    def resolve(self, token, base):
        """The files a token names, relative to the root; None when one of them is missing."""
        m = re.match(r"^(.*)\.(\w+)/\.(\w+)$", token)
        names = [m.group(1) + "." + m.group(2), m.group(1) + "." + m.group(3)] if m else [token]
        out = []
        for name in names:
            found = None
            for candidate in ([name] if "/" in name else []) + [os.path.join(base, name)]:
                candidate = os.path.normpath(candidate)
                if "*" in candidate:
                    hits = [os.path.relpath(p, self.root) for p in glob.glob(os.path.join(self.root, candidate))
                            if p.endswith(CODE_EXTENSIONS)]
                    if hits:
                        found = hits
                        break
                elif os.path.isfile(os.path.join(self.root, candidate)):
                    found = [candidate]
                    break
            if found is None:
                pattern = os.path.basename(name)
                hits = [p for key, paths in self.by_name.items() if fnmatch.fnmatch(key, pattern) for p in paths
                        if fnmatch.fnmatch(p, "*" + name)]
                inside = [p for p in hits if base == "." or p.startswith(base + "/")]
                found = inside or hits or None
            if found is None:
                return None
            out += found
        return out


def check_symbols(root, index):
    """Every symbol a document places in a named file is found there."""
    docs = [os.path.join(root, MAP)]
    for here, files in walk_tree(root):
        if README in files and here != root:
            docs.append(os.path.join(here, README))
    errors, checked = [], 0
    for doc in docs:
        rel = os.path.relpath(doc, root)
        base = "." if rel == MAP else os.path.dirname(rel)
        with open(doc, encoding="utf-8") as f:
            text = f.read()
        for start, end in paren_groups(text):
            inner = text[start + 1:end]
            ticks = list(TICKED.finditer(inner))
            tokens = [m.group(1) for m in ticks]
            gaps = [inner[:ticks[0].start()] if i == 0 else inner[ticks[i - 1].end():ticks[i].start()]
                    for i in range(len(ticks))]
            claims = []
            # "`Symbol` (`file`, ...)": the symbol just before a group that opens with its files.
            before = re.search(r"`([^`\n]+)`\s*$", text[max(0, start - 300):start])
            if tokens and index.is_file(tokens[0]) and not gaps[0].strip() and before and index.is_symbol(before.group(1)):
                files = []
                for t in tokens:
                    if not index.is_file(t):
                        break
                    files.append(t)
                claims.append(([before.group(1)], files))
            # "(`A`, `B`, `file`)": the symbols a list names before its files.
            pending = []
            for i, t in enumerate(tokens):
                if i and not re.fullmatch(r"\s*(,|,? and)?\s*", gaps[i]):
                    pending = []
                if index.is_file(t):
                    if pending:
                        files = [t]
                        for u in tokens[i + 1:]:
                            if not index.is_file(u):
                                break
                            files.append(u)
                        claims.append((pending, files))
                    pending = []
                elif index.is_symbol(t):
                    pending.append(t)
                else:
                    pending = []
            for symbols, names in claims:
                paths, broken = [], False
                for name in names:
                    found = index.resolve(name, base)
                    if found is None:
                        errors.append(f"{rel}: {name} (named for {', '.join(symbols)}) is not a file of the tree")
                        broken = True
                    else:
                        paths += found
                if broken or not paths:
                    continue
                words = set().union(*(index.words(p) for p in paths))
                for symbol in symbols:
                    checked += 1
                    missing = [p.lstrip("~") for p in symbol.replace("()", "").split("::") if p and p.lstrip("~") not in words]
                    if missing:
                        errors.append(f"{rel}: `{symbol}` is placed in {', '.join(names)}, which does not hold "
                                      f"{', '.join(missing)}")
    return errors, checked


def check_library_tables(root):
    """Every staged library is named in its top-level folder's README table."""
    errors, checked = [], 0
    for here, files in walk_tree(root):
        rel = os.path.relpath(here, root)
        if "CMakeLists.txt" not in files or rel == "." or rel.split(os.sep)[0] in ("tools", "fuzz"):
            continue
        with open(os.path.join(here, "CMakeLists.txt"), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for _, name, args in STAGED_CALL.findall(text):
            if "$" in name:
                continue
            output = re.search(r"OUTPUT_NAME\s+([\w-]+)", args)
            library = "lib" + (output.group(1) if output else name) + ".so"
            top = rel.split(os.sep)[0]
            readme = os.path.join(root, top, README)
            where = ""
            if os.path.isfile(readme):
                with open(readme, encoding="utf-8") as f:
                    body = f.read()
                rows = "\n".join(line for line in body.splitlines() if line.startswith("|"))
                where = rows or body
            checked += 1
            if library not in where:
                errors.append(f"{top}/{README}: the staged library {library} ({rel}) is not in its table")
    return errors, checked


def check_map(root):
    with open(os.path.join(root, MAP), encoding="utf-8") as f:
        tree = section(f.read(), "## Tree")
    if tree is None:
        return [f"{MAP} has no '## Tree' section"]
    # A line of the tree begins with its folder: "- `engine/speech/` what lives there".
    named = set()
    for line in tree:
        m = re.match(r"^- `([A-Za-z0-9_.+-]+(?:/[A-Za-z0-9_.+-]+)*)/`", line)
        if m:
            named.add(m.group(1))
    errors = []
    for folder in sorted(named):
        if not os.path.isdir(os.path.join(root, folder)):
            errors.append(f"{MAP}: the tree names {folder}/, which is not a folder of the tree")
    checked = 0
    for top in tree_dirs(root, ""):
        for folder in [top] + tree_dirs(root, top):
            if not holds_sources(os.path.join(root, folder)):
                continue
            checked += 1
            if folder not in named and not os.path.isfile(os.path.join(root, folder, "README.md")):
                errors.append(f"{folder}/ holds sources but has neither a line in the tree of {MAP} "
                              f"(`{folder}/`) nor a README.md")
    index = SourceIndex(root)
    symbol_errors, symbols = check_symbols(root, index)
    library_errors, libraries = check_library_tables(root)
    errors += symbol_errors + library_errors
    if not errors:
        print(f"{checked} source folders, {len(named)} lines of the tree: each folder is described; "
              f"{symbols} symbols found in the files the documents place them in; {libraries} staged "
              f"libraries in their folders' tables")
    return errors


def labels_in(text):
    out = []
    for group in re.findall(r"\(([^()]*)\)", text):
        for piece in re.split(r"[,\s]+", group.strip()):
            if LABEL.match(piece):
                out.append(piece)
    return out


def markers(root):
    """(file, line, text) of every Interim marker of the tree, continuation lines joined."""
    found = []
    this_script = os.path.abspath(__file__)
    for here, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".") and not is_build_folder(here == root, os.path.join(here, d)))
        for name in sorted(files):
            path = os.path.join(here, name)
            if name.endswith(".md") or os.path.abspath(path) == this_script:
                continue
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                continue
            if b"\0" in data or b"Interim:" not in data:
                continue
            lines = data.decode("utf-8", "replace").splitlines()
            for i, line in enumerate(lines):
                m = MARKER.match(line)
                if not m:
                    continue
                prefix, text = m.group(1), m.group(2).strip()
                j = i + 1
                # The marker is one sentence: comment lines of the same kind continue it
                # until it ends with a full stop.
                while not text.endswith(".") and j < len(lines):
                    nxt = lines[j].strip()
                    if not nxt.startswith(prefix) or MARKER.match(lines[j]):
                        break
                    text += " " + nxt[len(prefix):].strip()
                    j += 1
                found.append((os.path.relpath(path, root), i + 1, text))
    return found


def check_interim(root):
    with open(os.path.join(root, README), encoding="utf-8") as f:
        body = section(f.read(), NOT_YET_HEADING)
    if body is None:
        return [f"{README} has no '{NOT_YET_HEADING}' section"]
    entries = []
    for line in body:
        if line.startswith("- "):
            entries.append(line[2:].strip())
        elif entries and line.startswith("  ") and line.strip():
            entries[-1] += " " + line.strip()
    errors = []
    listed = {}
    for entry in entries:
        found = labels_in(entry)
        if not found:
            errors.append(f"{README}: the entry '{entry[:70]}' names no track label in parentheses")
        for label in found:
            listed.setdefault(label, entry)
    marked = {}
    all_markers = markers(root)
    for path, line, text in all_markers:
        found = labels_in(text)
        if not found:
            errors.append(f"{path}:{line}: the Interim marker names no track label in parentheses "
                          f"(\"Interim: <what replaces it> (<label>).\")")
        for label in found:
            marked.setdefault(label, f"{path}:{line}")
            if label not in listed:
                errors.append(f"{path}:{line}: the replacement ({label}) has no entry in the "
                              f"'{NOT_YET_HEADING[3:]}' list of {README}")
    for label, entry in sorted(listed.items()):
        if label not in marked:
            errors.append(f"{README}: '{entry[:70]}' names {label}, but no Interim marker of the "
                          f"code names it")
    if not errors:
        print(f"{len(all_markers)} Interim markers, {len(marked)} track labels, "
              f"{len(entries)} entries in the list: they agree")
    return errors


def main(argv):
    if len(argv) != 3 or argv[1] not in ("map", "interim"):
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.abspath(argv[2])
    errors = check_map(root) if argv[1] == "map" else check_interim(root)
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
