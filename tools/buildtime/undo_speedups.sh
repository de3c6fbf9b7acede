#!/usr/bin/env bash
# Undoes, on a clone, what was done to make CI faster, so that one tree can be
# timed with and without it (ci_held.sh with UNDO_SPEEDUPS=1): TSan's exit
# sleep back to its default second, the libraries at -O2 on small machines,
# TSan builds at the build type's -O2, the
# TSan tests one process per test through CTest, the framework's smoke tests
# back in its test binary (which a small machine then builds in both folders),
# the engine client and the stand-in Foundation, Core Text and AppKit
# (library and tests) compiled file by file again, the precompiled headers
# off, unity batches of eight files, test code at the build type's -O2, the
# demos' shared view compiled once per demo, and the default linker.
#
#   tools/buildtime/undo_speedups.sh CLONE
set -euo pipefail
cd "$1"
sed -i 's/ atexit_sleep_ms=100//' .ci/run
python3 - <<'PY'
import re
def edit(path, old, new, count=1):
    text = open(path).read()
    if old not in text:
        raise SystemExit(f"undo_speedups: {path} no longer has what it undoes; update this script")
    open(path, 'w').write(text.replace(old, new, count))

edit('.ci/run', '-DKUVO_QUICK_COMPILE=ON ', '')
edit('.ci/run', 'the libraries compile at -Og, ', '')
edit('.ci/run', 'run_tests=binary_tests ', '')
edit('.ci/run', 'binary_tests build-tsan', 'sanitizer_tests build-tsan')
edit('.ci/run', "[[ ${pair##*:} == *.* ]]", "[[ ${pair##*:} == *.* || ${pair##*:} == orvo ]]")
edit('.ci/run', "tsan_exclude='^", "tsan_exclude='^orvo\\.Smoke\\.|^")
edit('orvo/CMakeLists.txt', '\n  OWN_BINARY smoke_test.cpp)', ')')
edit('CMakeLists.txt',
     '    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1")\n    set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1")\n', '')
# The test binaries are made in a function kuvo_package calls, which sees its
# P_NO_UNITY.
for target, indent in (('support_target', '    '), ('test_target', '  ')):
    edit('cmake/kuvo.cmake', f'\n{indent}kuvo_unity(${{{target}}})',
         f'\n{indent}if(NOT P_NO_UNITY)\n{indent}  kuvo_unity(${{{target}}})\n{indent}endif()')
edit('.ci/run', 'build_flags=(-DKUVO_PCH=ON)', 'build_flags=()')
edit('.ci/run', '[[ $kind == thread ]] && pch=ON', ':')
edit('.ci/run', 'batch=16\n((jobs >= 4)) || batch=32', 'batch=8')
edit('CMakeLists.txt', 'set(KUVO_UNITY_BATCH 16 ', 'set(KUVO_UNITY_BATCH 8 ')
# At -O2 GCC 12 takes some test tables' errors for uninitialised, which it
# does not at -Og; the warning has no bearing on the time.
edit('cmake/kuvo.cmake', 'PRIVATE -Og)', 'PRIVATE -Wno-maybe-uninitialized)')
edit('CMakeLists.txt', '  add_link_options(-fuse-ld=gold)\n', '')
text = open('tools/xwindows/CMakeLists.txt').read()
for demo in ('surface', 'input', 'text', 'drag', 'english', 'update_window'):
    text, n = re.subn(r'(add_executable\(kuvo_%s_demo \S+)\)' % demo, r'\1 surface_demo_view.cpp)', text)
    if n != 1:
        raise SystemExit(f"undo_speedups: no kuvo_{demo}_demo in tools/xwindows")
start = text.index('foreach(demo kuvo_surface_demo ')
text = text[:start]
start = text.index('# The view most demos show')
end = text.index('add_executable(kuvo_xwindows_demo')
text = text[:start] + text[end:]
open('tools/xwindows/CMakeLists.txt', 'w').write(text)
for path in ('apps/mac/internal/zibapi/CMakeLists.txt', 'standin/darwin/CMakeLists.txt',
             'standin/coretext/CMakeLists.txt', 'standin/appkit/CMakeLists.txt'):
    text = open(path).read()
    text, n = re.subn(r'kuvo_package\(NAME (\S+)', r'kuvo_package(NO_UNITY NAME \1', text, count=1)
    if n != 1:
        raise SystemExit(f"undo_speedups: {path} has no kuvo_package(NAME ...)")
    open(path, 'w').write(text)
PY
git diff --stat
