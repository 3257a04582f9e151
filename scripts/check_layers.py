#!/usr/bin/env python3
"""Checks that the folders of src/ include each other in layer order only.

Prints every folder -> folder include edge, then reports to stderr each
include that goes against the order, each folder missing from the order and
each cycle. Exits 1 on any fault, 0 otherwise."""
import argparse
import os
import re
import sys

# Lowest first.
ORDER = ["link", "meter", "judge", "record", "quality", "session", "trend", "options", "publish",
         "line", "store", "web", "window", "console", "desktop", "posix", "app"]
CORE = ["link", "meter", "judge", "record", "quality", "session", "trend", "options"]

# The folders each folder may include besides itself. Written out rather than
# derived from ORDER because the front ends are siblings: console/ and
# desktop/ stand above window/ in the order but must not reach across.
ALLOWED = {
    "link": [],
    "meter": ["link"],
    "judge": ["link", "meter"],
    "record": ["link", "meter", "judge"],
    # Lots, capability and control charts of the records.
    "quality": ["link", "meter", "judge", "record"],
    "session": ["link", "meter", "judge", "record"],
    "trend": ["link", "meter", "judge", "record", "session"],
    # The one reader of every program's command line.
    "options": ["record"],
    # The publisher and the collector's storage: a front end of the core
    # whose options the other front ends read.
    "publish": CORE,
    # The live state of a line's stations and its alarms, from the messages
    # publish/ reads: plain C++, no I/O.
    "line": CORE + ["publish"],
    # The collector's store: what it keeps of the messages publish/ reads.
    "store": CORE + ["publish"],
    # The collector's page: HTTP, the live state, the store's reads.
    "web": CORE + ["publish", "line", "store"],
    "window": CORE + ["publish"],
    "console": CORE + ["publish"],
    "desktop": CORE + ["window", "publish"],
    # The backends implement interfaces of any layer below them.
    "posix": CORE + ["publish", "window", "console", "desktop"],
    "app": ORDER[:-1],
}

SOURCE = (".h", ".hh", ".hpp", ".inl", ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def table_faults():
    """The table itself must point downwards only, or it could allow a cycle."""
    faults = []
    for folder in ORDER:
        for lower in ALLOWED.get(folder, []):
            if (lower not in ORDER
                    or ORDER.index(lower) >= ORDER.index(folder)):
                faults.append(f"the table lets {folder}/ include {lower}/, "
                              "which is not below it")
    if sorted(ALLOWED) != sorted(ORDER):
        faults.append("the table and the order name different folders")
    return faults


def allowed_text(folder):
    lower = ALLOWED[folder]
    if not lower:
        return f"{folder}/ may include no other folder"
    return f"{folder}/ may include only " + ", ".join(f"{f}/" for f in lower)


def target_folder(src, file_dir, name):
    """The top folder of src/ an include names, or None outside src/.

    A quoted name is looked up beside the including file first, as the
    compiler does; otherwise it is taken from the root of src/."""
    local = os.path.normpath(os.path.join(file_dir, name))
    if name.startswith(".") or os.path.exists(local):
        rel = os.path.relpath(local, src)
    else:
        rel = os.path.normpath(name)
    parts = rel.split(os.sep)
    if parts[0] == ".." or len(parts) < 2:
        return None
    return parts[0]


def scan(src):
    shown = os.path.dirname(src)
    folders = sorted(d for d in os.listdir(src)
                     if os.path.isdir(os.path.join(src, d)))
    edges = {}  # (a, b) -> the first include that makes it, as file:line
    faults = [f"{os.path.relpath(os.path.join(src, d), shown)}/ is not in "
              "the layer order" for d in folders if d not in ALLOWED]
    for top, dirs, names in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(top, src)
        here = rel.split(os.sep)[0]
        for name in sorted(names):
            if not name.endswith(SOURCE):
                continue
            path = os.path.join(top, name)
            where = os.path.relpath(path, shown)
            if rel == ".":
                faults.append(f"{where} lies outside the folders of the order")
                continue
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                there = target_folder(src, top, match.group(1))
                # Only folders of src/ or of the order count; the rest
                # (<sys/stat.h>, Qt) lies outside the project.
                if there is None or there == here or (
                        there not in folders and there not in ALLOWED):
                    continue
                edges.setdefault((here, there), f"{where}:{number}")
                offence = f"{where}:{number} includes {match.group(1)}: "
                if here not in ALLOWED:
                    faults.append(offence + f"{here}/ is not in the layer order")
                elif there not in ALLOWED:
                    faults.append(offence + f"{there}/ is not in the layer order")
                elif there not in ALLOWED[here]:
                    faults.append(offence + allowed_text(here))
    return edges, faults


def cycle_faults(edges):
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
    faults, done, path = [], set(), []

    def visit(node):
        if node in path:
            ring = path[path.index(node):] + [node]
            steps = ", ".join(edges[(x, y)] for x, y in zip(ring, ring[1:]))
            faults.append("cycle: " + " -> ".join(ring) + f" ({steps})")
            return
        if node in done:
            return
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            visit(nxt)
        path.pop()
        done.add(node)

    for node in sorted(graph):
        visit(node)
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src"),
        help="the source tree to check (default: src/ of this project)")
    src = os.path.normpath(os.path.abspath(parser.parse_args().src))
    if not os.path.isdir(src):
        print(f"fault: no folder {src}", file=sys.stderr)
        return 1
    faults = table_faults()
    edges, found = scan(src)
    faults += found
    for a, b in sorted(edges):
        print(f"{a} -> {b}")
    faults += cycle_faults(edges)
    for fault in faults:
        print("fault:", fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
