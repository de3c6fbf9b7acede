#!/usr/bin/env python3
"""Runs the tests CTest knows by name prefix, one process per test binary.

    .ci/binary_tests.py BUILD_DIR JOBS TARGET:PREFIX... [--exclude REGEX] [--timeout S] [--list]

CTest starts a process per test; under a sanitizer each start and exit costs
more than many tests take (the sanitizer's set-up, the binary's own, TSan's
sleep at exit). This selects exactly the tests CTest would for
`-R '^PREFIX\\.' -E REGEX` (a prefix may name one suite, "ui.TextBufferThreads"),
from the binary's own list and under the names gtest_discover_tests gives
them, and runs each binary's selection in one process, from the package's
source folder with KUVO_SOURCE_DIR set, as CTest would. Binaries with many
tests run in shards, so that the JOBS processes finish close together.
A run that fails (a test, a sanitizer report, a crash, the timeout) prints
its whole output; the last line counts the tests that passed and failed.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import time

# Tests per shard past which a binary's selection is split.
TESTS_PER_SHARD = 60


def source_dir(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    sys.exit(f"binary_tests: {build_dir} has no CMake cache")


def find_binary(build_dir, target):
    for root, dirs, files in os.walk(build_dir):
        dirs[:] = [d for d in dirs if d != "CMakeFiles"]
        if target in files:
            return os.path.join(root, target)
    sys.exit(f"binary_tests: {target} is not built in {build_dir}")


def list_tests(binary):
    """The binary's tests as gtest names ("Suite.Name", parameters included)."""
    listing = subprocess.run([binary, "--gtest_list_tests"], capture_output=True, text=True, check=True)
    names = []
    suite = ""
    for line in listing.stdout.splitlines():
        entry = line.split("#", 1)[0].rstrip()
        if not entry or line.startswith("Running main()"):
            continue
        if not entry.startswith(" "):
            suite = entry.strip()
        else:
            names.append(suite + entry.strip())
    return names


def selection(names, prefix, exclude):
    """The gtest names CTest would run: "<test prefix>.<name>" under ^PREFIX\\. and not EXCLUDE."""
    test_prefix, _, suite = prefix.partition(".")
    chosen = []
    for name in names:
        full = f"{test_prefix}.{name}"
        if not full.startswith(prefix + "."):
            continue
        if exclude and re.search(exclude, full):
            continue
        # gtest_discover_tests registers these too, as disabled: CTest skips them.
        if name.split(".", 1)[1].startswith("DISABLED_") or name.startswith("DISABLED_"):
            continue
        chosen.append(name)
    return chosen


def run(job, timeout):
    label, binary, workdir, filter_text, env = job
    started = time.monotonic()
    with open(os.devnull) as nothing:
        try:
            done = subprocess.run([binary, "--gtest_filter=" + filter_text], cwd=workdir, env=env, stdin=nothing,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
            output, status = done.stdout.decode(errors="replace"), done.returncode
        except subprocess.TimeoutExpired as expired:
            output = (expired.stdout or b"").decode(errors="replace") + f"\n(timed out after {timeout} s)\n"
            status = -1
    return label, status, output, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("jobs", type=int)
    parser.add_argument("pairs", nargs="+", help="TARGET:PREFIX")
    parser.add_argument("--exclude", default="", help="CTest-style regular expression of full test names")
    parser.add_argument("--timeout", type=int, default=1800, help="seconds per process")
    parser.add_argument("--list", action="store_true", help="only print the full names of the selected tests")
    args = parser.parse_args()
    args.build_dir = os.path.abspath(args.build_dir)
    source = source_dir(args.build_dir)

    # One binary may serve several prefixes (suites of one package): one
    # process runs them all.
    by_target = {}
    for pair in args.pairs:
        target, _, prefix = pair.partition(":")
        by_target.setdefault(target, []).append(prefix)

    jobs = []
    expected = 0
    for target, prefixes in by_target.items():
        binary = find_binary(args.build_dir, target)
        names = list_tests(binary)
        chosen = sorted({name for prefix in prefixes for name in selection(names, prefix, args.exclude)})
        if args.list:
            print("\n".join(f"{prefixes[0].partition('.')[0]}.{name}" for name in chosen))
            continue
        if not chosen:
            sys.exit(f"binary_tests: no test of {target} matches {' '.join(prefixes)}")
        expected += len(chosen)
        workdir = os.path.join(source, os.path.relpath(os.path.dirname(binary), args.build_dir))
        shards = min(args.jobs, -(-len(chosen) // TESTS_PER_SHARD))
        for shard in range(shards):
            part = chosen[shard::shards]
            env = dict(os.environ, KUVO_SOURCE_DIR=source)
            label = target if shards == 1 else f"{target} ({shard + 1}/{shards})"
            jobs.append((label, binary, workdir, ":".join(part), env, len(part)))

    if args.list:
        return 0
    # Most tests first, so a long binary does not start last.
    jobs.sort(key=lambda job: -job[5])
    passed = skipped = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(run, job[:5], args.timeout): job for job in jobs}
        for future in concurrent.futures.as_completed(futures):
            label, status, output, seconds = future.result()
            count = futures[future][5]
            # A test that skips itself counts as CTest counts it: not failed.
            ok = {kind: int(n) for kind, n in re.findall(r"^\[  (PASSED|SKIPPED)\s*\] (\d+) tests?\b", output, re.M)}
            if status == 0 and ok.get("PASSED", 0) + ok.get("SKIPPED", 0) == count:
                passed += ok.get("PASSED", 0)
                skipped += ok.get("SKIPPED", 0)
                note = f", {ok['SKIPPED']} skipped" if ok.get("SKIPPED") else ""
                print(f"binary_tests: {label}: {ok.get('PASSED', 0)} passed{note} in {seconds:.1f} s", flush=True)
            else:
                failed += count
                print(output)
                print(f"binary_tests: {label}: FAILED (status {status}) after {seconds:.1f} s, {count} tests",
                      flush=True)
    print(f"binary_tests: {passed} of {expected} tests passed in {len(jobs)} processes"
          f"{f', {skipped} skipped' if skipped else ''}{f', {failed} in failed processes' if failed else ''}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
