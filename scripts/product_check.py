#!/usr/bin/env python3
"""Checks the staged product: no file of it, and no library its binaries link, is built from
tools/ (test fakes, fixture builders, build tools), save the stand-ins the README's "What it does
not do yet" list still names. The outputs of tools/ are given by their full paths (a fake may
carry a product library's name in its own folder); linked libraries are resolved with ldd.

    product_check.py STAGE_DIR TOOLS_OUTPUTS_FILE
"""
import os
import subprocess
import sys

# Stand-ins still shipped, by file name, with the track label that takes each out (none now).
STILL_SHIPPED = {}


def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def linked(path):
    """The resolved paths of the libraries an ELF file links."""
    out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
    paths = []
    for line in out.splitlines():
        if "=>" in line:
            target = line.split("=>", 1)[1].strip().split(" (", 1)[0]
            if target.startswith("/"):
                paths.append(os.path.realpath(target))
    return paths


def main():
    stage, listing = sys.argv[1], sys.argv[2]
    with open(listing) as f:
        tools = {os.path.realpath(line.strip()) for line in f if line.strip()}
    errors = []
    files = 0
    for root, _, names in os.walk(stage):
        for name in names:
            path = os.path.join(root, name)
            if os.path.islink(path):
                continue
            files += 1
            rel = os.path.relpath(path, stage)
            if os.path.realpath(path) in tools and name not in STILL_SHIPPED:
                errors.append(f"{rel}: built from tools/")
            if is_elf(path):
                for lib in linked(path):
                    if lib in tools and os.path.basename(lib) not in STILL_SHIPPED:
                        errors.append(f"{rel}: links {lib}, built from tools/")
    for e in errors:
        print(e)
    print(f"{files} staged files, {len(tools)} outputs of tools/, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
