#!/usr/bin/env python3
"""Where a build's time went, read from Ninja's log.

    tools/buildtime/buildtime.py [build/.ninja_log] [--top N]

Prints, per package (the source folder of a target), the seconds spent
compiling, linking (archives and executables; a test binary's link includes
listing its tests for CTest) and in other steps, and then the N slowest single
steps. The log keeps every output's latest run, so read it after a clean build
for whole-build figures; after an incremental build it mixes old and new times.

Seconds are the steps' own durations added up; the wall time is the span from
the first start to the last end (meaningful for a log of one clean build).
"""

import argparse
import collections
import os
import sys


def read_log(path):
    """One entry per step, its latest run: (start_ms, end_ms, output)."""
    runs = {}
    with open(path, encoding="utf-8") as log:
        header = log.readline()
        if not header.startswith("# ninja log v"):
            sys.exit(f"buildtime: {path} is not a Ninja log")
        for line in log:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5:
                continue
            # A later run of the same output replaces the earlier one.
            runs[fields[3]] = (int(fields[0]), int(fields[1]), fields[4])
    # A step with several outputs (a test binary and its test list) is logged
    # once per output with the same times and command: count it once, under
    # the output that names it best.
    steps = {}
    for output, (start, end, command) in runs.items():
        key = (start, end, command)
        if key not in steps or rank(output) < rank(steps[key]):
            steps[key] = output
    return [(start, end, output) for (start, end, _), output in steps.items()]


def rank(output):
    """Lower for the output that best names its step."""
    kind = classify(output)[1]
    return {"compile": 0, "link": 1}.get(kind, 2 if not os.path.isabs(output) else 3)


def classify(output):
    """(package, kind) for one output path relative to the build folder."""
    if os.path.isabs(output):
        return "(build system)", "other"
    parts = output.split("/")
    if "CMakeFiles" in parts:
        at = parts.index("CMakeFiles")
        package = "/".join(parts[:at]) or "."
        name = parts[-1]
        if name.endswith((".o", ".obj")):
            return package, "compile"
        return package, "other"
    package = "/".join(parts[:-1]) or "."
    name = parts[-1]
    if name.endswith(".a"):
        return package, "link"
    if "." not in name:
        return package, "link"
    return package, "other"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("log", nargs="?", default="build/.ninja_log")
    parser.add_argument("--top", type=int, default=20, help="slowest steps to list")
    args = parser.parse_args()
    if not os.path.exists(args.log):
        sys.exit(f"buildtime: no {args.log}; build first")
    entries = read_log(args.log)
    if not entries:
        sys.exit(f"buildtime: {args.log} holds no steps")

    per_package = collections.defaultdict(lambda: collections.Counter())
    units = collections.Counter()
    totals = collections.Counter()
    for start, end, output in entries:
        package, kind = classify(output)
        seconds = (end - start) / 1000
        per_package[package][kind] += seconds
        totals[kind] += seconds
        if kind == "compile":
            units[package] += 1

    wall = (max(e[1] for e in entries) - min(e[0] for e in entries)) / 1000
    print(f"{'package':<44} {'units':>5} {'compile':>8} {'link':>7} {'other':>6} {'total':>8}")
    rows = sorted(per_package.items(), key=lambda item: -sum(item[1].values()))
    for package, kinds in rows:
        print(f"{package:<44} {units[package]:>5} {kinds['compile']:>8.1f} "
              f"{kinds['link']:>7.1f} {kinds['other']:>6.1f} {sum(kinds.values()):>8.1f}")
    print(f"{'all':<44} {sum(units.values()):>5} {totals['compile']:>8.1f} "
          f"{totals['link']:>7.1f} {totals['other']:>6.1f} {sum(totals.values()):>8.1f}")
    print(f"steps: {len(entries)}, wall: {wall:.1f} s, summed: {sum(totals.values()):.1f} s")

    print(f"\n{args.top} slowest steps:")
    slowest = sorted(entries, key=lambda e: e[0] - e[1])[: args.top]
    for start, end, output in slowest:
        print(f"{(end - start) / 1000:>8.1f}  {output}")


if __name__ == "__main__":
    main()
