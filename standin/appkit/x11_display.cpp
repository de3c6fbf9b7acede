#include "standin/appkit/x11_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <thread>

#include "base/pipe_signal.h"
#include "base/utf8.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/application.h"
#include "standin/appkit/event.h"
#include "standin/appkit/x11_clipboard.h"
#include "standin/appkit/x11_input.h"
#include "standin/appkit/x11_xdnd.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// Wakes the event reader when a request made on another thread (a round trip
// such as XSync or XGetWindowProperty) read events into Xlib's queue: they
// are no longer on the socket, so the reader's poll would not see them, and
// the reader sleeps without a timeout so that an idle program does not wake.
int gReaderWake = -1;
Display* gReaderDisplay = nullptr;

void wakeReader() {
  if (gReaderWake < 0) return;
  std::uint64_t one = 1;
  // A full counter already wakes the reader; nothing else can go wrong here.
  ssize_t wrote = write(gReaderWake, &one, sizeof one);
  (void)wrote;
}

// What a key types on a Mac under the given X state: the keysym's character,
// or the character AppKit gives the key when it types none (the function-key
// area U+F700 for arrows and the like, DEL for Backspace, CR for Return).
std::string keyText(XKeyEvent key, unsigned state) {
  key.state = state;
  char buffer[16];
  KeySym sym = 0;
  int n = XLookupString(&key, buffer, sizeof buffer, &sym, nullptr);
  char32_t rune = 0;
  switch (sym) {
    case XK_BackSpace:
      rune = 0x7F;
      break;
    case XK_Return:
    case XK_KP_Enter:
      rune = 0x0D;
      break;
    case XK_Tab:
      rune = 0x09;
      break;
    case XK_Escape:
      rune = 0x1B;
      break;
    case XK_Up:
      rune = 0xF700;
      break;
    case XK_Down:
      rune = 0xF701;
      break;
    case XK_Left:
      rune = 0xF702;
      break;
    case XK_Right:
      rune = 0xF703;
      break;
    case XK_Delete:
      rune = 0xF728;
      break;
    case XK_Home:
      rune = 0xF729;
      break;
    case XK_End:
      rune = 0xF72B;
      break;
    case XK_Page_Up:
      rune = 0xF72C;
      break;
    case XK_Page_Down:
      rune = 0xF72D;
      break;
    default:
      if (sym >= XK_F1 && sym <= XK_F12) {
        rune = char32_t(0xF704 + (sym - XK_F1));
      } else if ((state & ControlMask) != 0 && n == 1 &&
                 static_cast<unsigned char>(buffer[0]) < 32) {
        rune = char32_t(buffer[0]);
      } else if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) {
        rune = char32_t(sym);
      } else if ((sym & 0xFF000000) == 0x01000000) {
        rune = char32_t(sym & 0xFFFFFF);
      }
  }
  return rune == 0 ? std::string() : base::EncodeRune(rune);
}

void reportInput(XInput in) {
  postToMain([in = std::move(in)] { XInputArrived(in); });
}

}  // namespace

// An X server can turn a connection away for a moment: Xvfb on a loaded
// machine has done so to a program started between two clients it served.
// Nothing shows without the display, so it is asked again for a few seconds
// before the program goes on without one. A server that closes the
// connection before the client has written its greeting makes that write
// raise SIGPIPE, which would end the program on the first turn-away.
_XDisplay* OpenXDisplay(const char* name) {
  constexpr auto kStep = std::chrono::milliseconds(100);
  constexpr int kTries = 50;
  for (int tried = 1;; ++tried) {
    errno = 0;
    Display* d = nullptr;
    {
      base::PipeSignalHeld held;
      d = XOpenDisplay(name);
    }
    if (d != nullptr) return d;
    if (tried == kTries) return nullptr;
    if (tried == 1) {
      int reason = errno;
      std::fprintf(stderr,
                   "appkit: the X display %s turned the connection away (%s); asking again\n", name,
                   reason != 0 ? std::strerror(reason) : "no reason given");
    }
    std::this_thread::sleep_for(kStep);
  }
}

void postToMain(std::function<void()> action) {
  Id event = NewSystemEvent(std::move(action));
  Application().Post(event, false);
  darwin::Send<void>(event, "release");
}

Requesting::Requesting(void* display, Leave leave) : d_(dpy(display)), leave_(leave) {
  XLockDisplay(d_);
}

Requesting::~Requesting() {
  if (leave_ == Leave::kAtEnd) XFlush(d_);
  bool queued = d_ == gReaderDisplay && XEventsQueued(d_, QueuedAlready) > 0;
  XUnlockDisplay(d_);
  if (queued) wakeReader();
}

X11Display* X11Display::Get() {
  static X11Display* display = []() -> X11Display* {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return nullptr;
    XInitThreads();
    Display* d = OpenXDisplay(name);
    if (d == nullptr) {
      // Without a display every window stays off screen while the program
      // goes on drawing; that has to be visible in its output.
      int reason = errno;
      std::fprintf(stderr, "appkit: cannot open the X display %s%s%s: no window will show\n", name,
                   reason != 0 ? ": " : "", reason != 0 ? std::strerror(reason) : "");
      return nullptr;
    }
    // A request that fails (focus on a window the server has not mapped yet)
    // is not worth ending the program over, which Xlib's default handler does.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // A server that goes away (a log-out, a killed Xvfb) ends the program, as
    // Xlib's own handler does, but without exit(): that runs the program's
    // static destructors on the thread that noticed while the others go on
    // using what they free, and the program died of a segmentation fault.
    XSetIOErrorHandler([](Display* lost) -> int {
      char line[256];
      int n = std::snprintf(line, sizeof line, "appkit: the X display %s went away\n",
                            DisplayString(lost));
      if (n > 0) {
        ssize_t wrote = write(STDERR_FILENO, line, std::min(static_cast<size_t>(n), sizeof line));
        (void)wrote;
      }
      _exit(1);
    });
    auto* x = new X11Display();
    x->display_ = d;
    x->width_ = DisplayWidth(d, DefaultScreen(d));
    x->height_ = DisplayHeight(d, DefaultScreen(d));
    x->deleteAtom_ = XInternAtom(d, "WM_DELETE_WINDOW", False);
    x->protocolsAtom_ = XInternAtom(d, "WM_PROTOCOLS", False);
    // Without its wake-up the reader falls back to looking every 100 ms.
    gReaderWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (gReaderWake < 0) std::perror("appkit: the X event reader's wake-up");
    gReaderDisplay = d;
    std::thread([x] { x->readEvents(); }).detach();
    return x;
  }();
  return display;
}

XWindow X11Display::Create(XRect rect, std::uint32_t colour, const std::string& title) {
  Requesting r(display_);
  Display* d = *r;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = colour;
  attributes.event_mask = StructureNotifyMask | VisibilityChangeMask | FocusChangeMask |
                          ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask;
  XWindow w = XCreateWindow(d, DefaultRootWindow(d), rect.x, rect.y,
                            static_cast<unsigned>(std::max(rect.width, 1)),
                            static_cast<unsigned>(std::max(rect.height, 1)), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  Atom deleteAtom = deleteAtom_;
  XSetWMProtocols(d, w, &deleteAtom, 1);
  // Window managers place new windows themselves unless told the position
  // is the program's.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = rect.x;
  hints.y = rect.y;
  hints.width = rect.width;
  hints.height = rect.height;
  XSetWMNormalHints(d, w, &hints);
  XStoreName(d, w, title.c_str());
  XdndMarkAware(d, w);
  return w;
}

void X11Display::Destroy(XWindow window) {
  Requesting r(display_);
  Display* d = *r;
  XDestroyWindow(d, window);
}

namespace {

// ICCCM's WM_STATE: the state and no icon window; state 0 removes it.
void setWMState(Display* d, Window window, long state) {
  Atom atom = XInternAtom(d, "WM_STATE", False);
  if (state == 0) {
    XDeleteProperty(d, window, atom);
    return;
  }
  long value[2] = {state, 0};
  XChangeProperty(d, window, atom, atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(value), 2);
}

}  // namespace

void X11Display::Map(XWindow window) {
  Requesting r(display_);
  Display* d = *r;
  setWMState(d, window, NormalState);
  // Not raised: re-ordering a window already shown maps it again, and a
  // raise before the restack would stand it above every other window for a
  // moment that another client (a screenshot, a test) can see.
  XMapWindow(d, window);
}

void X11Display::Unmap(XWindow window) {
  Requesting r(display_);
  Display* d = *r;
  setWMState(d, window, 0);
  XUnmapWindow(d, window);
}

void X11Display::Iconify(XWindow window) {
  Requesting r(display_);
  Display* d = *r;
  setWMState(d, window, IconicState);
  XUnmapWindow(d, window);
}

void X11Display::MoveResize(XWindow window, XRect rect) {
  Requesting r(display_);
  Display* d = *r;
  XMoveResizeWindow(d, window, rect.x, rect.y, static_cast<unsigned>(std::max(rect.width, 1)),
                    static_cast<unsigned>(std::max(rect.height, 1)));
}

void X11Display::SetTitle(XWindow window, const std::string& title) {
  Requesting r(display_);
  Display* d = *r;
  XStoreName(d, window, title.c_str());
}

void X11Display::SetSizeLimits(XWindow window, XRect min, XRect max) {
  Requesting r(display_);
  Display* d = *r;
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(d, window, &hints, &supplied) == 0) hints = XSizeHints{};
  hints.flags &= ~(PMinSize | PMaxSize);
  if (min.width > 0 || min.height > 0) {
    hints.flags |= PMinSize;
    hints.min_width = std::max(min.width, 1);
    hints.min_height = std::max(min.height, 1);
  }
  if (max.width > 0 || max.height > 0) {
    hints.flags |= PMaxSize;
    hints.max_width = max.width > 0 ? max.width : std::numeric_limits<int>::max();
    hints.max_height = max.height > 0 ? max.height : std::numeric_limits<int>::max();
  }
  XSetWMNormalHints(d, window, &hints);
}

void X11Display::SetBackground(XWindow window, std::uint32_t colour) {
  Requesting r(display_);
  Display* d = *r;
  XSetWindowBackground(d, window, colour);
  XClearWindow(d, window);
}

void X11Display::Focus(XWindow window) {
  Requesting r(display_);
  Display* d = *r;
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
}

void X11Display::PutImage(XWindow window, int x, int y, const std::uint8_t* pixels, int width,
                          int height, int stride) {
  if (width <= 0 || height <= 0) return;
  Requesting r(display_, Requesting::Leave::kWithNextFlush);
  Display* d = *r;
  int screen = DefaultScreen(d);
  XImage* image = XCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)),
                               ZPixmap, 0, const_cast<char*>(reinterpret_cast<const char*>(pixels)),
                               unsigned(width), unsigned(height), 32, stride);
  if (image == nullptr) return;
  image->byte_order = LSBFirst;
  XPutImage(d, window, DefaultGC(d, screen), image, 0, 0, x, y, unsigned(width), unsigned(height));
  image->data = nullptr;  // the caller's
  XDestroyImage(image);
}

void X11Display::SetCursorShape(XWindow window, int shape) {
  Requesting r(display_);
  Display* d = *r;
  static std::map<int, Cursor>* made = new std::map<int, Cursor>();
  auto it = made->find(shape);
  if (it == made->end()) {
    Cursor c;
    if (shape < 0) {
      // An empty 1 x 1 bitmap as both shape and mask shows nothing.
      char bits = 0;
      Pixmap blank = XCreateBitmapFromData(d, window, &bits, 1, 1);
      XColor black{};
      c = XCreatePixmapCursor(d, blank, blank, &black, &black, 0, 0);
      XFreePixmap(d, blank);
    } else {
      c = XCreateFontCursor(d, unsigned(shape));
    }
    it = made->emplace(shape, c).first;
  }
  XDefineCursor(d, window, it->second);
}

void X11Display::Flush() { Requesting r(display_); }

void X11Display::Sync() {
  Requesting r(display_);
  XSync(*r, False);
}

bool HasDisplay() { return X11Display::Get() != nullptr; }

void SyncDisplay() {
  if (X11Display* x = X11Display::Get()) x->Sync();
}

void X11Display::readEvents() {
  Display* d = dpy(display_);
  pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {gReaderWake, POLLIN, 0}};
  nfds_t watched = gReaderWake < 0 ? 1 : 2;
  for (;;) {
    poll(fds, watched, gReaderWake < 0 ? 100 : -1);
    if ((fds[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      ssize_t got = read(gReaderWake, &count, sizeof count);
      (void)got;
    }
    XLockDisplay(d);
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      switch (e.type) {
        case ConfigureNotify: {
          // A window manager reparents and reports positions relative to its
          // frame; the root-relative place is what AppKit's frame holds.
          XWindow w = e.xconfigure.window;
          int x = e.xconfigure.x, y = e.xconfigure.y;
          if (!e.xconfigure.send_event) {
            Window child;
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
          }
          XRect rect{x, y, e.xconfigure.width, e.xconfigure.height};
          postToMain([w, rect] { XWindowConfigured(w, rect); });
          break;
        }
        case MapNotify:
        case UnmapNotify: {
          XWindow w = e.type == MapNotify ? e.xmap.window : e.xunmap.window;
          bool mapped = e.type == MapNotify;
          postToMain([w, mapped] { XWindowMapped(w, mapped); });
          break;
        }
        case VisibilityNotify: {
          XWindow w = e.xvisibility.window;
          bool covered = e.xvisibility.state == VisibilityFullyObscured;
          postToMain([w, covered] { XWindowCovered(w, covered); });
          break;
        }
        case ClientMessage:
          if (XdndClientMessage(e)) break;
          if (static_cast<unsigned long>(e.xclient.data.l[0]) == deleteAtom_) {
            XWindow w = e.xclient.window;
            postToMain([w] { XWindowCloseRequested(w); });
          }
          break;
        case ButtonPress:
        case ButtonRelease: {
          XInput in;
          in.kind = e.type == ButtonPress ? XInput::ButtonPressed : XInput::ButtonReleased;
          in.window = e.xbutton.window;
          in.x = e.xbutton.x;
          in.y = e.xbutton.y;
          in.state = e.xbutton.state;
          in.detail = e.xbutton.button;
          reportInput(std::move(in));
          break;
        }
        case MotionNotify: {
          XInput in;
          in.window = e.xmotion.window;
          in.x = e.xmotion.x;
          in.y = e.xmotion.y;
          in.state = e.xmotion.state;
          reportInput(std::move(in));
          break;
        }
        case EnterNotify:
        case LeaveNotify: {
          XInput in;
          in.kind = e.type == EnterNotify ? XInput::Entered : XInput::Left;
          in.window = e.xcrossing.window;
          in.x = e.xcrossing.x;
          in.y = e.xcrossing.y;
          in.state = e.xcrossing.state;
          reportInput(std::move(in));
          break;
        }
        case KeyPress:
        case KeyRelease: {
          XInput in;
          in.kind = e.type == KeyPress ? XInput::KeyPressed : XInput::KeyReleased;
          in.window = e.xkey.window;
          in.state = e.xkey.state;
          in.detail = e.xkey.keycode;
          // X's Control is the Mac's Command, which types the plain
          // character; Super is the Mac's Control.
          unsigned typing = e.xkey.state & ~unsigned(ControlMask | Mod4Mask);
          if ((e.xkey.state & Mod4Mask) != 0) typing |= ControlMask;
          in.text = keyText(e.xkey, typing);
          in.bare = keyText(e.xkey, e.xkey.state & unsigned(ShiftMask | LockMask));
          reportInput(std::move(in));
          break;
        }
        case Expose:
          if (e.xexpose.count == 0) {
            XWindow w = e.xexpose.window;
            postToMain([w] { XWindowExposed(w); });
          }
          break;
        case SelectionRequest:
        case SelectionClear:
        case SelectionNotify:
          if (e.type == SelectionNotify && XdndSelectionNotify(e)) break;
          XClipboardEvent(e);
          break;
        case FocusIn:
        case FocusOut: {
          XWindow w = e.xfocus.window;
          bool in = e.type == FocusIn;
          postToMain([w, in] { XWindowFocusChanged(w, in); });
          break;
        }
        default:
          break;
      }
    }
    XUnlockDisplay(d);
  }
}

}  // namespace standin::appkit
