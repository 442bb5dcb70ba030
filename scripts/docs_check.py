#!/usr/bin/env python3
"""Checks of the documentation against the tree (CTest: docs_map_test, interim_markers_test).

  docs_check.py map ROOT      every top-level and second-level source folder has a line in the
                              tree of docs/architecture.md or a README.md of its own, and every
                              folder the tree names exists
  docs_check.py interim ROOT  the README's "What it does not do yet" list and the Interim markers
                              of the code agree: every marker names its replacement with a track
                              label in parentheses, every marker's label has an entry in the list,
                              and every label of the list has a marker

A source folder holds, anywhere below it, a file of the build (CMakeLists.txt, *.cmake) or of a
language of the tree (C/C++, Python, shell, protobuf). Hidden folders and build folders (build*
at the top, or any folder holding a CMakeCache.txt) are not part of the tree.
"""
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
    if not errors:
        print(f"{checked} source folders, {len(named)} lines of the tree: each folder is described")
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
