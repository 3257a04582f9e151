#!/usr/bin/env python3
"""Checks the include graph of the folders of src/: no cycles, nothing
includes app/, and link/ knows nothing above it. Prints the graph."""
import os
import re
import sys

src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
include = re.compile(r'^#include "([^"]+)"', re.M)
edges = set()
for folder, _, names in os.walk(src):
    here = os.path.relpath(folder, src)
    for name in names:
        if not name.endswith((".h", ".cpp")):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for path in include.findall(f.read()):
                there = os.path.dirname(path)
                if there and there != here and os.path.isdir(os.path.join(src, there)):
                    edges.add((here, there))

faults = []
for a, b in sorted(edges):
    print(f"{a} -> {b}")
    if b == "app":
        faults.append(f"{a} includes app/")
    if a == "link" and b in ("meter", "record", "judge", "window", "session"):
        faults.append(f"link/ includes {b}/")

graph = {}
for a, b in edges:
    graph.setdefault(a, set()).add(b)
done, open_ = set(), []


def visit(node):
    if node in open_:
        faults.append("cycle: " + " -> ".join(open_[open_.index(node):] + [node]))
        return
    if node in done:
        return
    open_.append(node)
    for nxt in sorted(graph.get(node, ())):
        visit(nxt)
    open_.pop()
    done.add(node)


for node in sorted(graph):
    visit(node)
for fault in faults:
    print("fault:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)
