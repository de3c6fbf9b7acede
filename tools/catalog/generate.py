#!/usr/bin/env python3
"""Writes the message accessors of a catalog and embeds its language files.

    python3 tools/catalog/generate.py --dir apps/mac/locales --namespace kuvo::locales \
        --header apps/mac/locales/messages.h --catalog-header apps/mac/locales/catalog.h \
        --catalog-expr 'AppCatalog()' --meta zh-Hans.json --accessors --chunks 4 --out BUILD_DIR

Reads every "*.json" file of --dir (one flat JSON object per language, key to
ICU message, members beginning with "@" being notes) and writes into --out:

    messages.h              class Messages: one method per key, formatting in the
                            locale the value holds; with --accessors also one free
                            function per key formatting in the current locale
    messages_N.cpp          the definitions, split into --chunks files
    embedded_files.S        the language files, built into the binary with .incbin
    embedded_files.cpp      EmbeddedFiles(): name to bytes of every language file

A method's parameters come from the "@key" entry that follows the key in the
--meta file ("placeholders": name to {"type": "String" | "int" | "Object"}, in
parameter order). Without --meta they come from the English message: the
arguments in order of first use, plural and plain number arguments as
integers, percent numbers as floats, the rest as text.

The generator refuses a catalog whose files disagree: different keys or key
order, a message that does not parse, or a message whose arguments are not
exactly the key's parameters. The build runs it; its output is never
committed.
"""

import argparse
import json
import os
import re
import sys


class CatalogError(Exception):
    pass


# --- ICU message arguments ---------------------------------------------------

def message_args(text):
    """The arguments of an ICU message: [(name, kind, style)] in order of first
    use, depth first. Raises CatalogError on a syntax error."""
    out = []
    seen = {}

    def note(name, kind, style):
        if name in seen:
            i = seen[name]
            if not out[i][1] and kind:
                out[i] = (name, kind, style)
            return
        seen[name] = len(out)
        out.append((name, kind, style))

    def skip_ws(i):
        while i < len(text) and text[i] in ' \t\r\n':
            i += 1
        return i

    def parse_text(i, in_plural, depth):
        # Literal text up to an unmatched "}" (returned index points at it) or
        # the end. Apostrophes quote only before "{", "}", "#" in a plural case,
        # or another apostrophe.
        while i < len(text):
            c = text[i]
            if c == "'":
                nxt = text[i + 1] if i + 1 < len(text) else ''
                if nxt == "'":
                    i += 2
                    continue
                if nxt in '{}' or (in_plural and nxt == '#'):
                    end = text.find("'", i + 1)
                    while end != -1 and end + 1 < len(text) and text[end + 1] == "'":
                        end = text.find("'", end + 2)
                    i = len(text) if end == -1 else end + 1
                    continue
                i += 1
                continue
            if c == '{':
                i = parse_arg(i + 1, depth)
                continue
            if c == '}':
                if depth == 0:
                    raise CatalogError('unmatched "}" at offset %d' % i)
                return i
            i += 1
        if depth > 0:
            raise CatalogError('unclosed "{"')
        return i

    def parse_arg(i, depth):
        i = skip_ws(i)
        m = re.compile(r'[^\s,{}#\']+').match(text, i)
        if not m:
            raise CatalogError('argument without a name at offset %d' % i)
        name = m.group(0)
        i = skip_ws(m.end())
        if i < len(text) and text[i] == '}':
            note(name, '', '')
            return i + 1
        if i >= len(text) or text[i] != ',':
            raise CatalogError('bad argument %r at offset %d' % (name, i))
        i = skip_ws(i + 1)
        m = re.compile(r'[a-z]+').match(text, i)
        if not m:
            raise CatalogError('argument %r without a kind' % name)
        kind = m.group(0)
        i = skip_ws(m.end())
        if kind in ('number', 'date', 'time'):
            style = ''
            if text[i] == ',':
                end = text.find('}', i)
                if end == -1:
                    raise CatalogError('unclosed argument %r' % name)
                style = text[i + 1:end].strip()
                i = end
            if text[i] != '}':
                raise CatalogError('bad argument %r' % name)
            note(name, kind, style)
            return i + 1
        if kind not in ('plural', 'selectordinal', 'select'):
            raise CatalogError('unknown argument kind %r' % kind)
        note(name, kind, '')
        if i >= len(text) or text[i] != ',':
            raise CatalogError('argument %r without cases' % name)
        i = skip_ws(i + 1)
        cases = 0
        while i < len(text) and text[i] != '}':
            m = re.compile(r'(?:offset:\s*\d+\s*)?(=?[^\s{}]+)').match(text, i)
            if not m:
                raise CatalogError('bad case in %r' % name)
            i = skip_ws(m.end())
            if i >= len(text) or text[i] != '{':
                raise CatalogError('case %r of %r without a message' % (m.group(1), name))
            i = parse_text(i + 1, kind != 'select', depth + 1)
            if i >= len(text) or text[i] != '}':
                raise CatalogError('unclosed case of %r' % name)
            i = skip_ws(i + 1)
            cases += 1
        if i >= len(text) or cases == 0:
            raise CatalogError('argument %r has no cases or is unclosed' % name)
        return i + 1

    parse_text(0, False, 0)
    return out


# --- Reading the catalog -------------------------------------------------------

def read_json_object(path):
    with open(path, encoding='utf-8') as f:
        pairs = json.load(f, object_pairs_hook=lambda p: p)
    if not isinstance(pairs, list):
        raise CatalogError('%s: not a JSON object' % path)
    return pairs


def messages_of(pairs):
    return [(k, v) for k, v in pairs if not k.startswith('@')]


PARAM_TYPES = ('String', 'int', 'Object')


def params_from_meta(pairs, path):
    """Key -> [(name, type)], checking that each key's "@key" entry follows it."""
    params = {}
    for i, (key, value) in enumerate(pairs):
        if key.startswith('@'):
            continue
        if i + 1 >= len(pairs) or pairs[i + 1][0] != '@' + key:
            raise CatalogError('%s: %s is not followed by its "@%s" entry' % (path, key, key))
        meta = dict(pairs[i + 1][1])
        if not isinstance(meta.get('description'), str) or not meta['description']:
            raise CatalogError('%s: "@%s" has no description' % (path, key))
        holders = meta.get('placeholders', [])
        out = []
        for name, spec in holders:
            spec = dict(spec)
            if spec.get('type') not in PARAM_TYPES:
                raise CatalogError('%s: placeholder %s of %s has type %r' % (path, name, key, spec.get('type')))
            out.append((name, spec['type']))
        params[key] = out
    return params


def params_from_message(text):
    out = []
    for name, kind, style in message_args(text):
        if kind in ('plural', 'selectordinal'):
            out.append((name, 'int'))
        elif kind == 'number':
            out.append((name, 'double' if style == 'percent' else 'int'))
        else:
            out.append((name, 'String'))
    return out


def load(args):
    files = sorted(f for f in os.listdir(args.dir) if f.endswith('.json'))
    if 'en.json' not in files:
        raise CatalogError('%s has no en.json' % args.dir)
    langs = {}
    for f in files:
        path = os.path.join(args.dir, f)
        pairs = read_json_object(path)
        locale = dict(pairs).get('@@locale')
        if locale is not None and locale + '.json' != f:
            raise CatalogError('%s: "@@locale" is %r' % (path, locale))
        langs[f] = pairs
    english = messages_of(langs['en.json'])
    keys = [k for k, _ in english]
    if len(set(keys)) != len(keys):
        raise CatalogError('en.json repeats a key')
    for f, pairs in langs.items():
        other = [k for k, _ in messages_of(pairs)]
        if other != keys:
            missing = sorted(set(keys) - set(other))
            extra = sorted(set(other) - set(keys))
            raise CatalogError('%s: keys differ from en.json (missing %s, extra %s, or another order)' %
                               (f, missing[:5], extra[:5]))
    if args.meta:
        params = params_from_meta(langs[args.meta], args.meta)
    else:
        params = {k: params_from_message(v) for k, v in english}
    for f, pairs in langs.items():
        for key, text in messages_of(pairs):
            if not isinstance(text, str):
                raise CatalogError('%s: %s is not a text' % (f, key))
            try:
                used = {name for name, _, _ in message_args(text)}
            except CatalogError as e:
                raise CatalogError('%s: %s: %s' % (f, key, e))
            wanted = {name for name, _ in params[key]}
            if used != wanted:
                raise CatalogError('%s: %s uses %s but its parameters are %s' %
                                   (f, key, sorted(used), sorted(wanted)))
    return files, english, params


# --- Writing -------------------------------------------------------------------

CPP_TYPES = {'String': 'std::string_view', 'int': 'int64_t', 'Object': 'const orvo::i18n::Value&', 'double': 'double'}
RESERVED = {'Messages', 'Locale', 'Message', 'Text', 'NewError', 'ErrorText', 'AppCatalog', 'Catalog', 'Add',
            'EmbeddedFiles'}


def accessor_name(key):
    if not re.fullmatch(r'[a-z][A-Za-z0-9]*', key):
        raise CatalogError('key %r is not lower camel case' % key)
    name = key[0].upper() + key[1:]
    if name in RESERVED:
        raise CatalogError('key %r would shadow %s' % (key, name))
    return name


def cpp_string(s):
    out = '"'
    for ch in s:
        if ch in '"\\':
            out += '\\' + ch
        elif ch == '\n':
            out += '\\n'
        elif ord(ch) < 0x20:
            out += '\\%03o' % ord(ch)
        else:
            out += ch
    return out + '"'


def comment_text(s):
    s = s.replace('\n', '\\n')
    return s if len(s) <= 110 else s[:107] + '...'


def signature(params):
    return ', '.join('%s %s' % (CPP_TYPES[t], n) for n, t in params)


def write(path, text):
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def generate(args):
    files, english, params = load(args)
    ns = args.namespace
    source_note = 'from %s' % os.path.relpath(args.dir, args.root)
    banner = '// Generated by tools/catalog/generate.py %s; do not edit.\n' % source_note
    uses_object = any(t == 'Object' for ps in params.values() for _, t in ps)

    h = [banner, '\n#pragma once\n\n',
         '// The messages of this catalog, one method per key. Messages formats in the\n',
         '// locale it holds; ' + ('each free function formats in the current locale\n'
                                   '// (orvo::i18n::Locale()), the same as Messages(Locale()).Method(...).\n'
                                   if args.accessors else 'framework code makes one from the language it draws in.\n'),
         '// Results are never errors: a key the language lacks falls back along the\n',
         '// catalog\'s languages, and text arguments are inserted as given.\n',
         '// Thread contract: any thread.\n\n',
         '#include <cstdint>\n#include <string>\n#include <string_view>\n#include <utility>\n']
    if uses_object:
        h.append('\n// "Any value" parameters: callers include orvo/i18n/value.h to pass one.\n'
                 'namespace orvo::i18n {\nclass Value;\n}  // namespace orvo::i18n\n')
    h.append('\nnamespace %s {\n\n' % ns)
    h.append('class Messages {\n public:\n')
    h.append('  explicit Messages(std::string locale) : locale_(std::move(locale)) {}\n')
    h.append('  const std::string& Locale() const { return locale_; }\n\n')
    for key, _ in english:
        h.append('  std::string %s(%s) const;\n' % (accessor_name(key), signature(params[key])))
    h.append('\n private:\n  std::string locale_;\n};\n')
    if args.accessors:
        h.append('\n// One function per key, in the current locale; the comment is its English text.\n')
        for key, text in english:
            h.append('std::string %s(%s);  // %s\n' % (accessor_name(key), signature(params[key]),
                                                     comment_text(text)))
    h.append('\n}  // namespace %s\n' % ns)
    write(os.path.join(args.out, 'messages.h'), ''.join(h))

    def object_arg(name, kind):
        if kind == 'Object' and args.object_arg:
            return '%s(%s)' % (args.object_arg, name)
        return name

    chunk = (len(english) + args.chunks - 1) // args.chunks
    for n in range(args.chunks):
        part = english[n * chunk:(n + 1) * chunk]
        has_object = any(t == 'Object' for key, _ in part for _, t in params[key])
        c = [banner, '\n#include "%s"\n\n' % args.header, '#include "%s"\n' % args.catalog_header,
             ''.join('#include "%s"\n' % x for x in args.include) if has_object else '',
             '#include "orvo/i18n/l10n/format_args.h"\n',
             '#include "orvo/i18n/value.h"\n' if has_object else '',
             '\nnamespace %s {\n' % ns]
        for key, _ in part:
            name = accessor_name(key)
            ps = params[key]
            if ps:
                amap = ', {' + ', '.join('{%s, %s}' % (cpp_string(p), object_arg(p, t)) for p, t in ps) + '}'
            else:
                amap = ''
            c.append('\nstd::string Messages::%s(%s) const {\n  return orvo::l10n::FormatKey(%s, locale_, %s%s);\n}\n' %
                     (name, signature(ps), args.catalog_expr, cpp_string(key), amap))
            if args.accessors:
                c.append('std::string %s(%s) { return Messages(orvo::l10n::CurrentLocale()).%s(%s); }\n' %
                         (name, signature(ps), name, ', '.join(p for p, _ in ps)))
        c.append('\n}  // namespace %s\n' % ns)
        write(os.path.join(args.out, 'messages_%d.cpp' % n), ''.join(c))

    sym = args.symbol
    s = ['/* Generated by tools/catalog/generate.py %s; do not edit. */\n\n' % source_note,
         '#if defined(__APPLE__)\n#define SYM(name) _##name\n  .const_data\n#else\n#define SYM(name) name\n',
         '  .section .rodata\n#endif\n']
    for i, f in enumerate(files):
        path = os.path.abspath(os.path.join(args.dir, f))
        if '"' in path or '\\' in path:
            raise CatalogError('cannot embed a path with quotes or backslashes: %s' % path)
        s.append('\n  .globl SYM(%s_%d_begin)\n  .globl SYM(%s_%d_end)\n' % (sym, i, sym, i))
        s.append('SYM(%s_%d_begin):\n  .incbin "%s"\nSYM(%s_%d_end):\n' % (sym, i, path, sym, i))
    s.append('\n#if !defined(__APPLE__)\n  .section .note.GNU-stack,"",@progbits\n#endif\n')
    write(os.path.join(args.out, 'embedded_files.S'), ''.join(s))

    e = [banner, '\n#include <map>\n#include <string>\n\n', 'extern "C" {\n']
    for i, _ in enumerate(files):
        e.append('extern const char %s_%d_begin[];\nextern const char %s_%d_end[];\n' % (sym, i, sym, i))
    e.append('}\n\nnamespace %s::detail {\n\n' % ns)
    e.append('std::map<std::string, std::string> EmbeddedFiles() {\n  return {\n')
    for i, f in enumerate(files):
        e.append('      {%s, std::string(%s_%d_begin, %s_%d_end)},\n' % (cpp_string(f), sym, i, sym, i))
    e.append('  };\n}\n\n}  // namespace %s::detail\n' % ns)
    write(os.path.join(args.out, 'embedded_files.cpp'), ''.join(e))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--dir', required=True, help='folder of the language files')
    p.add_argument('--root', default='.', help='repository root, for the banner')
    p.add_argument('--namespace', required=True)
    p.add_argument('--header', required=True, help='include path of the generated messages.h')
    p.add_argument('--catalog-header', required=True, help='include path of the header declaring the catalog')
    p.add_argument('--catalog-expr', required=True, help='expression giving the shared_ptr<Catalog>')
    p.add_argument('--meta', help='the language file whose "@key" entries give the parameters')
    p.add_argument('--accessors', action='store_true', help='also write one free function per key')
    p.add_argument('--chunks', type=int, default=1)
    p.add_argument('--include', action='append', default=[], help='another header the definitions include')
    p.add_argument('--object-arg', help='function an "Object" argument passes through before formatting')
    p.add_argument('--symbol', required=True, help='prefix of the embedded files\' symbols')
    p.add_argument('--out', required=True)
    p.add_argument('--check', action='store_true', help='only check the catalog')
    args = p.parse_args()
    try:
        if args.check:
            load(args)
        else:
            os.makedirs(args.out, exist_ok=True)
            generate(args)
    except CatalogError as e:
        print('catalog: %s' % e, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
