#!/usr/bin/env python3
"""Prints the packages and their dependency order from the build's own files.

Every CMakeLists.txt below the package roots that calls kuvo_package() is one
package; its DEPS that name other packages are its dependencies (libraries
from the system are left out). A dependency given through a variable, as the
macOS backend gives the stand-in AppKit, is resolved from the set() calls of
the same file and marked "off macOS" when it is set only outside Apple
builds.

The order is by layer: a package's layer is one more than the highest layer
of what it depends on, so every package comes after everything it uses.

docs/ARCHITECTURE.md carries this table between the marker lines
"<!-- packages:begin -->" and "<!-- packages:end -->".

  tools/archmap/packages.py            print the table
  tools/archmap/packages.py --write    rewrite the table in the document
  tools/archmap/packages.py --check    exit 1 when the document disagrees

--check also fails when a package folder is missing from the document's
layout tree or a file named in its "Where is it" index does not exist.
"""

import argparse
import difflib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGE_ROOTS = ["base", "orvo", "apps", "standin", "tools", "bench"]
DOCUMENT = os.path.join("docs", "ARCHITECTURE.md")
BEGIN = "<!-- packages:begin -->"
END = "<!-- packages:end -->"


class Package:
    def __init__(self, folder, target):
        self.folder = folder
        self.target = target
        self.deps = []  # (target, note)
        self.layer = 0


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.split("\n"))


def call_arguments(text, name):
    """The argument words of every call of name(...) in a CMake file."""
    calls = []
    for m in re.finditer(r"\b" + name + r"\s*\(", text):
        depth, i = 1, m.end()
        while i < len(text) and depth > 0:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        calls.append(text[m.end() : i - 1].split())
    return calls


def variable_values(text):
    """Each variable's set() values, and whether a value is set only inside
    an if(NOT APPLE) block."""
    values = {}
    inside_not_apple = False
    for line in text.split("\n"):
        stripped = line.strip()
        if re.match(r"if\s*\(\s*NOT\s+APPLE\s*\)", stripped):
            inside_not_apple = True
        elif re.match(r"endif\s*\(", stripped):
            inside_not_apple = False
        m = re.match(r"set\s*\(\s*(\w+)\s*(.*)\)", stripped)
        if m:
            words = [w.strip('"') for w in m.group(2).split()]
            for w in words:
                if w:
                    values.setdefault(m.group(1), []).append((w, inside_not_apple))
    return values


def read_packages(root):
    found = []
    for top in PACKAGE_ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" in files:
                found.append(folder)
    packages = []
    pending = {}
    for folder in sorted(found):
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = strip_comments(f.read())
        calls = call_arguments(text, "kuvo_package")
        if not calls:
            continue
        words = calls[0]
        section, args = None, {"NAME": [], "DEPS": []}
        for w in words:
            if w in ("NAME", "PREFIX", "DEPS", "TEST_DEPS", "EXCLUDE", "SOURCES"):
                section = w
            elif w in ("BITEXACT", "HEADER_ONLY", "NO_UNITY"):
                section = None
            elif section in args:
                args[section].append(w)
        rel = os.path.relpath(folder, root)
        package = Package(rel, args["NAME"][0])
        variables = variable_values(text)
        deps = []
        for d in args["DEPS"]:
            m = re.fullmatch(r"\$\{(\w+)\}", d)
            if not m:
                deps.append((d, ""))
                continue
            for value, off_apple in variables.get(m.group(1), []):
                deps.append((value, "off macOS" if off_apple else ""))
        pending[package.target] = deps
        packages.append(package)
    by_target = {p.target: p for p in packages}
    for p in packages:
        p.deps = [(t, note) for t, note in pending[p.target] if t in by_target]
    # Layers: longest path from a package without package dependencies.
    done = {}

    def layer(p, path):
        if p.target in done:
            return done[p.target]
        if p.target in path:
            sys.exit("archmap: a dependency cycle through " + " -> ".join(path + [p.target]))
        below = [layer(by_target[t], path + [p.target]) for t, _ in p.deps]
        done[p.target] = 1 + max(below) if below else 0
        return done[p.target]

    for p in packages:
        p.layer = layer(p, [])
    return sorted(packages, key=lambda p: (p.layer, p.folder)), by_target


def table(packages, by_target):
    lines = [
        BEGIN,
        "| Layer | Package | Target | Depends on |",
        "|---|---|---|---|",
    ]
    for p in packages:
        deps = []
        for t, note in sorted(p.deps, key=lambda d: by_target[d[0]].folder):
            deps.append("`%s`%s" % (by_target[t].folder, " (" + note + ")" if note else ""))
        lines.append("| %d | `%s` | %s | %s |" % (p.layer, p.folder, p.target, ", ".join(deps)))
    lines.append(END)
    return "\n".join(lines)


def layout_folders(document):
    """The folders of the document's layout tree (the first code block),
    from their indentation: two spaces per level below a top-level folder."""
    block = document.split("```", 2)[1]
    stack = []
    folders = set()
    for line in block.split("\n"):
        m = re.match(r"( *)(\S+/)(\s|$)", line)
        if not m:
            continue
        depth = len(m.group(1)) // 2
        stack = stack[:depth] + [m.group(2).strip("/")]
        folders.add("/".join(stack))
    return folders


def index_paths(document):
    """The repository paths named in the "Where is it" section."""
    at = document.find("## Where is it")
    if at < 0:
        return None
    return re.findall(r"`([\w./-]+\.(?:h|cpp|py|cmake|txt|S))`", document[at:])


def check(root, document, expected):
    problems = []
    m = re.search(re.escape(BEGIN) + r".*?" + re.escape(END), document, re.S)
    if m is None:
        problems.append("the document has no package table between %s and %s" % (BEGIN, END))
    elif m.group(0) != expected:
        diff = difflib.unified_diff(
            m.group(0).split("\n"), expected.split("\n"), "document", "build", lineterm=""
        )
        problems.append("the package table differs from the build:\n" + "\n".join(diff))
    folders = layout_folders(document)
    for line in expected.split("\n")[3:-1]:
        folder = line.split("`")[1]
        if folder not in folders:
            problems.append("the layout tree does not list the package " + folder)
    paths = index_paths(document)
    if paths is None:
        problems.append('the document has no "Where is it" index')
    else:
        for path in paths:
            if not os.path.exists(os.path.join(root, path)):
                problems.append("the index names a file that does not exist: " + path)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=ROOT)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--write", action="store_true")
    args = parser.parse_args()
    packages, by_target = read_packages(args.root)
    expected = table(packages, by_target)
    if not args.check and not args.write:
        print(expected)
        return 0
    path = os.path.join(args.root, DOCUMENT)
    with open(path, encoding="utf-8") as f:
        document = f.read()
    if args.write:
        m = re.search(re.escape(BEGIN) + r".*?" + re.escape(END), document, re.S)
        if m is None:
            sys.exit("archmap: %s has no %s ... %s block to rewrite" % (DOCUMENT, BEGIN, END))
        with open(path, "w", encoding="utf-8") as f:
            f.write(document[: m.start()] + expected + document[m.end() :])
        return 0
    problems = check(args.root, document, expected)
    for p in problems:
        print("archmap: " + p, file=sys.stderr)
    if problems:
        print("archmap: run tools/archmap/packages.py --write after adding a package", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
