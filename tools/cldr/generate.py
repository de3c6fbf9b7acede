#!/usr/bin/env python3
"""Turns the CLDR JSON packages into the data that orvo/i18n compiles in.

    python3 tools/cldr/generate.py                 # fetches the pinned release with npm pack
    python3 tools/cldr/generate.py --cldr DIR      # uses packages already unpacked in DIR

Writes, relative to the repository root:
    orvo/i18n/tables.cpp                 plural rule tables and the parent-locale table
    orvo/i18n/cldr_blobs.cpp             the numbers, dates and currencies blobs and small tables
    orvo/i18n/testdata/plural_samples.txt  every @integer/@decimal sample of the plural rules

The raw packages are never committed; rerunning this script reproduces the
committed output byte for byte.
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import zlib

CLDR_VERSION = "48.2.0"
PACKAGES = ["cldr-core", "cldr-numbers-full", "cldr-dates-full", "cldr-localenames-full"]

# The data locales, in byte order; record 0 (the root) is prepended at run time.
LOCALES = """
af af-NA ak am ar ar-AE ar-BH ar-DJ ar-DZ ar-EG ar-EH ar-ER ar-IL ar-IQ ar-JO ar-KM ar-KW ar-LB ar-LY ar-MA
ar-MR ar-OM ar-PS ar-QA ar-SA ar-SD ar-SO ar-SS ar-SY ar-TD ar-TN ar-YE as az az-Latn ba be be-tarask bg bn
bn-IN bs bs-Latn ca ca-AD ca-ES-valencia ca-FR ca-IT chr cs cv cy da da-GL de de-AT de-BE de-CH de-IT de-LI
de-LU dsb el el-CY el-polyton en en-001 en-150 en-AE en-AG en-AI en-AS en-AT en-AU en-BB en-BE en-BI en-BM
en-BS en-BW en-BZ en-CA en-CC en-CH en-CK en-CM en-CX en-CY en-CZ en-DE en-DG en-DK en-DM en-EE en-ER en-ES
en-FI en-FJ en-FK en-FM en-FR en-GB en-GD en-GE en-GG en-GH en-GI en-GM en-GS en-GU en-GY en-HK en-HU en-ID
en-IE en-IL en-IM en-IN en-IO en-IT en-JE en-JM en-JP en-KE en-KI en-KN en-KY en-LC en-LR en-LS en-LT en-LV
en-MG en-MH en-MO en-MP en-MS en-MT en-MU en-MV en-MW en-MY en-NA en-NF en-NG en-NL en-NO en-NR en-NU en-NZ
en-PG en-PH en-PK en-PL en-PN en-PR en-PT en-PW en-RO en-RW en-SB en-SC en-SD en-SE en-SG en-SH en-SI en-SK
en-SL en-SS en-SX en-SZ en-TC en-TK en-TO en-TT en-TV en-TZ en-UA en-UG en-UM en-VC en-VG en-VI en-VU en-WS
en-ZA en-ZM en-ZW es es-419 es-AR es-BO es-BR es-BZ es-CL es-CO es-CR es-CU es-DO es-EA es-EC es-GQ es-GT
es-HN es-IC es-MX es-NI es-PA es-PE es-PH es-PR es-PY es-SV es-US es-UY es-VE et eu fa fa-AF fi fil fr fr-BE
fr-BF fr-BI fr-BJ fr-BL fr-CA fr-CD fr-CF fr-CG fr-CH fr-CI fr-CM fr-DJ fr-DZ fr-GA fr-GF fr-GN fr-GP fr-GQ
fr-HT fr-KM fr-LU fr-MA fr-MC fr-MF fr-MG fr-ML fr-MQ fr-MR fr-MU fr-NC fr-NE fr-PF fr-PM fr-RE fr-RW fr-SC
fr-SN fr-SY fr-TD fr-TG fr-TN fr-VU fr-WF fr-YT ga ga-GB gd gl gu ha ha-GH ha-NE he hi hi-Latn hr hr-BA hsb
ht hu hy id ig is it it-CH it-SM it-VA ja jv ka kk kk-Arab kk-Cyrl kk-KZ km kn ko ko-CN ko-KP kok kok-Deva
ky lo lt lv mk ml mn mr ms ms-BN ms-ID ms-SG my nb nb-SJ ne ne-IN nl nl-AW nl-BE nl-BQ nl-CW nl-SR nl-SX nn
no or pa pa-Guru pcm pl ps ps-PK pt pt-AO pt-CH pt-CV pt-GQ pt-GW pt-LU pt-MO pt-MZ pt-PT pt-ST pt-TL qu
qu-BO qu-EC rm ro ro-MD ru ru-BY ru-KG ru-KZ ru-MD ru-UA sd sd-Arab shn shn-TH si sk sl so so-DJ so-ET
so-KE sq sq-MK sq-XK sr sr-Cyrl sr-Cyrl-BA sr-Cyrl-ME sr-Cyrl-XK sr-Latn sr-Latn-BA sr-Latn-ME sr-Latn-XK
sv sv-AX sv-FI sw sw-CD sw-KE sw-UG ta ta-LK ta-MY ta-SG te th ti ti-ER tk tr tr-CY uk ur ur-IN uz uz-Latn
vi yo yo-BJ yue yue-Hans yue-Hant yue-Hant-CN yue-Hant-MO zh zh-Hans zh-Hans-HK zh-Hans-MO zh-Hans-MY
zh-Hans-SG zh-Hant zh-Hant-HK zh-Hant-MO zh-Hant-MY zu
""".split()

SKELETONS = """
E EEEEd EHm EHms Ed Eh Ehm Ehms H HHmm HHmmss Hm Hms Hmsv Hmsvvvv Hmv Hmvvvv Hv M MEEEEd MEd MMM MMMEEEEd
MMMEd MMMM MMMMEEEEd MMMMEd MMMMd MMMMdd MMMd MMMdd MMd MMdd Md Mdd d h hm hms hmsv hmsvvvv hmv hmvvvv hv
mmss ms y yM yMEEEEd yMEd yMM yMMM yMMMEEEEd yMMMEd yMMMM yMMMMEEEEd yMMMMEd yMMMMccccd yMMMMd yMMMd yMMdd yMd
""".split()

SPECIAL_CURRENCIES = "CVE EEK ESP EUR GRD ITL LUF PTE TRY".split()
DAY_PERIOD_KINDS = ["am", "pm", "midnight", "noon", "morning1", "morning2", "afternoon1", "afternoon2",
                    "evening1", "evening2", "night1", "night2"]
WEEKDAYS = ["sun", "mon", "tue", "wed", "thu", "fri", "sat"]
CATEGORIES = ["zero", "one", "two", "few", "many", "other"]
DATE_SLOTS = list(range(0, 191)) + list(range(214, 276))
NUMBER_SLOTS = list(range(191, 214))
CURRENCY_SLOTS = 23

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(REPO, "orvo", "i18n")


# ---------------------------------------------------------------- fetching

def fetch(dest):
    for name in PACKAGES:
        subprocess.run(["npm", "pack", "--silent", f"{name}@{CLDR_VERSION}"], cwd=dest, check=True,
                       stdout=subprocess.DEVNULL)
        archive = os.path.join(dest, f"{name}-{CLDR_VERSION}.tgz")
        with tarfile.open(archive) as tar:
            tar.extractall(os.path.join(dest, name))
    return dest


class Cldr:
    def __init__(self, root):
        self.root = root

    def path(self, package, *parts):
        for candidate in (os.path.join(self.root, package, "package"),
                          os.path.join(self.root, f"{package}-{CLDR_VERSION}", "package")):
            if os.path.isdir(candidate):
                return os.path.join(candidate, *parts)
        sys.exit(f"generate: no {package} under {self.root}")

    def load(self, package, *parts):
        with open(self.path(package, *parts), encoding="utf-8") as f:
            return json.load(f)

    def supplemental(self, name, *keys):
        data = self.load("cldr-core", "supplemental", name + ".json")["supplemental"]
        for key in keys:
            data = data[key]
        return data

    def main(self, package, locale, name):
        return self.load(package, "main", locale, name + ".json")["main"][locale]

    def names(self, locale, name):
        """One table of display names, empty when the locale has none."""
        if not os.path.exists(self.path("cldr-localenames-full", "main", locale, name + ".json")):
            return {}
        return self.main("cldr-localenames-full", locale, name)["localeDisplayNames"].get(name, {})

    def has_main(self, package, locale):
        return os.path.isdir(self.path(package, "main", locale))


# ---------------------------------------------------------------- locale tree

def parent_table(cldr):
    rows = {}
    for tag, parent in cldr.supplemental("parentLocales", "parentLocales", "parentLocale").items():
        rows[tag] = "" if parent in ("root", "und") else parent
    return dict(sorted(rows.items()))


def make_parent_of(cldr, parents):
    likely = cldr.supplemental("likelySubtags", "likelySubtags")

    def likely_script(lang):
        full = likely.get(lang)
        return full.split("-")[1] if full and len(full.split("-")) > 2 else ""

    def parent_of(tag):
        if tag in parents:
            return parents[tag]
        parts = tag.split("-")
        if len(parts) == 1:
            return ""
        if len(parts) == 2 and len(parts[1]) == 4 and parts[1] != likely_script(parts[0]):
            return ""
        return "-".join(parts[:-1])

    return parent_of


def record_parents(parent_of):
    index = {tag: i + 1 for i, tag in enumerate(LOCALES)}
    result = [0]
    for tag in LOCALES:
        p = parent_of(tag)
        while p and p not in index:
            p = parent_of(p)
        result.append(index[p] if p else 0)
    return result


# ---------------------------------------------------------------- slot pools

class Pool:
    """A blob's string pool and slot entries, each string at most 255 bytes."""

    def __init__(self):
        self.strings = []
        self.numbers = {}

    def number(self, text):
        if text not in self.numbers:
            data = text.encode("utf-8")
            if len(data) > 255:
                sys.exit(f"generate: pooled string longer than 255 bytes: {text!r}")
            self.numbers[text] = len(self.strings)
            self.strings.append(data)
        return self.numbers[text]

    def lengths(self):
        return bytes(len(s) for s in self.strings)

    def pool(self):
        return b"".join(self.strings)


def most_common(values):
    counts = collections.Counter(values)
    best = max(counts.values())
    return min(v for v, c in counts.items() if c == best)


def delta_records(resolved, parents, width):
    """Per record, the (index, value) pairs that differ from what the parent chain yields.

    resolved[r] maps index -> value for every data record r >= 1; the root gets,
    per index, the value most common among the records directly below it.
    """
    n = len(resolved)
    root_children = [r for r in range(1, n) if parents[r] == 0]
    root = {}
    for k in width:
        values = [resolved[r].get(k, "") for r in root_children]
        root[k] = most_common(values)
    full = [root] + resolved[1:]
    stored = [[(k, v) for k, v in sorted(root.items()) if v != ""]]
    for r in range(1, n):
        parent = full[parents[r]]
        stored.append([(k, full[r].get(k, "")) for k in width if full[r].get(k, "") != parent.get(k, "")])
    return stored


def pack_entries(stored, pool):
    entries = bytearray()
    starts = [0]
    for record in stored:
        for slot, value in record:
            number = pool.number(value)
            if slot >= 512 or number >= 32768:
                sys.exit("generate: slot entry out of range")
            word = (slot << 15) | number
            entries += word.to_bytes(3, "big")
        starts.append(len(entries) // 3)
    if starts[-1] >= 65536:
        sys.exit("generate: too many slot entries for 16-bit start indexes")
    return bytes(entries), starts


# ---------------------------------------------------------------- numbers

def number_slots(cldr, locale):
    numbers = cldr.main("cldr-numbers-full", locale, "numbers")["numbers"]
    digits = cldr.supplemental("numberingSystems", "numberingSystems")
    default = numbers["defaultNumberingSystem"]

    def system(ns):
        symbols = numbers.get(f"symbols-numberSystem-{ns}", {})
        values = [digits[ns]["_digits"]]
        for key in ("decimal", "group", "minusSign", "plusSign", "percentSign", "exponential", "infinity", "nan"):
            values.append(symbols.get(key, ""))
        values.append(numbers.get(f"decimalFormats-numberSystem-{ns}", {}).get("standard", ""))
        values.append(numbers.get(f"percentFormats-numberSystem-{ns}", {}).get("standard", ""))
        return values

    slots = {}
    for i, value in enumerate(system(default)):
        slots[191 + i] = value
    if default != "latn":
        for i, value in enumerate(system("latn")):
            slots[202 + i] = value
    slots[213] = str(numbers.get("minimumGroupingDigits", ""))
    return slots


# ---------------------------------------------------------------- dates

def date_slots(cldr, locale):
    greg = cldr.main("cldr-dates-full", locale, "ca-gregorian")["dates"]["calendars"]["gregorian"]
    zones = cldr.main("cldr-dates-full", locale, "timeZoneNames")["dates"]["timeZoneNames"]
    slots = {}

    def put(start, values):
        for i, value in enumerate(values):
            if value:
                slots[start + i] = value

    slot = 0
    for context in ("format", "stand-alone"):
        for width in ("abbreviated", "narrow", "wide"):
            names = greg["months"].get(context, {}).get(width, {})
            put(slot, [names.get(str(m), "") for m in range(1, 13)])
            slot += 12
    for context in ("format", "stand-alone"):
        for width in ("abbreviated", "narrow", "short", "wide"):
            names = greg["days"].get(context, {}).get(width, {})
            put(slot, [names.get(d, "") for d in WEEKDAYS])
            slot += 7
    for width in ("abbreviated", "narrow", "wide"):
        names = greg["dayPeriods"].get("format", {}).get(width, {})
        put(slot, [names.get(k, "") for k in DAY_PERIOD_KINDS])
        slot += 12
    for key in ("eraAbbr", "eraNarrow", "eraNames"):
        names = greg["eras"].get(key, {})
        put(slot, [names.get("0", ""), names.get("1", "")])
        slot += 2
    styles = ("full", "long", "medium", "short")

    def pattern(value):
        return value if isinstance(value, str) else value.get("_value", "")

    put(170, [pattern(greg["dateFormats"].get(s, "")) for s in styles])
    put(174, [pattern(greg["timeFormats"].get(s, "")) for s in styles])
    put(178, [pattern(greg["dateTimeFormats"].get(s, "")) for s in styles])
    at_time = greg.get("dateTimeFormats-atTime", {}).get("standard", {})
    put(182, [pattern(at_time.get(s, "")) for s in styles])
    put(186, [zones.get("gmtFormat", ""), zones.get("gmtZeroFormat", ""), zones.get("hourFormat", "")])
    utc = zones.get("zone", {}).get("Etc", {}).get("UTC", {})
    put(189, [utc.get("long", {}).get("standard", ""), utc.get("short", {}).get("standard", "")])
    available = greg["dateTimeFormats"].get("availableFormats", {})
    put(214, [available.get(s, "") for s in SKELETONS])
    return slots


def display_name(cldr, tag, parent_of):
    """CLDR's display name of tag in its own language."""
    names_locale = tag
    while names_locale and not cldr.has_main("cldr-localenames-full", names_locale):
        names_locale = parent_of(names_locale)
    if not names_locale:
        return ""
    ldn = cldr.main("cldr-localenames-full", names_locale, "languages")["localeDisplayNames"]
    languages = ldn["languages"]
    other = cldr.main("cldr-localenames-full", names_locale, "localeDisplayNames")["localeDisplayNames"]
    scripts = cldr.names(names_locale, "scripts")
    regions = cldr.names(names_locale, "territories")
    variants = cldr.names(names_locale, "variants")
    pattern = other["localeDisplayPattern"]["localePattern"]
    separator = other["localeDisplayPattern"]["localeSeparator"]

    parts = tag.split("-")
    lang, script, region, rest = parts[0], "", "", []
    for p in parts[1:]:
        if len(p) == 4 and p.isalpha() and not script and not region:
            script = p
        elif (len(p) == 2 and p.isalpha()) or (len(p) == 3 and p.isdigit()):
            region = p
        else:
            rest.append(p)
    base, used_script, used_region = None, False, False
    for candidate, s, r in ((f"{lang}-{script}-{region}", True, True), (f"{lang}-{region}", False, True),
                            (f"{lang}-{script}", True, False), (lang, False, False)):
        if (s and not script) or (r and not region):
            continue
        if candidate in languages:
            base, used_script, used_region = languages[candidate], s, r
            break
    if base is None:
        return ""
    extras = []
    if script and not used_script:
        extras.append(scripts.get(script, script))
    if region and not used_region:
        extras.append(regions.get(region, region))
    for v in rest:
        extras.append(variants.get(v.upper(), v))
    if not extras:
        return base
    joined = extras[0]
    for e in extras[1:]:
        joined = separator.replace("{0}", joined).replace("{1}", e)
    return pattern.replace("{0}", base).replace("{1}", joined)


def autonym_tags(cldr):
    data = set(LOCALES)
    extra = []
    for tag in cldr.load("cldr-core", "defaultContent.json")["defaultContent"]:
        if tag not in data and "-".join(tag.split("-")[:-1]) in data:
            extra.append(tag)
    return sorted(data | set(extra))


def day_period_rules(cldr):
    rules = cldr.supplemental("dayPeriods", "dayPeriodRuleSet")

    def minutes(text):
        h, m = text.split(":")
        return int(h) * 60 + int(m)

    out = {}
    for lang in ("zh",):
        items = []
        for kind, spec in rules[lang].items():
            k = DAY_PERIOD_KINDS.index(kind)
            if "_at" in spec:
                items.append(f"{k}@{minutes(spec['_at'])}")
            else:
                items.append(f"{k}:{minutes(spec['_from'])}-{minutes(spec['_before'])}")
        out[lang] = " ".join(items)
    return out


# ---------------------------------------------------------------- currencies

def currency_codes(cldr):
    codes = set()
    for locale in LOCALES:
        codes |= set(cldr.main("cldr-numbers-full", locale, "currencies")["numbers"]["currencies"])
    fractions = cldr.supplemental("currencyData", "currencyData", "fractions")
    codes |= {c for c in fractions if c != "DEFAULT"}
    return sorted(codes)


def currency_slots(cldr, locale):
    numbers = cldr.main("cldr-numbers-full", locale, "numbers")["numbers"]
    currencies = cldr.main("cldr-numbers-full", locale, "currencies")["numbers"]["currencies"]
    default = numbers["defaultNumberingSystem"]
    slots = {}

    def system(ns):
        formats = numbers.get(f"currencyFormats-numberSystem-{ns}", {})
        symbols = numbers.get(f"symbols-numberSystem-{ns}", {})
        return [formats.get("standard", ""), formats.get("accounting", ""),
                symbols.get("currencyDecimal", ""), symbols.get("currencyGroup", "")], formats, symbols

    values, formats, symbols = system(default)
    for i, v in enumerate(values):
        slots[i] = v
    if default != "latn":
        latn, _, _ = system("latn")
        for i, v in enumerate(latn):
            slots[4 + i] = v
    for i, cat in enumerate(CATEGORIES):
        slots[8 + i] = formats.get(f"unitPattern-count-{cat}", "")
    for i, code in enumerate(SPECIAL_CURRENCIES):
        info = currencies.get(code, {})
        if not any(k in info for k in ("pattern", "decimal", "group")):
            continue
        pattern = info.get("pattern", formats.get("standard", ""))
        decimal = info.get("decimal", symbols.get("currencyDecimal", symbols.get("decimal", "")))
        group = info.get("group", symbols.get("currencyGroup", symbols.get("group", "")))
        slots[14 + i] = f"{pattern}\0{decimal}\0{group}"
    return {k: v for k, v in slots.items() if v}


def currency_symbols(cldr, locale, codes):
    currencies = cldr.main("cldr-numbers-full", locale, "currencies")["numbers"]["currencies"]
    out = {}
    for i, code in enumerate(codes):
        info = currencies.get(code, {})
        if info.get("symbol"):
            out[2 * i] = info["symbol"]
        if info.get("symbol-alt-narrow"):
            out[2 * i + 1] = info["symbol-alt-narrow"]
    return out


def varint(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        if n:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def pack_records(stored):
    offsets = [0]
    data = bytearray()
    for record in stored:
        running = 0
        i = 0
        while i < len(record):
            j = i
            while j + 1 < len(record) and record[j + 1][0] == record[j][0] + 1:
                j += 1
            data += varint(record[i][0] - running)
            data += varint(j - i + 1)
            for _, text in record[i:j + 1]:
                encoded = text.encode("utf-8")
                if b"\0" in encoded:
                    sys.exit("generate: a currency symbol holds a zero byte")
                data += encoded + b"\0"
            running = record[j][0] + 1
            i = j + 1
        offsets.append(len(data))
    return offsets, bytes(data)


def region_currencies(cldr):
    regions = cldr.supplemental("currencyData", "currencyData", "region")
    pairs = []
    for region in sorted(regions):
        for entry in regions[region]:
            for code, info in entry.items():
                if "_to" in info or info.get("_tender") == "false":
                    continue
                if code in SPECIAL_CURRENCIES:
                    pairs.append(f"{region}:{code}")
    return pairs


# ---------------------------------------------------------------- plural rules

RELATION = re.compile(r"^\s*([nivwftec])\s*(?:%\s*(\d+))?\s*(!=|=)\s*([\d.,\s]+?)\s*$")


def compile_condition(text):
    """CLDR plural condition -> C++ boolean expression over Operands o."""
    ors = []
    for conj in text.split(" or "):
        ands = []
        for rel in conj.split(" and "):
            m = RELATION.match(rel)
            if not m:
                sys.exit(f"generate: cannot read plural relation {rel!r}")
            operand, mod, op, ranges = m.groups()
            field = {"n": "o.I", "i": "o.I", "v": "o.V", "w": "o.W", "f": "o.F", "t": "o.T",
                     "e": "o.C", "c": "o.C"}[operand]
            signed = field in ("o.V", "o.W", "o.C")
            value = field if not mod else f"{field} % {mod}"
            tests = []
            for item in ranges.split(","):
                item = item.strip()
                if ".." in item:
                    lo, hi = item.split("..")
                    tests.append(f"in({value}, {lo}, {hi})")
                else:
                    tests.append(f"{value} == {item}{'' if signed else 'u'}")
            match = tests[0] if len(tests) == 1 else "(" + " || ".join(tests) + ")"
            if operand == "n":
                match = f"(o.F == 0 && {match})"
            if op == "!=":
                match = f"!{match}" if match.startswith("(") else f"!({match})"
            ands.append(match)
        ors.append(" && ".join(ands))
    return " || ".join(f"({a})" if len(ors) > 1 else a for a in ors)


def rule_key(rules):
    out = []
    for cat in CATEGORIES[:-1]:
        text = rules.get(f"pluralRule-count-{cat}")
        if text is not None:
            out.append((cat, text.split("@")[0].strip()))
    return tuple(out)


def number_rules(table):
    """Rule 0 gives only "other"; the others are numbered by first appearance over sorted tags."""
    sets = [()]
    tags, numbers = [], []
    for tag in sorted(table):
        key = rule_key(table[tag])
        if key not in sets:
            sets.append(key)
        tags.append(tag.replace("_", "-"))
        numbers.append(sets.index(key))
    return tags, numbers, sets


def samples(table):
    lines = []
    for tag in sorted(table):
        for cat in CATEGORIES:
            text = table[tag].get(f"pluralRule-count-{cat}")
            if text is None:
                continue
            values = []
            for part in re.findall(r"@(?:integer|decimal)([^@]*)", text):
                for item in part.split(","):
                    item = item.strip()
                    if not item or item == "…":
                        continue
                    values.extend(expand_sample(item))
            if values:
                lines.append((tag, cat, values))
    return lines


def expand_sample(item):
    if "~" not in item:
        return [item]
    lo, hi = item.split("~")
    if "." not in lo:
        return [str(v) for v in range(int(lo), int(hi) + 1)]
    digits = len(lo.split(".")[1])
    scale = 10 ** digits
    a, b = round(float(lo) * scale), round(float(hi) * scale)
    out = []
    for v in range(a, b + 1):
        whole, frac = divmod(v, scale)
        out.append(f"{whole}.{frac:0{digits}d}")
    return out


# ---------------------------------------------------------------- writers

HEADER = ("// Generated by tools/cldr/generate.py from CLDR {version}; do not edit.\n"
          "// Rerun the generator to change it.\n\n")


def cpp_string(data):
    """A C++ string literal of arbitrary bytes, split into lines."""
    out = []
    line = []
    width = 0
    for byte in data:
        if 32 <= byte < 127 and chr(byte) not in "\\\"?":
            piece = chr(byte)
        else:
            piece = f"\\{byte:03o}"
        line.append(piece)
        width += len(piece)
        if width >= 100:
            out.append('"' + "".join(line) + '"')
            line, width = [], 0
    if line or not out:
        out.append('"' + "".join(line) + '"')
    return "\n    ".join(out)


def u16_array(values):
    rows = []
    for i in range(0, len(values), 16):
        rows.append("    " + ", ".join(str(v) for v in values[i:i + 16]) + ",")
    return "\n".join(rows)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    return c.compress(data) + c.flush()


def write_tables(cldr):
    parents = parent_table(cldr)
    cardinal = cldr.supplemental("plurals", "plurals-type-cardinal")
    ordinal = cldr.supplemental("ordinals", "plurals-type-ordinal")
    out = [HEADER.format(version=CLDR_VERSION), '#include "orvo/i18n/tables.h"\n\n',
           "namespace orvo::i18n::detail {\n\nnamespace {\n\n",
           "constexpr bool in(uint64_t value, int lo, int hi) {\n"
           "  return value >= uint64_t(lo) && value <= uint64_t(hi);\n}\n"
           "constexpr bool in(int64_t value, int lo, int hi) { return value >= lo && value <= hi; }\n\n",
           "constexpr ParentRow kParents[] = {\n"]
    for tag, parent in parents.items():
        out.append(f'    {{"{tag}", "{parent}"}},\n')
    out.append("};\n\n")
    functions = []
    for name, table in (("cardinal", cardinal), ("ordinal", ordinal)):
        tags, numbers, sets = number_rules(table)
        out.append(f"constexpr std::string_view k{name.title()}Tags[] = {{\n")
        for i in range(0, len(tags), 10):
            out.append("    " + " ".join(f'"{t}",' for t in tags[i:i + 10]) + "\n")
        out.append("};\n\n")
        out.append(f"constexpr uint8_t k{name.title()}Rules[] = {{\n{u16_array(numbers)}\n}};\n\n")
        body = [f"Plural {name}Rule(int rule, const Operands& o) {{\n  switch (rule) {{\n"]
        for number, key in enumerate(sets):
            if number == 0:
                continue
            body.append(f"    case {number}:\n")
            for cat, condition in key:
                body.append(f"      if ({compile_condition(condition)}) return Plural::k{cat.title()};\n")
            body.append("      return Plural::kOther;\n")
        body.append("    default:\n      return Plural::kOther;\n  }\n}\n\n")
        functions.append("".join(body))
    out.append("}  // namespace\n\n")
    out.append("std::span<const ParentRow> parentTable() { return kParents; }\n")
    out.append("std::span<const std::string_view> cardinalTags() { return kCardinalTags; }\n")
    out.append("std::span<const uint8_t> cardinalRules() { return kCardinalRules; }\n")
    out.append("std::span<const std::string_view> ordinalTags() { return kOrdinalTags; }\n")
    out.append("std::span<const uint8_t> ordinalRules() { return kOrdinalRules; }\n\n")
    out.extend(functions)
    out.append("}  // namespace orvo::i18n::detail\n")
    write(os.path.join(OUT, "tables.cpp"), "".join(out))

    lines = [f"# Every sample value of the CLDR {CLDR_VERSION} plural rules, generated by tools/cldr/generate.py.\n",
             "# kind (c cardinal, o ordinal), language, category, then the samples.\n"]
    for kind, table in (("c", cardinal), ("o", ordinal)):
        for tag, cat, values in samples(table):
            lines.append(f"{kind} {tag.replace('_', '-')} {cat} {' '.join(values)}\n")
    write(os.path.join(OUT, "testdata", "plural_samples.txt"), "".join(lines))


def write_blobs(cldr):
    parent_of = make_parent_of(cldr, parent_table(cldr))
    parents = record_parents(parent_of)

    # numbers
    resolved = [{}] + [number_slots(cldr, l) for l in LOCALES]
    pool = Pool()
    entries, num_starts = pack_entries(delta_records(resolved, parents, NUMBER_SLOTS), pool)
    parent_bytes = b"".join(p.to_bytes(2, "big") for p in parents)
    numbers_parts = [" ".join(LOCALES).encode(), parent_bytes, entries, pool.lengths(), pool.pool()]

    # dates
    resolved = [{}] + [date_slots(cldr, l) for l in LOCALES]
    pool = Pool()
    entries, date_starts = pack_entries(delta_records(resolved, parents, DATE_SLOTS), pool)
    tags = autonym_tags(cldr)
    autonym_index = bytearray()
    for tag in tags:
        name = display_name(cldr, tag, parent_of)
        if not name:
            sys.exit(f"generate: no autonym for {tag}")
        autonym_index += pool.number(name).to_bytes(2, "big")
    dates_parts = [entries, pool.lengths(), pool.pool(), " ".join(tags).encode(), bytes(autonym_index)]

    # currencies
    codes = currency_codes(cldr)
    resolved = [{}] + [currency_slots(cldr, l) for l in LOCALES]
    pool = Pool()
    entries, cur_starts = pack_entries(delta_records(resolved, parents, range(CURRENCY_SLOTS)), pool)
    resolved = [{}] + [currency_symbols(cldr, l, codes) for l in LOCALES]
    records = delta_records(resolved, parents, range(2 * len(codes)))
    offsets, record_data = pack_records(records)
    fractions = cldr.supplemental("currencyData", "currencyData", "fractions")
    default_digits = fractions["DEFAULT"]["_digits"]
    digits = "".join(fractions.get(c, {}).get("_digits", default_digits) for c in codes)
    currencies_parts = [entries, pool.lengths(), pool.pool(), b"".join(o.to_bytes(4, "big") for o in offsets),
                        record_data, " ".join(SPECIAL_CURRENCIES).encode(),
                        " ".join(region_currencies(cldr)).encode(), " ".join(codes).encode(), digits.encode()]

    # small literal tables
    time_data = cldr.supplemental("timeData", "timeData")
    hours = sorted((k.replace("_", "-"), v["_preferred"]) for k, v in time_data.items())
    week = cldr.supplemental("weekData", "weekData")
    regions = sorted(k for k in set(week["firstDay"]) | set(week["minDays"]) if "-alt-" not in k)
    week_bytes = bytes(WEEKDAYS.index(week["firstDay"].get(r, week["firstDay"]["001"])) |
                       (int(week["minDays"].get(r, week["minDays"]["001"])) << 4) for r in regions)
    periods = day_period_rules(cldr)

    out = [HEADER.format(version=CLDR_VERSION), '#include "orvo/i18n/cldr_blobs.h"\n\n',
           "namespace orvo::i18n::detail {\n\nnamespace {\n\n"]
    blobs = []
    for name, parts, starts in (("Numbers", numbers_parts, num_starts), ("Dates", dates_parts, date_starts),
                                ("Currencies", currencies_parts, cur_starts)):
        raw = b"".join(parts)
        packed = deflate(raw)
        blobs.append((name, len(packed), len(raw)))
        out.append(f"constexpr char k{name}Data[] =\n    {cpp_string(packed)};\n\n")
        out.append(f"constexpr uint32_t k{name}Parts[] = {{{', '.join(str(len(p)) for p in parts)}}};\n\n")
        out.append(f"constexpr uint16_t k{name}Starts[] = {{\n{u16_array(starts)}\n}};\n\n")
    out.append("}  // namespace\n\n")
    for name, packed, _ in blobs:
        out.append(f"Blob {name.lower()}Blob() {{\n"
                   f"  return {{std::string_view(k{name}Data, {packed}), k{name}Parts, k{name}Starts}};\n}}\n\n")
    out.append("std::string_view preferredHourKeys() {\n  return " +
               cpp_string(" ".join(k for k, _ in hours).encode()) + ";\n}\n\n")
    out.append("std::string_view preferredHourLetters() {\n  return " +
               cpp_string("".join(v for _, v in hours).encode()) + ";\n}\n\n")
    out.append("std::string_view weekDataKeys() {\n  return " + cpp_string(" ".join(regions).encode()) + ";\n}\n\n")
    out.append("std::string_view weekDataValues() {\n  return std::string_view(" + cpp_string(week_bytes) +
               f", {len(week_bytes)});\n}}\n\n")
    out.append("std::string_view dayPeriodRuleLanguages() {\n  return \"" + " ".join(periods) + "\";\n}\n\n")
    out.append("std::string_view dayPeriodRuleText(size_t index) {\n  constexpr std::string_view kRules[] = {" +
               ", ".join(f'"{v}"' for v in periods.values()) +
               "};\n  return index < std::size(kRules) ? kRules[index] : std::string_view();\n}\n\n")
    out.append("}  // namespace orvo::i18n::detail\n")
    write(os.path.join(OUT, "cldr_blobs.cpp"), "".join(out))
    for name, packed, raw in blobs:
        print(f"{name.lower()}: {packed} bytes deflated, {raw} inflated")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cldr", help="folder holding the unpacked packages (fetched with npm pack when absent)")
    args = parser.parse_args()
    if args.cldr:
        cldr = Cldr(args.cldr)
        write_tables(cldr)
        write_blobs(cldr)
        return
    with tempfile.TemporaryDirectory() as tmp:
        cldr = Cldr(fetch(tmp))
        write_tables(cldr)
        write_blobs(cldr)


if __name__ == "__main__":
    main()
