"""Call recording shared by the stand-ins of macOS system tools.

When KUVO_STANDIN_LOG names a file, every call appends one JSON line to it:
{"tool": name, "args": [...], "cwd": folder} plus whatever the tool adds.
When KUVO_STANDIN_FAIL holds the tool's name (names separated by commas),
a tool that honours it fails after recording, as the real tool fails.
"""

import fcntl
import json
import os
import sys


def record(tool, args, **extra):
    path = os.environ.get("KUVO_STANDIN_LOG")
    if not path:
        return
    entry = {"tool": tool, "args": list(args), "cwd": os.getcwd()}
    entry.update(extra)
    line = json.dumps(entry, ensure_ascii=False) + "\n"
    with open(path, "a", encoding="utf-8") as log:
        fcntl.flock(log, fcntl.LOCK_EX)
        log.write(line)


def fail_if_told(tool):
    names = os.environ.get("KUVO_STANDIN_FAIL", "").split(",")
    if tool in names:
        print(f"{tool}: failed as told (KUVO_STANDIN_FAIL)", file=sys.stderr)
        sys.exit(1)
