#!/usr/bin/env python3
"""Headless programs and the platform libraries they use must not load the toolkit.

Lists every program in the test folder (but those made to run on the desktop display) and the
platform libraries whose dependencies include GTK, GDK or WebKit, and fails when there is any.
The dependencies are what the dynamic loader would load: each file's needed libraries, found
through its run paths (with $ORIGIN), LD_LIBRARY_PATH, the loader's cache and the default
folders, and theirs in turn. Each library is read once (from its ELF dynamic section), however
many programs need it.

  headless_links_check.py <test program folder> <staging folder>
"""
import mmap
import os
import re
import struct
import subprocess
import sys

DESKTOP = re.compile(r'^(plat_gtk_test|plat_webkit_test|vek_scenes|vek_display_bench)$')
TOOLKIT = re.compile(r'lib(gtk|gdk)-3|libwebkit2gtk|libjavascriptcoregtk')
PLATFORM_LIBRARIES = ('libplat_win.so', 'libplat_dui.so', 'libplat_cef.so')
DT_NEEDED, DT_STRTAB, DT_RPATH, DT_RUNPATH = 1, 5, 15, 29


def dynamic_section(path):
    """(needed names, run paths, rpaths) of a 64-bit little-endian ELF file; None for another file."""
    try:
        with open(path, 'rb') as f:
            data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)  # only the pages read are loaded
    except (OSError, ValueError):
        return None
    if len(data) < 64 or data[:4] != b'\x7fELF' or data[4] != 2 or data[5] != 1:
        return None
    phoff, = struct.unpack_from('<Q', data, 0x20)
    phentsize, phnum = struct.unpack_from('<HH', data, 0x36)
    loads, dyn = [], None
    for i in range(phnum):
        p_type, _, p_offset, p_vaddr, _, p_filesz = struct.unpack_from('<IIQQQQ', data, phoff + i * phentsize)
        if p_type == 1:
            loads.append((p_vaddr, p_offset, p_filesz))
        elif p_type == 2:
            dyn = (p_offset, p_filesz)
    if dyn is None:
        return [], [], []
    entries = []
    for at in range(dyn[0], dyn[0] + dyn[1], 16):
        tag, value = struct.unpack_from('<qQ', data, at)
        if tag == 0:
            break
        entries.append((tag, value))
    strtab = next((v for t, v in entries if t == DT_STRTAB), None)
    base = next((off + strtab - va for va, off, size in loads if va <= strtab < va + size), None)
    if base is None:
        return [], [], []

    def text(offset):
        end = data.find(b'\0', base + offset)
        return data[base + offset:end].decode('utf-8', 'replace')

    needed = [text(v) for t, v in entries if t == DT_NEEDED]
    runpath = [p for t, v in entries if t == DT_RUNPATH for p in text(v).split(':') if p]
    rpath = [p for t, v in entries if t == DT_RPATH for p in text(v).split(':') if p]
    return needed, runpath, rpath


def loader_cache():
    """Library name -> path from the loader's cache (the x86-64 entries)."""
    names = {}
    listed = subprocess.run(['ldconfig', '-p'], capture_output=True, text=True).stdout
    for line in listed.splitlines()[1:]:
        m = re.match(r'\s*(\S+) \(([^)]*)\) => (\S+)', line)
        if m and 'x86-64' in m.group(2):
            names.setdefault(m.group(1), m.group(3))
    return names


class Loader:
    def __init__(self):
        self.cache = loader_cache()
        self.env = [p for p in os.environ.get('LD_LIBRARY_PATH', '').split(':') if p]
        self.read = {}   # path -> dynamic section
        self.loads = {}  # path -> whether it loads the toolkit

    def section(self, path):
        if path not in self.read:
            self.read[path] = dynamic_section(path)
        return self.read[path]

    def find(self, name, origin, runpath, rpath):
        if '/' in name:
            return name if os.path.exists(name) else None
        folders = ([] if runpath else rpath) + self.env + runpath
        for folder in folders:
            candidate = os.path.join(folder.replace('$ORIGIN', origin).replace('${ORIGIN}', origin), name)
            if os.path.exists(candidate):
                return os.path.realpath(candidate)
        if name in self.cache:
            return os.path.realpath(self.cache[name])
        for folder in ('/lib/x86_64-linux-gnu', '/usr/lib/x86_64-linux-gnu', '/lib64', '/usr/lib64', '/lib', '/usr/lib'):
            candidate = os.path.join(folder, name)
            if os.path.exists(candidate):
                return os.path.realpath(candidate)
        return None

    def loads_toolkit(self, path, inherited_rpath=(), seen=None):
        """Whether loading the file loads the toolkit (a needed name of it or of a library it needs)."""
        path = os.path.realpath(path)
        if path in self.loads:
            return self.loads[path]
        seen = set() if seen is None else seen
        if path in seen:
            return False
        seen.add(path)
        section = self.section(path)
        if section is None:
            return False
        needed, runpath, rpath = section
        origin = os.path.dirname(path)
        # An object without a run path also searches the rpaths of the objects that loaded it.
        rpaths = [p.replace('$ORIGIN', origin) for p in rpath] + list(inherited_rpath) if not runpath else []
        found = False
        for name in needed:
            if TOOLKIT.search(name):
                found = True
                break
            lib = self.find(name, origin, runpath, rpaths)
            if lib is not None and self.loads_toolkit(lib, rpaths, seen):
                found = True
                break
        if not inherited_rpath:  # a verdict reached through another object's rpaths is not the file's own
            self.loads[path] = found
        return found


def main():
    tests, stage = sys.argv[1], sys.argv[2]
    files = [os.path.join(tests, n) for n in sorted(os.listdir(tests))] + [os.path.join(stage, n) for n in PLATFORM_LIBRARIES]
    loader = Loader()
    checked = bad = 0
    for f in files:
        if not os.path.isfile(f) or not os.access(f, os.X_OK) or DESKTOP.match(os.path.basename(f)):
            continue
        if loader.section(f) is None:
            continue
        checked += 1
        if loader.loads_toolkit(f):
            print(f'loads the toolkit: {f}')
            bad += 1
    print(f'{checked} checked, {bad} loading the toolkit')
    return 0 if checked > 0 and bad == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
