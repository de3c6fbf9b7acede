#!/usr/bin/python3 -B
"""What tools/run.sh and its check ask of an X display: find a window by its
name, read its geometry and map state, dump it as pixels (through xwd), save
those as PNG, and send it the close request a window manager would send (a
WM_DELETE_WINDOW client message; Xvfb runs no window manager).

  xdisplay.py shot NAME OUT.png [--until-colors RRGGBB,... | --settled]
      waits until a window named NAME shows (and, with --until-colors, until
      each colour fills a full-width band of it; with --settled, until two
      dumps in a row differ in at most one pixel in 200, so that a spinner
      does not hold it back), then saves it as OUT.png, as the screen shows
      it (with the banners and menus above it).
  xdisplay.py close NAME
      sends the close request to the window named NAME.
  xdisplay.py geometry NAME
      prints "X Y WIDTH HEIGHT STATE" of the window named NAME (STATE as
      xwininfo names it: IsViewable, IsUnMapped), or nothing when none exists.
  xdisplay.py answers
      exits 0 when a client can connect to the display, 1 otherwise.

DISPLAY names the display. Waits poll without a time limit: a caller that
must give up ends the script.
"""

import ctypes
import os
import struct
import subprocess
import sys
import time
import zlib


def find_window(name):
    """The id of the first viewable window named exactly `name`, or None."""
    ran = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^%s$' % name],
                         capture_output=True, text=True)
    ids = ran.stdout.split()
    return int(ids[0]) if ids else None


def any_window(name):
    """The id of the first window named `name`, mapped or not, or None."""
    ran = subprocess.run(['xdotool', 'search', '--name', '^%s$' % name],
                         capture_output=True, text=True)
    ids = ran.stdout.split()
    return int(ids[0]) if ids else None


def geometry(window):
    """(x, y, width, height, map state) of the window, from xwininfo."""
    out = subprocess.run(['xwininfo', '-id', str(window)], capture_output=True, text=True,
                         check=True).stdout
    fields = {}
    for line in out.splitlines():
        if ':' in line:
            key, _, value = line.strip().partition(':')
            fields[key.strip()] = value.strip()
    return (int(fields['Absolute upper-left X']), int(fields['Absolute upper-left Y']),
            int(fields['Width']), int(fields['Height']), fields['Map State'])


def dump(window):
    """(width, height, rows of 0xRRGGBB) of the window as xwd dumps it."""
    which = ['-root'] if window == 'root' else ['-id', str(window)]
    data = subprocess.run(['xwd', *which, '-silent'], capture_output=True, check=True).stdout
    header = struct.unpack('>25I', data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, ncolors = header[11], header[12], header[19]
    byte_order = header[7]
    if bits_per_pixel != 32:
        raise ValueError('xwd: %d bits per pixel are not read' % bits_per_pixel)
    start = header_size + ncolors * 12
    order = '>' if byte_order == 1 else '<'
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        rows.append([v & 0xffffff for v in struct.unpack(order + '%dI' % width, line)])
    return width, height, rows


def on_screen(window):
    """(width, height, rows) of the window as the screen shows it: with the
    windows above it (banners, menus) where the window's own dump has black,
    the server keeping no pixels of what they cover."""
    x, y, width, height, _ = geometry(window)
    screen_width, screen_height, rows = dump('root')
    left, top = max(x, 0), max(y, 0)
    right, bottom = min(x + width, screen_width), min(y + height, screen_height)
    if right <= left or bottom <= top:
        return 0, 0, []
    return right - left, bottom - top, [row[left:right] for row in rows[top:bottom]]


def full_bands(rows):
    """The colours that fill at least one whole row."""
    return {row[0] for row in rows if row and all(v == row[0] for v in row)}


def save_png(path, width, height, rows):
    raw = b''.join(b'\x00' + b''.join(struct.pack('>I', v)[1:] for v in row) for row in rows)

    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff))

    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
           + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(png)
    os.replace(tmp, path)


def settled(before, rows):
    """Whether rows differ from the dump before in at most one pixel in 200."""
    if before is None or len(before) != len(rows) or not rows:
        return False
    if any(len(a) != len(b) for a, b in zip(before, rows)):
        return False
    changed = sum(1 for a, b in zip(before, rows) for u, v in zip(a, b) if u != v)
    return changed * 200 <= len(rows) * len(rows[0])


def shot(name, out, colors, settle=False):
    before = None
    while True:
        window = find_window(name)
        if window is not None:
            try:
                width, height, rows = on_screen(window)
            except (subprocess.CalledProcessError, ValueError, KeyError):
                width = 0
            ready = width and colors <= full_bands(rows)
            if ready and settle:
                ready, before = settled(before, rows), rows
            if ready:
                save_png(out, width, height, rows)
                return window
        time.sleep(0.2)


class ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),
                ('message_type', ctypes.c_ulong), ('format', ctypes.c_int),
                ('data', ctypes.c_long * 5), ('pad', ctypes.c_long * 12)]


def xlib():
    """Xlib through ctypes, with what opening and closing a display takes."""
    x = ctypes.CDLL('libX11.so.6')
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


def close(name):
    window = any_window(name)
    if window is None:
        raise SystemExit('xdisplay: no window named %s' % name)
    x = xlib()
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        raise SystemExit('xdisplay: cannot open the display')
    message = ClientMessage()
    message.type = 33  # ClientMessage
    message.window = window
    message.message_type = x.XInternAtom(display, b'WM_PROTOCOLS', 0)
    message.format = 32
    message.data[0] = x.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
    x.XSendEvent(display, window, 0, 0, ctypes.byref(message))
    x.XFlush(display)
    x.XCloseDisplay(display)


def answers():
    x = xlib()
    display = x.XOpenDisplay(None)
    if not display:
        return False
    x.XCloseDisplay(display)
    return True


def main(args):
    if args == ['answers']:
        return 0 if answers() else 1
    if len(args) >= 3 and args[0] == 'shot':
        colors = set()
        if len(args) == 5 and args[3] == '--until-colors':
            colors = {int(c, 16) for c in args[4].split(',')}
        shot(args[1], args[2], colors, settle=args[3:] == ['--settled'])
        return 0
    if len(args) == 2 and args[0] == 'geometry':
        window = any_window(args[1])
        if window is not None:
            print('%d %d %d %d %s' % geometry(window))
        return 0
    if len(args) == 2 and args[0] == 'close':
        close(args[1])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
