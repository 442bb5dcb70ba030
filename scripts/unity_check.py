#!/usr/bin/env python3
"""Finds file-scope names that two source files of one unity unit both define.

A unity unit (cmake/Vek.cmake: the libraries' and the test programs' files compiled a few at a
time in one translation unit) joins its files' anonymous namespaces and static names. Two files
defining the same such name with the same signature fail to compile; with different signatures
they form one overload set, and a call in one file can silently pick the other file's function.
This check reads each unit's object (nm; for the names that occur twice, their symbols' debug
lines through addr2line) and lists every file-local function or object whose name two files of
the unit define. Such a file belongs in
cmake/lib_own_units.txt or cmake/test_own_units.txt (compiled on its own), or its name is made
distinct.

  scripts/unity_check.py [BUILD_DIR]      exit 1 when a unit holds such a name
"""
import multiprocessing
import os
import re
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'build-test')
build = os.path.abspath(build)
source = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))


def split_name(symbol):
    """(name, name with its parameter list): "a::f(int)::x" -> ("a::f", "a::f(int)")."""
    s = symbol.replace('(anonymous namespace)', '{anon}')
    depth = 0
    start = -1
    for i, c in enumerate(s):
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
        elif c == '(' and depth == 0 and start < 0:
            start = i
            depth = 0
            level = 0
            for j in range(i, len(s)):
                if s[j] == '(':
                    level += 1
                elif s[j] == ')':
                    level -= 1
                    if level == 0:
                        return s[:i], s[:j + 1]
            return s[:i], s
    return s, s


def base_name(symbol):
    return split_name(symbol)[0]


def unit_objects():
    # The units the build has now (a folder may keep objects of units it no longer makes).
    listed = subprocess.run(['ninja', '-C', build, '-t', 'targets', 'all'], capture_output=True, text=True).stdout
    for line in listed.splitlines():
        target = line.split(':', 1)[0]
        if '/Unity/unity_' in target and target.endswith(('.cxx.o', '.c.o')):
            path = os.path.join(build, target)
            if os.path.exists(path):
                yield path


def skipped(symbol):
    # Compiler-made names, and the library's templates instantiated for a file's own types.
    return ('{lambda' in symbol or 'guard variable' in symbol or
            symbol.startswith(('typeinfo', 'vtable', '.', 'std::', '__gnu_cxx::', 'void std::', 'bool std::')))


def local_names(out):
    """Base name -> the file-local symbols of that name in an nm listing."""
    names = {}
    for line in out.splitlines():
        parts = line.split(' ', 2)
        if len(parts) < 3 or parts[1] not in ('t', 'd', 'b', 'r'):
            continue
        symbol = parts[2].partition('\t')[0]
        if skipped(symbol):
            continue
        name, head = split_name(symbol)
        names.setdefault(name, set()).add(head)
    return names


TABLE_LINE = re.compile(r'^([0-9a-f]+) (.{7}) (\S+)\t[0-9a-f]+ (.*)$')
NM_TYPE = {'.text': 't', '.data': 'd', '.bss': 'b', '.rodata': 'r'}


def source_lines(obj, wanted):
    """An nm -l style listing of the unit's file-local symbols whose base names are in wanted, or
    None when one of them is not code. The code symbols' lines come from one addr2line call per
    section (nm -l would look up the line of every symbol of the unit, which takes seconds)."""
    table = subprocess.run(['objdump', '-t', '-C', obj], capture_output=True, text=True).stdout
    by_section = {}
    for line in table.splitlines():
        m = TABLE_LINE.match(line)
        if not m or m.group(2)[0] != 'l' or m.group(3) == '*ABS*':
            continue
        symbol = m.group(4)
        if skipped(symbol) or base_name(symbol) not in wanted:
            continue
        kind = next((t for prefix, t in NM_TYPE.items() if m.group(3).startswith(prefix)), None)
        if kind != 't':
            return None  # a data symbol: nm -l reads its line from the debug information
        by_section.setdefault(m.group(3), []).append((m.group(1), symbol))
    out = []
    for section, entries in sorted(by_section.items()):
        where = subprocess.run(['addr2line', '-e', obj, '-j', section] + ['0x' + a for a, _ in entries],
                               capture_output=True, text=True).stdout.splitlines()
        if len(where) != len(entries):
            return None
        out += [f'{a} t {symbol}\t{w}' for (a, symbol), w in zip(entries, where)]
    return '\n'.join(out)


def symbols(obj):
    # Only a unit with two symbols of one name is read again with those symbols' source lines.
    quick = subprocess.run(['nm', '-C', '--defined-only', obj], capture_output=True, text=True).stdout
    wanted = {name for name, heads in local_names(quick).items() if len(heads) > 1}
    if not wanted:
        return obj, ''
    listed = source_lines(obj, wanted)
    if listed is not None:
        return obj, listed
    return obj, subprocess.run(['nm', '-C', '-l', '--defined-only', obj], capture_output=True, text=True).stdout


found = 0
with multiprocessing.Pool() as pool:
    listings = pool.map(symbols, sorted(unit_objects()))
for obj, out in listings:
    names = {}
    for line in out.splitlines():
        parts = line.split(' ', 2)
        if len(parts) < 3 or parts[1] not in ('t', 'd', 'b', 'r'):
            continue
        symbol, _, where = parts[2].partition('\t')
        if skipped(symbol):
            continue
        path = where.rsplit(':', 1)[0]
        if not path.endswith(('.cpp', '.c', '.cc')):
            continue
        names.setdefault(base_name(symbol), set()).add(os.path.relpath(os.path.realpath(path), source))
    for name, files in sorted(names.items()):
        if len(files) > 1:
            found += 1
            print(f'{os.path.relpath(obj, build)}: {name}: {", ".join(sorted(files))}')
sys.exit(1 if found else 0)
