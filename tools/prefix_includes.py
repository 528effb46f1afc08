#!/usr/bin/env python3
"""Rewrites the quoted includes of src/, tests/ and bench/ that land in src/ to the form with the
layer first ("core/division/inst.h", "gui/shell/formmain.h", "cli/zebcli.h", "sheetio/..."),
resolving each one as the compiler did with the include roots of before (src/core, src/gui,
src/cli, src). For a branch begun before includes took the layer prefix: merge, then run this.
Includes already in the new form stay as they are.
Usage: tools/prefix_includes.py REPO [--dry]"""
import os, re, sys

repo = os.path.abspath(sys.argv[1])
dry = '--dry' in sys.argv
src = os.path.join(repo, 'src')
R = lambda *p: os.path.join(repo, *p)
roots = {
    'core': R('src', 'core'), 'gui': R('src', 'gui'), 'cli': R('src', 'cli'), 'src': R('src'),
    'tests': R('tests'), 'bench': R('bench'),
}

def order_for(path):
    rel = os.path.relpath(path, repo).replace(os.sep, '/')
    if rel.startswith('src/sheetio/'): return ['src']
    if rel.startswith('src/core/'): return ['core', 'src']
    if rel.startswith('src/report/'): return ['src', 'core']
    if rel.startswith('src/gui/'): return ['gui', 'src', 'core']
    if rel.startswith('src/cli/'): return ['cli', 'src', 'core']
    if rel.startswith('src/app/'): return ['gui', 'src', 'core']
    if rel.startswith('tests/gui/'): return ['tests', 'gui', 'src', 'core']
    if rel.startswith('tests/'): return ['tests', 'cli', 'src', 'core', 'gui']
    if rel.startswith('bench/'): return ['tests', 'bench', 'cli', 'src', 'core', 'gui']
    return None

inc = re.compile(r'^(\s*#\s*include\s*)"([^"]+)"', re.M)
changed = 0
ambiguous = []
for top in ('src', 'tests', 'bench'):
    for dirpath, _, files in os.walk(R(top)):
        if '/data' in dirpath.replace(os.sep, '/'):
            continue
        for f in files:
            if not f.endswith(('.h', '.cpp', '.hpp')):
                continue
            path = os.path.join(dirpath, f)
            order = order_for(path)
            if order is None:
                continue
            text = open(path, encoding='utf-8').read()
            def repl(m):
                global changed
                name = m.group(2)
                cands = [os.path.join(dirpath, name)] + [os.path.join(roots[r], name) for r in order]
                hits = [os.path.normpath(c) for c in cands if os.path.isfile(c)]
                if not hits:
                    return m.group(0)  # generated (ui_*.h, moc) or system
                target = hits[0]
                others = {h for h in hits if os.path.realpath(h) != os.path.realpath(target)}
                if others:
                    ambiguous.append((path, name, target, sorted(others)))
                if not target.startswith(src + os.sep):
                    return m.group(0)  # a test's or bench's own header
                new = os.path.relpath(target, src).replace(os.sep, '/')
                if new != name:
                    changed += 1
                return m.group(1) + '"' + new + '"'
            new_text = inc.sub(repl, text)
            if new_text != text and not dry:
                open(path, 'w', encoding='utf-8').write(new_text)
print('rewritten includes:', changed)
for a in ambiguous:
    print('AMBIGUOUS', os.path.relpath(a[0], repo), a[1], '->', os.path.relpath(a[2], repo), 'also', [os.path.relpath(o, repo) for o in a[3]])
