"""The terminals of the stand-in Orca, shared by its command line (orca) and its
runtime socket server (orca_runtime).

The terminals live in one JSON file, the world, named by $KUVO_ORCA_WORLD for
the command line and by --world for the server. Tests and the stand-in engine
write it; both stand-ins change it under an exclusive lock:

  {"runtimeId": "rt-standin",
   "terminals": {"term_a1": {
       "screen": "permission" | "question" | "plain" | "blocking" | [lines],
       "prompt": "choice" | "blocking" | null,    what blocks text with Enter
       "tool": "Bash",                            what the prompt asks about
       "runtime": null | "keepalive" | "refuse" | "other-runtime" | "scrollback" | "hangup",
       "cli": null | "fail" | "not-ok",            how a command-line read answers
                                                   ("fail" also fails a close)
       "escape": null | "ignored",                 "ignored": Escape leaves the prompt
       "closed": false, "switches": 0, "answers": 0,
       "typed": [{"text": "...", "enter": true}, ...]}}}

A named screen is one of the scripted screens below; its prompt follows from
it unless "prompt" is given. Each send is appended to "typed" as it arrived.
Escape (unless the terminal ignores it) or a digit of a shown option answers
a choice prompt, a carriage return answers any prompt (it picks the
highlighted option), and the screen then shows the answer; "answers" counts
the answered prompts.
"""

import contextlib
import fcntl
import json
import os

ESC = "\x1b"

SCREENS = {
    # Claude Code asking for a Bash command, the second option wrapped.
    "permission": [
        "⏺ Bash(make test)",
        "  ⎿  Running…",
        "",
        " Bash command",
        "",
        "   make test",
        "   Run the test suite",
        "",
        " Do you want to proceed?",
        " ❯ 1. Yes",
        "   2. Yes, and don't ask again for make commands in",
        "   /work/repo",
        "   3. No, and tell Claude what to do differently (esc)",
        "",
        " Esc to cancel",
    ],
    # Claude Code's AskUserQuestion: a choice without "Do you want to".
    "question": [
        "⏺ AskUserQuestion",
        "",
        " ☐ Database",
        "",
        " Which database should the service use?",
        "",
        " ❯ 1. Postgres",
        "   2. SQLite",
        "   3. Type something.",
        "",
        " Enter to select · ↑/↓ to navigate · Esc to cancel",
    ],
    "plain": [
        "⏺ The tests pass: 112 passed, 0 failed.",
        "",
        "> ",
    ],
    # Something that holds Enter back but is no choice prompt.
    "blocking": [
        "⏺ Claude Code needs your attention",
        "",
        " Press Enter to continue…",
    ],
}

PROMPTS = {"permission": "choice", "question": "choice", "blocking": "blocking"}

ANSWERED = ["  ⎿  Answered", ""]


def screen_of(terminal):
    screen = terminal.get("screen", "plain")
    if isinstance(screen, str):
        return list(SCREENS.get(screen, SCREENS["plain"]))
    return list(screen)


def prompt_of(terminal):
    if "prompt" in terminal:
        return terminal["prompt"]
    screen = terminal.get("screen", "plain")
    return PROMPTS.get(screen) if isinstance(screen, str) else None


@contextlib.contextmanager
def world(path):
    """The world, read under an exclusive lock and written back afterwards."""
    with open(path, "r+", encoding="utf-8") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        data = json.load(f)
        yield data
        f.seek(0)
        f.truncate()
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.flush()


def read_world(path):
    with open(path, encoding="utf-8") as f:
        fcntl.flock(f, fcntl.LOCK_SH)
        return json.load(f)


def live_terminal(data, handle):
    terminal = data.get("terminals", {}).get(handle)
    if terminal is None or terminal.get("closed"):
        return None
    return terminal


def option_keys(lines):
    keys = []
    for line in lines:
        text = line.strip().removeprefix("❯").strip()
        if len(text) > 2 and text[0] in "123456789" and text[1] == ".":
            keys.append(text[0])
    return keys


def answer(terminal, lines, note):
    """Clears the prompt: the screen keeps what stood above it and the note."""
    cut = len(lines)
    for i, line in enumerate(lines):
        if "Do you want to" in line or line.strip().startswith("☐") or "Press Enter" in line:
            cut = i
            break
    terminal["screen"] = lines[:cut] + ["  ⎿  " + note, ""]
    terminal["prompt"] = None
    terminal["answers"] = terminal.get("answers", 0) + 1


def send(terminal, text, enter):
    """Types into the terminal; false when a prompt refuses text with Enter."""
    prompt = prompt_of(terminal)
    if enter and prompt:
        return False
    terminal.setdefault("typed", []).append({"text": text, "enter": enter})
    lines = screen_of(terminal)
    if prompt and text == ESC and terminal.get("escape") != "ignored":
        answer(terminal, lines, "Interrupted by user")
    elif prompt == "choice" and text in option_keys(lines):
        answer(terminal, lines, "Answered " + text)
    elif prompt and text == "\r":
        answer(terminal, lines, "Answered with Enter")
    elif text not in (ESC, "\r"):
        terminal["screen"] = lines + ["> " + text]
    return True
