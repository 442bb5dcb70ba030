#!/usr/bin/env python3
"""Where a build's time went, from its .ninja_log (docs/performance.md, "CI").

    scripts/build_steps.py [BUILD_DIR] [--top N] [--folders]

Sums the step time (end - start) of the last run of each step by kind: compiling the test
programs (targets of kind "test" in BUILD_DIR/target_graph.txt), compiling the product's
libraries, programs and the build's tools, the precompiled headers, linking test and product
targets, and generated data (every other step: generators, staging). A step that makes several
outputs is counted once; a step run again counts its last run. --top lists the N longest compiles; --folders sums the compiles by
folder. The wall time is the first start to the last end, meaningful for a log of one
build (a cold build in an empty folder).
"""
import argparse
import collections
import os
import re
import sys


def read_log(path):
    """The steps of the log, each output's last run: (start ms, end ms, outputs)."""
    latest = {}
    for line in open(path):
        if line.startswith('#'):
            continue
        fields = line.rstrip('\n').split('\t')
        if len(fields) < 5:
            continue
        start, end, _, output, command_hash = fields[:5]
        # ninja writes one line per output, and a later run's line comes after the earlier ones
        # (its times count from that run's start).
        latest[output] = (int(start), int(end), command_hash)
    kept = collections.defaultdict(list)
    for o, key in latest.items():
        kept[key].append(o)
    return [(start, end, sorted(outputs)) for (start, end, _), outputs in kept.items()]


def read_graph(path):
    """Target name -> kind ("test" or "")."""
    kinds = {}
    if os.path.exists(path):
        for line in open(path):
            f = line.rstrip('\n').split('\t')
            if f[0] == 'target' and len(f) >= 6:
                kinds[f[1]] = f[5] if f[5] != '-' else ''
    return kinds


OBJECT = re.compile(r'(?:^|/)CMakeFiles/([^/]+)\.dir/(.*)\.(o|pch|gch)$')
LINKED = re.compile(r'\.(so|a)(\.\d+)*$')


def classify(outputs, kinds):
    """(category, target) of a step."""
    for o in outputs:
        m = OBJECT.search(o)
        if m:
            target = m.group(1)
            if m.group(3) != 'o' or 'cmake_pch' in m.group(2):
                return 'precompiled headers', target
            if kinds.get(target) == 'test' or target.startswith('fuzz_'):
                return 'compiling the test programs and fuzz targets', target
            return 'compiling the product (libraries, programs, tools)', target
    for o in outputs:
        name = os.path.basename(o)
        if LINKED.search(name) and not o.startswith('fuzz/'):
            return 'linking the product (libraries, archives)', name
        if o.startswith(('tests/', 'fuzz/')) or '/tests/' in o or kinds.get(name) == 'test':
            return 'linking the test programs', name
    for o in outputs:
        name = os.path.basename(o)
        if '.' not in name and not o.startswith(('stage/engine', 'fixtures')) and 'CMakeFiles' not in o:
            return 'linking the product (programs, tools)', name
    return 'generated data and staging', outputs[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build', nargs='?', default='build-test')
    ap.add_argument('--top', type=int, default=0)
    ap.add_argument('--folders', action='store_true')
    args = ap.parse_args()
    steps = read_log(os.path.join(args.build, '.ninja_log'))
    if not steps:
        sys.exit(f'{args.build}: no steps in .ninja_log')
    kinds = read_graph(os.path.join(args.build, 'target_graph.txt'))
    totals = collections.Counter()
    counts = collections.Counter()
    folders = collections.Counter()
    compiles = []
    for start, end, outputs in steps:
        category, what = classify(outputs, kinds)
        ms = end - start
        totals[category] += ms
        counts[category] += 1
        if category.startswith('compiling'):
            compiles.append((ms, outputs[0]))
            folder = outputs[0].split('/CMakeFiles/')[0] if '/CMakeFiles/' in outputs[0] else '.'
            folders[('test' if 'test' in category else 'product', folder)] += ms
    wall = max(e for _, e, _ in steps) - min(s for s, _, _ in steps)
    whole = sum(totals.values())
    print(f'{len(steps)} steps, step time {whole / 1000:.0f} s, wall {wall / 1000:.0f} s')
    for category, ms in totals.most_common():
        print(f'  {category:52s} {counts[category]:5d} steps {ms / 1000:8.0f} s {100 * ms / whole:4.0f} %')
    if args.folders:
        print('compile time by folder:')
        for (kind, folder), ms in folders.most_common(40):
            print(f'  {ms / 1000:7.0f} s  {kind:8s} {folder}')
    if args.top:
        print(f'the {args.top} longest compiles:')
        for ms, o in sorted(compiles, reverse=True)[:args.top]:
            print(f'  {ms / 1000:6.1f} s  {o}')


if __name__ == '__main__':
    main()
