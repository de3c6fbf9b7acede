// kuvo_xdnd_source: another X program dragging a file, as a Linux file
// manager does: it drags one URI (text/uri-list) over the XDND-aware window
// at a point of the screen and drops it there, serving the data when the
// target asks. It exits 0 once the target says it took the drop, 1 when
// the target refused it or said nothing within ten seconds, 2 on bad use.
//
//   DISPLAY=:5 kuvo_xdnd_source file:///tmp/notes.txt 300 200

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct xdnd {
  Display* d = nullptr;
  Window source = None, target = None;
  Atom aware, enter, position, status, drop, finished, selection, copy, uriList;
};

bool isAware(const xdnd& x, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool aware = XGetWindowProperty(x.d, w, x.aware, 0, 1, False, AnyPropertyType, &type, &format,
                                  &count, &after, &data) == Success &&
               data != nullptr && count == 1;
  if (data != nullptr) XFree(data);
  return aware;
}

// The innermost window at the point that takes drops (window managers put
// frames around top-level windows).
Window awareAt(const xdnd& x, int rootX, int rootY) {
  Window root = DefaultRootWindow(x.d);
  Window w = root;
  for (;;) {
    int wx, wy;
    Window child = None;
    XTranslateCoordinates(x.d, root, w, rootX, rootY, &wx, &wy, &child);
    if (w != root && isAware(x, w)) return w;
    if (child == None) return None;
    w = child;
  }
}

void tell(const xdnd& x, Atom type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = x.target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(x.source);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(x.d, x.target, False, NoEventMask, &e);
  XFlush(x.d);
}

// The next event, waiting until the deadline; false once it passed.
bool next(const xdnd& x, XEvent& e, std::chrono::steady_clock::time_point deadline) {
  while (XPending(x.d) == 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(x.d), POLLIN, 0};
    poll(&fd, 1, int(left.count()));
  }
  XNextEvent(x.d, &e);
  return true;
}

void serve(const xdnd& x, const XSelectionRequestEvent& r, const std::string& data) {
  XEvent answer{};
  answer.xselection.type = SelectionNotify;
  answer.xselection.requestor = r.requestor;
  answer.xselection.selection = r.selection;
  answer.xselection.target = r.target;
  answer.xselection.time = r.time;
  answer.xselection.property = None;
  if (r.target == x.uriList && r.property != None) {
    XChangeProperty(x.d, r.requestor, r.property, x.uriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    answer.xselection.property = r.property;
  }
  XSendEvent(x.d, r.requestor, False, NoEventMask, &answer);
  XFlush(x.d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kuvo_xdnd_source URI X Y\n");
    return 2;
  }
  xdnd x;
  x.d = XOpenDisplay(nullptr);
  if (x.d == nullptr) {
    std::fprintf(stderr, "kuvo_xdnd_source: no X display\n");
    return 2;
  }
  std::string data = std::string(argv[1]) + "\r\n";
  int rootX = std::atoi(argv[2]), rootY = std::atoi(argv[3]);
  auto in = [&](const char* name) { return XInternAtom(x.d, name, False); };
  x.aware = in("XdndAware");
  x.enter = in("XdndEnter");
  x.position = in("XdndPosition");
  x.status = in("XdndStatus");
  x.drop = in("XdndDrop");
  x.finished = in("XdndFinished");
  x.selection = in("XdndSelection");
  x.copy = in("XdndActionCopy");
  x.uriList = in("text/uri-list");
  x.source = XCreateSimpleWindow(x.d, DefaultRootWindow(x.d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(x.d, x.selection, x.source, CurrentTime);
  x.target = awareAt(x, rootX, rootY);
  if (x.target == None) {
    std::fprintf(stderr, "kuvo_xdnd_source: no window takes drops at %d,%d\n", rootX, rootY);
    return 1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  tell(x, x.enter, 5L << 24, long(x.uriList), 0, 0);
  tell(x, x.position, 0, long(rootX) << 16 | rootY, CurrentTime, long(x.copy));
  bool dropped = false;
  XEvent e;
  while (next(x, e, deadline)) {
    if (e.type == SelectionRequest) {
      serve(x, e.xselectionrequest, data);
    } else if (e.type == ClientMessage && e.xclient.message_type == x.status && !dropped) {
      if ((e.xclient.data.l[1] & 1) == 0) {
        std::fprintf(stderr, "kuvo_xdnd_source: the target refuses the drag\n");
        return 1;
      }
      dropped = true;
      tell(x, x.drop, 0, CurrentTime, 0, 0);
    } else if (e.type == ClientMessage && e.xclient.message_type == x.finished) {
      bool taken = (e.xclient.data.l[1] & 1) != 0;
      if (!taken) std::fprintf(stderr, "kuvo_xdnd_source: the target did not take the drop\n");
      return taken ? 0 : 1;
    }
  }
  std::fprintf(stderr, "kuvo_xdnd_source: no answer from the target\n");
  return 1;
}
