#!/usr/bin/env python3
"""Writes the CommonMark examples fixture used by the markdown parser's tests.

The examples come from spec.txt of the npm package commonmark-spec at the pinned
version below, fetched with `npm pack` into a temporary folder. Each example
becomes one line of a JSON array: its number, section, markdown and expected
HTML, with the file's visible tab arrows turned back into tabs.

  python3 tools/markdown/gen_spec_examples.py
"""

import json
import os
import re
import subprocess
import sys
import tempfile

PACKAGE = "commonmark-spec"
VERSION = "0.31.2"
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "orvo", "ui", "markdown", "parser",
                   "testdata", "commonmark_examples.json")
FENCE = "`" * 32


def fetch(tmp):
    subprocess.run(["npm", "pack", f"{PACKAGE}@{VERSION}"], cwd=tmp, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["tar", "xzf", f"{PACKAGE}-{VERSION}.tgz"], cwd=tmp, check=True)
    with open(os.path.join(tmp, "package", "spec.txt"), encoding="utf-8") as f:
        return f.read()


def extract(text):
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    text = re.split(r"^<!-- END TESTS -->", text, flags=re.M)[0]
    pattern = re.compile(r"^" + FENCE + r" example\n([\s\S]*?)^\.\n([\s\S]*?)^" + FENCE + r"$"
                         r"|^#{1,6} *(.*)$", re.M)
    section = ""
    examples = []
    for m in pattern.finditer(text):
        if m.group(3) is not None:
            section = m.group(3)
            continue
        examples.append({
            "n": len(examples) + 1,
            "section": section,
            "md": m.group(1).replace("\u2192", "\t"),
            "html": m.group(2).replace("\u2192", "\t"),
        })
    return examples


def main():
    with tempfile.TemporaryDirectory() as tmp:
        examples = extract(fetch(tmp))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(f'{{"source": "{PACKAGE}@{VERSION}", "examples": [\n')
        f.write(",\n".join(json.dumps(e, ensure_ascii=False) for e in examples))
        f.write("\n]}\n")
    print(f"wrote {len(examples)} examples to {os.path.normpath(OUT)}", file=sys.stderr)


if __name__ == "__main__":
    main()
