#!/usr/bin/env python3
"""Fails when a source file includes a floor above its own (run by CTest as floor_check).

The floors are the table under "## Floors" in docs/design.md, lowest first: the backticked names in a row's
first cell are that row's floor. A name ending in "/" is a folder; a name without it is a folder too, or a
file of a folder without its extension (`console/ConsoleState` is ConsoleState.h and ConsoleState.cpp); a
file belongs to the most particular name that covers it. A file may include its own floor and any below.
Sources under tests/, bench/, fuzz/ and the build folders are not looked at; every other folder with
sources must have a row.

    scripts/check-floors.py [--root DIR] [--design FILE]
"""
import argparse
import os
import re
import sys

SKIP = {'tests', 'bench', 'fuzz', 'docs', 'res', 'scripts', 'packaging', '.git'}
SOURCES = ('.h', '.hpp', '.cpp', '.cc')
# Where "a/b.h" may be found besides the including file's own folder: the top, and external/ (the two
# outside libraries are included as netutils/..., remotemarl/...).
INCLUDE_ROOTS = ('', 'external')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_floors(design):
    """[(floor number, name)], or exits when the table cannot be read: a check without its data fails."""
    try:
        text = open(design, encoding='utf-8').read()
    except OSError as e:
        sys.exit(f'check-floors: cannot read {design}: {e}')
    section = re.search(r'^## Floors\s*$(.*?)(?=^## |\Z)', text, re.M | re.S)
    if not section:
        sys.exit(f'check-floors: {design} has no "## Floors" section')
    rows = [line for line in section.group(1).splitlines() if line.lstrip().startswith('|')]
    names = []
    floor = 0
    for line in rows[2:]:  # the header and its rule
        first = line.strip().strip('|').split('|')[0]
        entries = re.findall(r'`([^`]+)`', first)
        if not entries:
            continue
        floor += 1
        for e in entries:
            names.append((floor, e.strip().rstrip('/')))
    if floor < 2:
        sys.exit(f'check-floors: the floors table of {design} has fewer than two floors')
    return names


def floor_of(path, names):
    """The floor of a file (a path from the top, with "/"), from its most particular name; None if none."""
    stem = os.path.splitext(path)[0]
    best = None
    for floor, name in names:
        if stem == name or path.startswith(name + '/'):
            if best is None or len(name) > len(best[1]):
                best = (floor, name)
    return best


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        top = rel.split(os.sep)[0]
        if top in SKIP or top.startswith('build'):
            dirs[:] = []
            continue
        dirs.sort()
        for f in sorted(files):
            if f.endswith(SOURCES):
                yield os.path.normpath(os.path.join(rel, f)).replace(os.sep, '/')


def resolve(root, including, target):
    """The included file as a path from the top, or None for one outside the tree (Qt, the system)."""
    candidates = [os.path.join(os.path.dirname(including), target)]
    candidates += [os.path.join(r, target) for r in INCLUDE_ROOTS]
    for c in candidates:
        c = os.path.normpath(c)
        if os.path.isfile(os.path.join(root, c)):
            return c.replace(os.sep, '/')
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--design', default=None)
    args = parser.parse_args()
    root = args.root
    names = read_floors(args.design or os.path.join(root, 'docs', 'design.md'))
    label = {}
    for floor, name in names:
        label.setdefault(floor, []).append(name + '/')

    faults = []
    checked = 0
    for path in sources(root):
        own = floor_of(path, names)
        if own is None:
            faults.append(f'{path}: its folder has no row in the floors table')
            continue
        checked += 1
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(root, path, m.group(1))
                if target is None:
                    continue
                theirs = floor_of(target, names)
                if theirs is None:
                    faults.append(f'{path}:{number} includes "{m.group(1)}", which has no row in the floors table')
                elif theirs[0] > own[0]:
                    faults.append(f'{path}:{number} includes "{m.group(1)}": floor {theirs[0]} ({theirs[1]}) '
                                  f'is above its own floor {own[0]} ({own[1]})')
    if faults:
        print('check-floors: includes against the floors of docs/design.md:', file=sys.stderr)
        for fault in faults:
            print('  ' + fault, file=sys.stderr)
        return 1
    print(f'check-floors: {checked} files on {max(f for f, _ in names)} floors, no upward include')
    return 0


if __name__ == '__main__':
    sys.exit(main())
