#!/usr/bin/env python3
"""Makes the English practice's built-in sounds and the code that embeds them.

Everything is synthesised here, from a seed per pack, so running it again
gives the same bytes: the recorded-style key packs (one file of clips per
switch kind with the clip table "english-keys.json"), the six combo notes and
the success chime. It also writes the assembler file that builds the sounds
into the program and the C++ table that finds them by name.

    python3 tools/english_sounds/generate.py           # rewrite the files
    python3 tools/english_sounds/generate.py --check   # fail when they differ
"""

import hashlib
import io
import json
import math
import os
import random
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGE = os.path.join(ROOT, "apps", "mac", "internal", "features", "english")
SOUNDS = os.path.join(PACKAGE, "sounds")

KEY_RATE = 44100
NOTE_RATE = 22050
LETTERS = "abcdefghijklmnopqrstuvwxyz"
PUNCT = ["'", ",", ".", "/", ";", "[", "\\", "]"]
GROUPS = ["afkpuz", "bglqv", "chmrw", "dinsx", "ejoty"]

# Switch kinds: the resonance of the click (Hz), its brightness (how much
# noise against tone), the body thump (Hz), the decay (s), and whether a
# second, clicky transient follows (blue switches).
KINDS = {
    "blue": dict(res=3400, bright=0.75, body=220, decay=0.012, click=True),
    "black": dict(res=1500, bright=0.45, body=150, decay=0.016, click=False),
    "brown": dict(res=2200, bright=0.55, body=180, decay=0.014, click=False),
    "red": dict(res=1900, bright=0.5, body=170, decay=0.013, click=False),
    "cream": dict(res=1300, bright=0.35, body=130, decay=0.02, click=False),
    "panda": dict(res=1700, bright=0.4, body=140, decay=0.018, click=False),
    "topre": dict(res=900, bright=0.25, body=110, decay=0.022, click=False),
    "crystal": dict(res=2600, bright=0.5, body=190, decay=0.013, click=False),
    "oreo": dict(res=1200, bright=0.35, body=125, decay=0.019, click=False),
    "turquoise": dict(res=2000, bright=0.45, body=160, decay=0.015, click=False),
}

# Pack id, switch kind, keycap (ABS rings higher than PBT), layout.
PACKS = [
    ("cherrymx-blue-abs", "blue", "abs", "full"),
    ("cherrymx-blue-pbt", "blue", "pbt", "shared-kl"),
    ("cherrymx-black-abs", "black", "abs", "full"),
    ("cherrymx-black-pbt", "black", "pbt", "full"),
    ("cherrymx-brown-abs", "brown", "abs", "full"),
    ("cherrymx-brown-pbt", "brown", "pbt", "shared-kl"),
    ("cherrymx-red-abs", "red", "abs", "full"),
    ("cherrymx-red-pbt", "red", "pbt", "full"),
    ("mxblue-travel", "blue", "abs", "travel-5"),
    ("mxblack-travel", "black", "abs", "travel"),
    ("mxbrown-travel", "brown", "abs", "travel"),
    ("cream-travel", "cream", "pbt", "travel"),
    ("nk-cream", "cream", "pbt", "brackets"),
    ("holy-pandas", "panda", "pbt", "travel"),
    ("topre-purple-hybrid-pbt", "topre", "pbt", "full"),
    ("eg-crystal-purple", "crystal", "abs", "full"),
    ("eg-oreo", "oreo", "pbt", "full"),
    ("turquoise", "turquoise", "abs", "travel"),
]


def layout(kind):
    """(number of clips, key name -> clip index) for a pack layout."""
    keys = {}
    if kind in ("travel", "travel-5"):
        base = 0 if kind == "travel-5" else 3
        if kind == "travel":
            keys.update(back=0, enter=1, space=2)
        else:
            keys.update(back=0, enter=0, space=0)
        for g, group in enumerate(GROUPS):
            for letter in group:
                keys[letter] = base + g
        return base + len(GROUPS), keys
    keys.update(back=0, enter=1, space=2)
    index = 3
    for letter in LETTERS:
        if kind == "shared-kl" and letter == "l":
            keys[letter] = keys["k"]
            continue
        keys[letter] = index
        index += 1
    punct = ["[", "]"] if kind == "brackets" else PUNCT
    for p in punct:
        keys[p] = index
        index += 1
    return index, keys


class Resonator:
    """A two-pole resonator: white noise in, a ringing band out."""

    def __init__(self, freq, q, rate):
        w = 2 * math.pi * freq / rate
        r = math.exp(-math.pi * freq / (q * rate))
        self.a1, self.a2, self.gain = -2 * r * math.cos(w), r * r, 1 - r
        self.y1 = self.y2 = 0.0

    def step(self, x):
        y = self.gain * x - self.a1 * self.y1 - self.a2 * self.y2
        self.y2, self.y1 = self.y1, y
        return y


def transient(rng, params, cap, seconds, level, rate=KEY_RATE):
    """One key strike: a resonant noise click over a short body thump."""
    pitch = (1.15 if cap == "abs" else 0.9) * rng.uniform(0.92, 1.08)
    res = Resonator(params["res"] * pitch, 6, rate)
    body = params["body"] * pitch
    decay = params["decay"] * rng.uniform(0.85, 1.15)
    n = int(seconds * rate)
    out = []
    for i in range(n):
        t = i / rate
        noise = rng.uniform(-1, 1)
        click = res.step(noise) * 6 * params["bright"]
        thump = math.sin(2 * math.pi * body * t) * (1 - params["bright"])
        env = math.exp(-t / decay) * min(1.0, t / 0.0006)
        out.append(level * env * (click + thump))
    return out


def key_clip(rng, params, cap, special, travel):
    seconds = 0.06 if special else 0.045
    samples = transient(rng, params, cap, seconds, 0.55 if special else 0.45)
    if params["click"]:
        extra = transient(rng, dict(params, res=params["res"] * 1.6, bright=0.9), cap, 0.015, 0.25)
        offset = int(0.004 * KEY_RATE)
        for i, v in enumerate(extra):
            if offset + i < len(samples):
                samples[offset + i] += v
    if travel:
        # The key's return: a softer strike after the bottom-out.
        release = transient(rng, params, cap, 0.03, 0.22)
        samples += [0.0] * int(0.02 * KEY_RATE) + release
    return samples


def pcm16(samples):
    out = bytearray()
    for v in samples:
        out += struct.pack("<h", max(-32768, min(32767, int(round(v * 32767)))))
    return bytes(out)


def wav(rate, data, filler=False):
    """A canonical 16-bit mono WAV; with filler, a FLLR chunk precedes the data."""
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    if filler:
        pad = b"\0" * 12
        chunks += b"FLLR" + struct.pack("<I", len(pad)) + pad
    chunks += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def seeded(name):
    return random.Random(int.from_bytes(hashlib.sha256(name.encode()).digest()[:8], "little"))


def key_packs():
    files, table = {}, {}
    for pack_id, kind, cap, shape in PACKS:
        rng = seeded(pack_id)
        count, keys = layout(shape)
        travel = shape.startswith("travel")
        params = KINDS[kind]
        data, clips = [], []
        for index in range(count):
            special = shape != "travel-5" and index < 3
            clip = key_clip(rng, params, cap, special, travel)
            clips.append([len(data), len(clip)])
            data += clip
        files[f"keys/keys-{pack_id}.wav"] = wav(KEY_RATE, pcm16(data))
        table[pack_id] = {"clips": clips, "keys": keys}
    files["keys/english-keys.json"] = (json.dumps(table, indent=1, sort_keys=True) + "\n").encode()
    return files


def bell(freq, seconds, level, rate=NOTE_RATE, partials=((1, 1.0), (2, 0.35), (3, 0.12))):
    n = int(seconds * rate)
    out = []
    for i in range(n):
        t = i / rate
        v = sum(a * math.sin(2 * math.pi * freq * k * t) * math.exp(-t * (6 + 4 * k)) for k, a in partials)
        out.append(level * v * min(1.0, t / 0.003))
    return out


def notes():
    files = {}
    # A major pentatonic climbing through six steps.
    for i, semis in enumerate([0, 2, 4, 7, 9, 12], start=1):
        freq = 659.26 * 2 ** (semis / 12)
        files[f"sfx_combo_{i}.wav"] = wav(NOTE_RATE, pcm16(bell(freq, 0.35, 0.5)), filler=True)
    chime = [0.0] * int(0.9 * NOTE_RATE)
    for k, semis in enumerate([0, 4, 7, 12]):
        start = int(k * 0.08 * NOTE_RATE)
        for j, v in enumerate(bell(523.25 * 2 ** (semis / 12), 0.6, 0.35)):
            if start + j < len(chime):
                chime[start + j] += v
    files["sfx_milestone_1.wav"] = wav(NOTE_RATE, pcm16(chime), filler=True)
    return files


def symbol(name):
    return "kuvo_english_" + "".join(c if c.isalnum() else "_" for c in name)


def embedding(names):
    asm = io.StringIO()
    asm.write("/* Generated by tools/english_sounds/generate.py: the practice's sounds, built in. */\n\n")
    asm.write("#if defined(__APPLE__)\n#define SYM(name) _##name\n  .const_data\n#else\n")
    asm.write("#define SYM(name) name\n  .section .rodata\n#endif\n\n")
    for name in names:
        s = symbol(name)
        asm.write(f"  .globl SYM({s}_begin)\n  .globl SYM({s}_end)\n")
        asm.write(f'SYM({s}_begin):\n  .incbin "sounds/{name}"\nSYM({s}_end):\n\n')
    asm.write('#if !defined(__APPLE__)\n  .section .note.GNU-stack,"",@progbits\n#endif\n')
    cpp = io.StringIO()
    cpp.write("// Generated by tools/english_sounds/generate.py: the built-in sounds by name.\n\n")
    cpp.write('#include "apps/mac/internal/features/english/sounds.h"\n\n')
    cpp.write('extern "C" {\n')
    for name in names:
        s = symbol(name)
        cpp.write(f"extern const char {s}_begin[];\nextern const char {s}_end[];\n")
    cpp.write("}\n\nnamespace kuvo::features::english {\n\nnamespace {\n\n")
    cpp.write("struct embeddedFile {\n  std::string_view name;\n  const char* begin;\n  const char* end;\n};\n\n")
    cpp.write("const embeddedFile kEmbeddedSounds[] = {\n")
    for name in names:
        s = symbol(name)
        cpp.write(f'    {{"sounds/{name}", {s}_begin, {s}_end}},\n')
    cpp.write("};\n\n}  // namespace\n\n")
    cpp.write("base::Result<std::string> embeddedAsset(std::string_view name) {\n")
    cpp.write("  for (const embeddedFile& f : kEmbeddedSounds) {\n")
    cpp.write("    if (f.name == name) return std::string(f.begin, f.end);\n  }\n")
    cpp.write('  return base::Fail(base::Errorf("english: no built-in file {}", name));\n}\n\n')
    cpp.write("}  // namespace kuvo::features::english\n")
    return asm.getvalue().encode(), cpp.getvalue().encode()


def outputs():
    files = {}
    for name, data in {**key_packs(), **notes()}.items():
        files[os.path.join(SOUNDS, name)] = data
    names = sorted(os.path.relpath(p, SOUNDS) for p in files)
    asm, cpp = embedding(names)
    files[os.path.join(PACKAGE, "sound_assets.S")] = asm
    files[os.path.join(PACKAGE, "sound_assets.cpp")] = cpp
    return files


def main(argv):
    check = "--check" in argv
    stale = []
    for path, data in outputs().items():
        try:
            with open(path, "rb") as handle:
                same = handle.read() == data
        except OSError:
            same = False
        if same:
            continue
        if check:
            stale.append(os.path.relpath(path, ROOT))
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as handle:
            handle.write(data)
    if stale:
        print("english_sounds: out of date (run tools/english_sounds/generate.py):", *stale, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
