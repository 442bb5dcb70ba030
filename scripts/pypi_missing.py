#!/usr/bin/env python3
"""Prints the requirements of a pip requirement list that this interpreter does not satisfy.

    pypi_missing.py LIST

One requirement a line, '#' starts a comment. A requirement whose package is installed at a
version inside its range is left out; the others are printed, one a line, for pip to install.
Nothing is installed or fetched here, so a warm run costs a fraction of a second.
"""
import sys
from importlib import metadata

try:  # pip's own copy of the requirement parser: present wherever pip is
    from pip._vendor.packaging.requirements import Requirement
except ImportError:  # pragma: no cover - a pip without its vendored packaging
    from packaging.requirements import Requirement


def missing(lines):
    out = []
    for raw in lines:
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        req = Requirement(line)
        try:
            version = metadata.version(req.name)
        except metadata.PackageNotFoundError:
            out.append(line)
            continue
        if req.specifier and not req.specifier.contains(version, prereleases=True):
            out.append(line)
    return out


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        for line in missing(f):
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
