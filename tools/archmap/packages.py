#!/usr/bin/env python3
"""Prints the packages and their dependency order from the build's own files.

Every CMakeLists.txt below the package roots that calls kuvo_package() is one
package; its DEPS that name other packages are its dependencies (libraries
from the system are left out). A dependency given through a variable, as the
macOS backend gives the stand-in AppKit, is resolved from the set() calls of
the same file and marked "off macOS" when it is set only outside Apple
builds. A package's FOLDERS are sub-folders whose files join it.

The order is by layer: a package's layer is one more than the highest layer
of what it depends on, so every package comes after everything it uses.

docs/ARCHITECTURE.md carries the package tree between the marker lines
"<!-- packages:begin -->" and "<!-- packages:end -->": one line per package
folder (its layer, target and the first sentence of its README.md) and per
FOLDERS sub-folder (with its target when kuvo_folder_library makes it a
library of its own), with the folders that only hold packages between them.

  tools/archmap/packages.py            print the tree
  tools/archmap/packages.py --write    rewrite the tree in the document
  tools/archmap/packages.py --check    exit 1 when the document disagrees

--check also fails when a package folder or FOLDERS sub-folder has no
README.md or one longer than 40 lines, when the document passes 260 lines,
or when a repository path it names in backquotes does not exist.
"""

import argparse
import difflib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGE_ROOTS = ["base", "orvo", "apps", "standin", "tools", "bench"]
DOCUMENT = os.path.join("docs", "ARCHITECTURE.md")
README = "README.md"
README_MAX_LINES = 40
DOCUMENT_MAX_LINES = 260
SUMMARY_MAX = 60
BEGIN = "<!-- packages:begin -->"
END = "<!-- packages:end -->"


class Package:
    def __init__(self, folder, target):
        self.folder = folder
        self.target = target
        self.deps = []  # (target, note)
        self.layer = 0
        self.folders = []  # FOLDERS sub-folders, relative to the package
        self.folder_targets = {}  # sub-folder -> its kuvo_folder_library target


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
        # The keywords of kuvo_package's cmake_parse_arguments (cmake/kuvo.cmake).
        section, args = None, {"NAME": [], "DEPS": [], "FOLDERS": []}
        for w in words:
            if w in ("NAME", "PREFIX", "DEPS", "TEST_DEPS", "EXCLUDE", "SOURCES", "OWN_BINARY", "FOLDERS"):
                section = w
            elif w in ("BITEXACT", "HEADER_ONLY", "NO_UNITY"):
                section = None
            elif section in args:
                args[section].append(w)
        rel = os.path.relpath(folder, root)
        package = Package(rel, args["NAME"][0])
        package.folders = [f.strip("/") for f in args["FOLDERS"]]
        # Lower folders that form a library of their own (kuvo_folder_library).
        for lib in call_arguments(text, "kuvo_folder_library"):
            section, lib_args = None, {"NAME": [], "FOLDERS": []}
            for w in lib:
                if w in ("NAME", "FOLDERS", "DEPS", "TESTS"):
                    section = w
                elif w in ("BITEXACT", "NO_UNITY"):
                    section = None
                elif section in lib_args:
                    lib_args[section].append(w)
            for sub in lib_args["FOLDERS"]:
                if sub != ".":
                    package.folder_targets[sub.strip("/")] = lib_args["NAME"][0]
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


def summary(root, folder):
    """What a folder holds, from its README.md: the title after the folder in
    its heading ("# orvo/ui/access: accessibility", or after " — "), else the first sentence
    (up to ".", ":" or ";") of its first paragraph."""
    path = os.path.join(root, folder, README)
    if not os.path.exists(path):
        return "(no README.md)"
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    paragraph = []
    for line in lines:
        line = line.strip()
        if line.startswith("#"):
            m = re.match(r"#+\s*\S+?(?::|\s+[—-])\s+(.+)", line)
            if m and not paragraph:
                return shorten(m.group(1).strip())
            continue
        if line:
            paragraph.append(line)
        elif paragraph:
            break
    text = " ".join(paragraph)
    m = re.match(r"(.*?[.:;])(\s|$)", text)
    return shorten((m.group(1) if m else text).rstrip(".:;"))


def shorten(text):
    # A namespace in parentheses says nothing the folder does not.
    text = re.sub(r"\s*\((?:namespace )?`[^`]*`[^)]*\)", "", text)
    if len(text) > SUMMARY_MAX:
        text = text[: SUMMARY_MAX - 1].rsplit(" ", 1)[0] + "…"
    return text


def tree_lines(root, packages):
    """(folder, layer, target, summary) per line of the tree, in folder order;
    folders between packages get a line without layer and target."""
    rows = {}
    for p in packages:
        rows[p.folder] = (str(p.layer), p.target, summary(root, p.folder))
        for sub in p.folders:
            target = p.folder_targets.get(sub, "")
            rows.setdefault(p.folder + "/" + sub, ("", target, summary(root, p.folder + "/" + sub)))
    for folder in list(rows):
        parts = folder.split("/")
        for i in range(1, len(parts)):
            rows.setdefault("/".join(parts[:i]), ("", "", ""))
    return [(f,) + rows[f] for f in sorted(rows, key=lambda f: f.split("/"))]


def table(root, packages):
    lines = [BEGIN, "```", "%-26s %-5s %-25s %s" % ("folder", "layer", "target", "what it holds")]
    for folder, layer, target, text in tree_lines(root, packages):
        depth = folder.count("/")
        name = "  " * depth + folder.rsplit("/", 1)[-1] + "/"
        lines.append(("%-26s %-5s %-25s %s" % (name, layer, target, text)).rstrip())
    lines += ["```", END]
    return "\n".join(lines)


def layout_folders(block):
    """The folders of the package tree, from their indentation: two spaces
    per level below a top-level folder."""
    stack = []
    folders = set()
    for line in block.split("\n"):
        m = re.match(r"( *)([\w.-]+/)(\s|$)", line)
        if not m:
            continue
        depth = len(m.group(1)) // 2
        stack = stack[:depth] + [m.group(2).strip("/")]
        folders.add("/".join(stack))
    return folders


def named_paths(document):
    """The repository paths the document names in backquotes: files with an
    extension and folders ending in "/", written with at least one "/"."""
    found = re.findall(r"`([\w.-]+/[\w.-][\w./-]*)`", document)
    return [p for p in found if p.endswith("/") or re.search(r"\.\w+$", p)]


def readme_problems(root, folder):
    path = os.path.join(root, folder, README)
    if not os.path.exists(path):
        return ["%s has no %s" % (folder, README)]
    with open(path, encoding="utf-8") as f:
        count = len(f.read().rstrip("\n").split("\n"))
    if count > README_MAX_LINES:
        return ["%s/%s has %d lines (at most %d)" % (folder, README, count, README_MAX_LINES)]
    return []


def check(root, document, packages, expected):
    problems = []
    m = re.search(re.escape(BEGIN) + r".*?" + re.escape(END), document, re.S)
    if m is None:
        problems.append("the document has no package tree between %s and %s" % (BEGIN, END))
    else:
        if m.group(0) != expected:
            diff = difflib.unified_diff(
                m.group(0).split("\n"), expected.split("\n"), "document", "build", lineterm=""
            )
            problems.append("the package tree differs from the build:\n" + "\n".join(diff))
        folders = layout_folders(m.group(0))
        for p in packages:
            if p.folder not in folders:
                problems.append("the package tree does not list the package " + p.folder)
            for sub in p.folders:
                if p.folder + "/" + sub not in folders:
                    problems.append("the package tree does not list the folder %s/%s" % (p.folder, sub))
    for p in packages:
        problems += readme_problems(root, p.folder)
        for sub in p.folders:
            problems += readme_problems(root, p.folder + "/" + sub)
    count = len(document.rstrip("\n").split("\n"))
    if count > DOCUMENT_MAX_LINES:
        problems.append("%s has %d lines (at most %d)" % (DOCUMENT, count, DOCUMENT_MAX_LINES))
    for path in named_paths(document):
        if not os.path.exists(os.path.join(root, path)):
            problems.append("the document names a path that does not exist: " + path)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=ROOT)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--write", action="store_true")
    args = parser.parse_args()
    packages, _ = read_packages(args.root)
    expected = table(args.root, packages)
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
    problems = check(args.root, document, packages, expected)
    for p in problems:
        print("archmap: " + p, file=sys.stderr)
    if problems:
        print("archmap: run tools/archmap/packages.py --write after adding a package or a folder, or changing a README's first line", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
