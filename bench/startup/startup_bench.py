#!/usr/bin/python3 -B
"""The application started against a large world next to the demo's: time to
its first frame and to online, and its memory, each world started a few times
in the same run the way `make run` starts it (tools/run.sh, under its own
Xvfb, the demo's streamed answer left out).

  bench/startup/startup_bench.py BUILD_DIR [--scale N] [--rounds N]

Times run from the moment run.sh starts the program: the first frame is the
first dump of its window holding more than one colour; online is the log
record of the connection going online; settled is when two dumps of the
window 0.3 s apart first agree once online, the lists read (a coarse figure,
shown, not a target). Memory is the program's resident set
(and its peak) once online, its window settled and its memory no longer
growing. The records' size is what the large world's task list and sessions
weigh as JSON, the records the program holds; the memory target allows for
them. Prints the median of each figure per world, the ratios and the
targets: first frame and online within 1.5 times the demo's, memory at most
twice the demo's plus the records. The program's own account of its start
follows each world's figures: the milliseconds from its process's start to
each start-up phase, as its log's debug records give them (tools/run.sh asks
for them), and the demo's online against the 2 s target. --scale 0 starts the
demo alone. A start that fails (an X server that would not answer) is left
out and its run folder kept. Needs the targets
kuvo, standin_zib_server, standin_cloud_server and standin_reports_server
built in BUILD_DIR.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
XDISPLAY = os.path.join(ROOT, 'tools', 'run', 'xdisplay.py')
POLL = 0.01
# The start-up phases in the order the program reaches them.
PHASES = ('log-open', 'state-loaded', 'first-window', 'first-frame', 'online')
ONLINE_TARGET = 2.0
# Bounds of one start; a program that is not online by then fails the run.
BOUND = 300


def patience(seconds):
    return int(subprocess.run([os.path.join(ROOT, 'base', 'testing', 'patience.sh'),
                               str(seconds)], capture_output=True, text=True).stdout)


def wait(what, until, bound):
    end = time.monotonic() + bound
    while True:
        got = until()
        if got:
            return got
        if time.monotonic() > end:
            raise RuntimeError('no %s after %d s' % (what, bound))
        time.sleep(POLL)


def read(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            return f.read()
    except OSError:
        return ''


def memory(pid):
    """(resident, peak) in MiB of the process."""
    fields = {}
    for line in read('/proc/%d/status' % pid).splitlines():
        key, _, value = line.partition(':')
        fields[key] = value.strip()
    kib = lambda key: int(fields.get(key, '0 kB').split()[0]) / 1024
    return kib('VmRSS'), kib('VmHWM')


def window(env):
    ran = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^Kuvo$'],
                         capture_output=True, text=True, env=env)
    ids = ran.stdout.split()
    return ids[0] if ids else None


def pixels(env, win):
    """The window's pixel bytes as xwd dumps them (header left out), or b''."""
    ran = subprocess.run(['xwd', '-id', win, '-silent'], capture_output=True, env=env)
    if ran.returncode != 0 or len(ran.stdout) < 100:
        return b''
    header = int.from_bytes(ran.stdout[:4], 'big')
    colors = int.from_bytes(ran.stdout[76:80], 'big')
    return ran.stdout[header + colors * 12:]


def drawn(env):
    """Whether the window shows more than one colour."""
    win = window(env)
    if win is None:
        return False
    data = pixels(env, win)
    return len(data) >= 8 and data.count(data[:4]) * 4 != len(data)


def phases(text):
    """The start-up phases of the log's records "msg=startup phase=P ms=N", in seconds."""
    found = {}
    for line in text.splitlines():
        fields = dict(part.split('=', 1) for part in line.split() if '=' in part)
        if fields.get('msg') == 'startup' and 'phase' in fields and 'ms' in fields:
            found.setdefault(fields['phase'], int(fields['ms']) / 1000)
    return found


def online_states():
    names = []
    folder = os.path.join(ROOT, 'apps', 'mac', 'locales')
    for name in sorted(os.listdir(folder)):
        if name.endswith('.json'):
            with open(os.path.join(folder, name), encoding='utf-8') as f:
                names.append(json.load(f)['connectionOnline'])
    return names


def start_once(build, scale, scratch):
    run = tempfile.mkdtemp(prefix='run.', dir=scratch)
    env = dict(os.environ, KUVO_RUN_DIR=run, KUVO_RUN_SCREENSHOT='0', KUVO_RUN_STREAM='0')
    env.pop('DISPLAY', None)
    env.pop('KUVO_RUN_SCALE', None)
    if scale:
        env['KUVO_RUN_SCALE'] = str(scale)
    log = open(os.path.join(run, 'run.log'), 'w')
    runner = subprocess.Popen([os.path.join(ROOT, 'tools', 'run.sh'), build], env=env,
                              stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    bound = patience(BOUND)
    pid_file = os.path.join(run, 'kuvo.pid')
    try:
        pid = int(wait('program', lambda: read(pid_file).strip(), bound))
        started = time.monotonic()
        display = wait('display', lambda: read(os.path.join(run, 'display')).strip(), bound)
        xenv = dict(env, DISPLAY=display)
        wait('first frame', lambda: drawn(xenv), bound)
        first = time.monotonic() - started
        applog = os.path.join(run, 'home', 'Library', 'Application Support', 'Kuvo', 'kuvo.log')
        states = online_states()
        online_mark = lambda: any('msg=connection state=%s' % s in read(applog) for s in states)
        wait('online', online_mark, bound)
        online = time.monotonic() - started
        # Settled: the lists read after going online are drawn.
        before = [None]

        def settled():
            win = window(xenv)
            now = pixels(xenv, win) if win else b''
            same = now and now == before[0]
            before[0] = now
            if not same:
                time.sleep(0.3)
            return same

        wait('a settled window', settled, bound)
        listed = time.monotonic() - started
        # And the memory no longer growing: the lists read after going
        # online have been taken in.
        def steady():
            before = memory(pid)[0]
            time.sleep(1)
            return abs(memory(pid)[0] - before) < 1

        wait('a steady memory', steady, bound)
        resident, peak = memory(pid)
        # Written with the online record, so long there by now.
        marks = phases(read(applog))
        os.kill(pid, signal.SIGINT)
        runner.wait(timeout=bound)
        return first, online, resident, peak, listed, marks
    except Exception as failure:
        log.flush()
        # The run's folder stays for a look at what went wrong.
        kept = tempfile.mkdtemp(prefix='startup-bench-failed.', dir=os.path.dirname(scratch))
        shutil.copytree(run, kept, dirs_exist_ok=True, ignore_dangling_symlinks=True, symlinks=True)
        sys.stderr.write('a start failed (%s); its run folder is kept in %s\n' % (failure, kept))
        return None
    finally:
        if runner.poll() is None:
            os.killpg(runner.pid, signal.SIGTERM)
            runner.wait()
        log.close()
        shutil.rmtree(run, ignore_errors=True)


def records_mib(build, scale):
    """What the large world's task list and sessions weigh as JSON, in MiB."""
    ran = subprocess.run([os.path.join(build, 'standin', 'zib', 'standin_zib'), '--scale',
                          str(scale), '--dump-world'], capture_output=True, check=True)
    world = json.loads(ran.stdout)
    held = {'tasks': world['tasks'], 'sessions': world['sessions']}
    return len(json.dumps(held, ensure_ascii=False).encode()) / (1 << 20)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build')
    parser.add_argument('--scale', type=int, default=10000)
    parser.add_argument('--rounds', type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    scratch = tempfile.mkdtemp(prefix='startup-bench.', dir=build)
    try:
        figures = {}
        worlds = [('demo', 0)]
        if args.scale:
            worlds.append(('scale %d' % args.scale, args.scale))
        for name, scale in worlds:
            runs = [r for r in (start_once(build, scale, scratch) for _ in range(args.rounds)) if r]
            if not runs:
                sys.exit('no start of the %s world succeeded' % name)
            figures[name] = [statistics.median(r[i] for r in runs) for i in range(5)]
            first, online, resident, peak, listed = figures[name]
            print('%-12s first frame %6.2f s  online %6.2f s  settled %6.2f s  memory %7.1f MiB '
                  '(peak %7.1f), %d of %d starts' % (name, first, online, listed, resident, peak,
                                                     len(runs), args.rounds))
            marks = {p: statistics.median(r[5][p] for r in runs if p in r[5])
                     for p in PHASES if any(p in r[5] for r in runs)}
            print('%-12s phases after the process started: %s' % (
                '', '  '.join('%s %.2f s' % (p, marks[p]) for p in PHASES if p in marks)))
            if scale == 0 and 'online' in marks:
                print('%-12s online %.2f s by the log (target at most %.1f): %s' % (
                    '', marks['online'], ONLINE_TARGET,
                    'met' if marks['online'] <= ONLINE_TARGET else 'NOT MET'))
            sys.stdout.flush()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if not args.scale:
        return
    demo, large = figures['demo'], figures['scale %d' % args.scale]
    records = records_mib(build, args.scale)
    print('records of the large world: %.1f MiB' % records)
    allowance = 2 * demo[2] + records
    print('first frame  %.2f times the demo\'s (target at most 1.5): %s' %
          (large[0] / demo[0], 'met' if large[0] <= 1.5 * demo[0] else 'NOT MET'))
    print('online       %.2f times the demo\'s (target at most 1.5): %s' %
          (large[1] / demo[1], 'met' if large[1] <= 1.5 * demo[1] else 'NOT MET'))
    print('memory       %.1f MiB of an allowance of %.1f MiB (twice the demo\'s plus the '
          'records): %s' % (large[2], allowance, 'met' if large[2] <= allowance else 'NOT MET'))


if __name__ == '__main__':
    main()
