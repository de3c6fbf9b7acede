"""Call recording shared by the stand-ins of macOS system tools.

When KUVO_STANDIN_LOG names a file, every call appends one JSON line to it:
{"tool": name, "args": [...], "cwd": folder} plus whatever the tool adds.
"""

import fcntl
import json
import os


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
