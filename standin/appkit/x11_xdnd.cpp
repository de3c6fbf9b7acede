// XDND drops onto the stand-in's windows: the reader thread follows the
// protocol; the main thread asks the view under the pointer and answers.

#include "standin/appkit/x11_xdnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "standin/appkit/dragging.h"
#include "standin/appkit/view.h"
#include "standin/appkit/window.h"
#include "standin/appkit/x11_display.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::CGPoint;
using darwin::Id;
using darwin::Send;
using darwin::Word;

// XdndMarkAware publishes this number, and a source reads it there to learn which protocol version
// it may speak to the window.
constexpr long kVersion = 5;
// Bits of AppKit's drag operation mask, so they combine: a drag that allows copy and move carries
// 17.
constexpr Word kNSDragCopy = 1;
constexpr Word kNSDragMove = 16;

// atoms() fills this by position, so a member added or moved here needs the same change in that
// list.
struct xdndAtoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, typeList;
  Atom actionCopy, actionMove, uriList, utf8String, textUTF8, textPlain, slot;
};

// The atoms are interned on the first call and kept for the whole process; later calls do not use
// d. Both the reader and the main thread come here, and C++ runs the initializer of a local static
// once even then.
const xdndAtoms& atoms(Display* d) {
  static const xdndAtoms a = [d] {
    auto in = [d](const char* name) { return XInternAtom(d, name, False); };
    return xdndAtoms{in("XdndAware"),      in("XdndEnter"),
                     in("XdndPosition"),   in("XdndStatus"),
                     in("XdndLeave"),      in("XdndDrop"),
                     in("XdndFinished"),   in("XdndSelection"),
                     in("XdndTypeList"),   in("XdndActionCopy"),
                     in("XdndActionMove"), in("text/uri-list"),
                     in("UTF8_STRING"),    in("text/plain;charset=utf-8"),
                     in("text/plain"),     in("ORVO_XDND_DATA")};
  }();
  return a;
}

// The drag in progress (reader thread).
struct incoming {
  // None between drags, so a position or drop message that names some other window is ignored.
  Window source = None;
  Window target = None;
  Atom type = None;  // the type the drop will ask for, None when none fits
  int x = 0, y = 0;  // in the target, pixels
};
incoming gDrag;

// A URI list first, then text in the best encoding offered.
Atom choose(const xdndAtoms& a, const std::vector<Atom>& types) {
  // The wanted types form the outer loop, so this order wins over the source's. A source that
  // offers text/plain first and text/uri-list second still gets the URI list chosen.
  for (Atom want : {a.uriList, a.textUTF8, a.utf8String, a.textPlain}) {
    for (Atom t : types) {
      if (t == want) return t;
    }
  }
  return None;
}

// Reads at most 1024 atoms from the source's XdndTypeList property. A missing property, a failed
// read or a format other than 32 gives an empty list, for which choose answers None.
std::vector<Atom> typeList(Display* d, Window source, const xdndAtoms& a) {
  std::vector<Atom> types;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, source, a.typeList, 0, 1024, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      // Xlib hands out format 32 data as an array of C longs, 8 bytes each on a 64-bit machine.
      // Reading it as 32-bit numbers would mix in the upper halves.
      auto* list = reinterpret_cast<unsigned long*>(data);
      types.assign(list, list + count);
    }
    XFree(data);
  }
  return types;
}

void sendClient(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  // With an empty event mask the server delivers the event to the client that created the window,
  // here the drag's source.
  XSendEvent(d, to, False, NoEventMask, &e);
  // Without the flush the answer could stay in Xlib's output buffer while the source waits for it.
  XFlush(d);
}

// ---- Main thread ----

std::vector<std::vector<PasteboardEntry>> itemsOf(bool uris, const std::string& data) {
  std::vector<std::vector<PasteboardEntry>> items;
  if (!uris) {
    items.push_back({{"public.utf8-plain-text", data}});
    return items;
  }
  std::size_t at = 0;
  // The last line may lack its newline: end then becomes data.size() and at moves one past it,
  // which ends the loop. Data that ends in a newline gives one more, empty line, which is skipped.
  // Empty data gives no items.
  while (at <= data.size()) {
    std::size_t end = data.find('\n', at);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // In a URI list, lines that start with # are comments.
    if (line.empty() || line[0] == '#') continue;
    std::vector<PasteboardEntry> item;
    if (line.starts_with("file://")) item.push_back({"public.file-url", line});
    item.push_back({"public.url", line});
    items.push_back(std::move(item));
  }
  return items;
}

// Before the drop the data is not fetched: one item offers the types.
std::vector<std::vector<PasteboardEntry>> promised(bool uris) {
  if (!uris) return {{{"public.utf8-plain-text", ""}}};
  return {{{"public.file-url", ""}, {"public.url", ""}}};
}

// The view of the window under (x, y) that registered for dragged types,
// and the point in the window's coordinates.
Id destination(XWindow x, int px, int py, CGPoint& at) {
  // Gives 0 when no open window has this X id; at is then left unwritten.
  for (Id id : AllWindows()) {
    auto& w = darwin::ObjectAs<WindowObject>(id);
    if (w.x != x || w.closed) continue;
    // X counts y down from the top and AppKit up from the bottom: in a window 400 high, py 30
    // becomes 370.
    at = {double(px), w.frame.size.height - double(py)};
    return DragDestinationIn(id, at);
  }
  return 0;
}

// Copy wins when the view answers with both bits. An answer with neither bit gives None, which
// overOnMain reports as a refusal.
Atom xAction(Display* d, Word op) {
  const xdndAtoms& a = atoms(d);
  if ((op & kNSDragCopy) != 0) return a.actionCopy;
  if ((op & kNSDragMove) != 0) return a.actionMove;
  return None;
}

Id gOver = 0;  // the view the drag is over (retained), main thread

void leaveView() {
  if (gOver == 0) return;
  Send<void>(gOver, "draggingExited:", Id{0});
  // gOver is zeroed before the release runs, so code that the release sets off no longer finds the
  // view there.
  darwin::Release(std::exchange(gOver, Id{0}));
}

// Handles one pointer move: it finds the view, tells the old one that the drag left, asks the new
// one for an operation and sends that to the source as XdndStatus. With no view, op stays 0 and
// the status is a refusal.
void overOnMain(XWindow source, XWindow target, int x, int y, bool uris, Word mask) {
  void* pool = darwin::PoolPush();
  CGPoint at;
  Id view = destination(target, x, y, at);
  Word op = 0;
  // Comes before the selector is chosen: leaveView sets gOver to 0, so a different view hears
  // draggingEntered: and the same view draggingUpdated:.
  if (view != gOver) leaveView();
  if (view != 0) {
    Id info = NewDraggingInfo(promised(uris), mask, at);
    const char* sel = gOver == 0 ? "draggingEntered:" : "draggingUpdated:";
    // The retain keeps the view alive until the next message of the drag. Setting gOver before sel
    // is chosen would turn every entry into an update.
    gOver = gOver == 0 ? darwin::Retained(view) : gOver;
    op = Send<Word>(view, sel, info);
  }
  darwin::PoolPop(pool);
  X11Display* xd = X11Display::Get();
  Requesting r(xd->Connection());
  const xdndAtoms& a = atoms(*r);
  Atom action = xAction(*r, op);
  // Bit 0 of the second value accepts the drop and bit 1 asks for further position messages. It is
  // 3 when accepted and 2 when refused, so a refusing view is asked again as the pointer moves on.
  sendClient(*r, source, a.status, long(target), action != None ? 1 | 2 : 2, 0, 0, long(action));
}

// Ends the drag, whether or not the data came: with fetched false no view is looked up, the view
// under the drag hears draggingExited: and the source is told the drop failed.
void dropOnMain(XWindow source, XWindow target, int x, int y, bool uris, Word mask,
                std::string data, bool fetched) {
  void* pool = darwin::PoolPush();
  CGPoint at;
  Id view = fetched ? destination(target, x, y, at) : 0;
  Word op = 0;
  bool taken = false;
  if (view != 0) {
    Id info = NewDraggingInfo(itemsOf(uris, data), mask, at);
    // The view is asked once more, now with the real data on the pasteboard, and this answer
    // decides the action reported to the source.
    op = Send<Word>(view, gOver == view ? "draggingUpdated:" : "draggingEntered:", info);
    // Each step needs the one before: an op of 0 sends neither message, and a false from
    // prepareForDragOperation: keeps performDragOperation: from being sent.
    taken = op != 0 && Send<bool>(view, "prepareForDragOperation:", info) &&
            Send<bool>(view, "performDragOperation:", info);
  } else {
    leaveView();
  }
  if (gOver != 0) darwin::Release(std::exchange(gOver, Id{0}));
  darwin::PoolPop(pool);
  X11Display* xd = X11Display::Get();
  Requesting r(xd->Connection());
  const xdndAtoms& a = atoms(*r);
  Atom action = taken ? xAction(*r, op) : None;
  // A source waits for XdndFinished before it lets go of the data, so this goes out for failed
  // drops as well, with 0 and no action.
  sendClient(*r, source, a.finished, long(target), taken ? 1 : 0, long(action), 0, 0);
}

// A proposed move also lets the view settle for a copy, mask 17. Any other proposed action allows
// a copy only.
Word maskFor(const xdndAtoms& a, Atom action) {
  return action == a.actionMove ? kNSDragMove | kNSDragCopy : kNSDragCopy;
}

// Set by each position message and read again when the drop's data arrives. It lies outside gDrag,
// so resetting the drag leaves it as it is.
Word gMask = kNSDragCopy;  // reader thread

}  // namespace

void XdndMarkAware(void* display, unsigned long window) {
  auto* d = static_cast<Display*>(display);
  // A long, not an int, because Xlib reads format 32 property data as C longs.
  long version = kVersion;
  XChangeProperty(d, window, atoms(d).aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&version), 1);
}

// Follows one drag from enter through positions to leave or drop. True means the message belonged
// to the protocol, even when it was ignored for naming another source.
bool XdndClientMessage(const XEvent& e) {
  Display* d = e.xclient.display;
  const xdndAtoms& a = atoms(d);
  Atom type = e.xclient.message_type;
  const long* l = e.xclient.data.l;
  if (type == a.enter) {
    gDrag = incoming{};
    gDrag.source = Window(l[0]);
    gDrag.target = e.xclient.window;
    std::vector<Atom> types;
    // Bit 0 says the source has more than three types and lists them in a property. Otherwise up
    // to three stand in the message itself, with 0 for an unused place.
    if ((l[1] & 1) != 0) {
      types = typeList(d, gDrag.source, a);
    } else {
      for (int i = 2; i < 5; i++) {
        if (l[i] != 0) types.push_back(Atom(l[i]));
      }
    }
    gDrag.type = choose(a, types);
    return true;
  }
  if (type == a.position) {
    if (Window(l[0]) != gDrag.source) return true;
    Window child;
    // The pointer comes in root coordinates, x in the upper 16 bits and y in the lower: 0x00640032
    // is (100, 50). Finding the view needs them relative to the window.
    XTranslateCoordinates(d, DefaultRootWindow(d), e.xclient.window, int(l[2] >> 16),
                          int(l[2] & 0xffff), &gDrag.x, &gDrag.y, &child);
    gDrag.target = e.xclient.window;
    gMask = maskFor(a, Atom(l[4]));
    // The posted lambda runs later on the main thread, when gDrag may already differ. A [=]
    // capture does not copy globals, so the values go into locals first.
    XWindow source = gDrag.source, target = gDrag.target;
    if (gDrag.type == None) {
      sendClient(d, source, a.status, long(target), 0, 0, 0, 0);
      return true;
    }
    int x = gDrag.x, y = gDrag.y;
    bool uris = gDrag.type == a.uriList;
    Word mask = gMask;
    postToMain([=] { overOnMain(source, target, x, y, uris, mask); });
    return true;
  }
  if (type == a.leave) {
    gDrag = incoming{};
    postToMain([] {
      void* pool = darwin::PoolPush();
      leaveView();
      darwin::PoolPop(pool);
    });
    return true;
  }
  if (type == a.drop) {
    if (Window(l[0]) != gDrag.source) return true;
    // With no usable type there is nothing to fetch, but the source still needs its XdndFinished,
    // which dropOnMain sends.
    if (gDrag.type == None) {
      XWindow source = gDrag.source, target = gDrag.target;
      postToMain([=] { dropOnMain(source, target, 0, 0, false, 0, {}, false); });
      return true;
    }
    // Only asks for the data; the source puts it in the slot property of the target, and
    // XdndSelectionNotify then finishes the drop. gDrag has to stay as it is until then.
    XConvertSelection(d, a.selection, gDrag.type, a.slot, gDrag.target, Time(l[2]));
    XFlush(d);
    return true;
  }
  return false;
}

bool XdndSelectionNotify(const XEvent& e) {
  Display* d = e.xselection.display;
  const xdndAtoms& a = atoms(d);
  if (e.xselection.selection != a.selection) return false;
  std::string data;
  bool fetched = false;
  if (e.xselection.property != None) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* bytes = nullptr;
    // The length counts 32-bit units, so up to 16 MiB are read. True deletes the property once it
    // has been read to its end.
    if (XGetWindowProperty(d, e.xselection.requestor, e.xselection.property, 0, 1 << 22, True,
                           AnyPropertyType, &type, &format, &count, &after, &bytes) == Success &&
        bytes != nullptr) {
      // Both URI lists and text come as bytes. Another format leaves fetched false, and the drop
      // is reported as failed.
      if (format == 8) {
        data.assign(reinterpret_cast<char*>(bytes), count);
        fetched = true;
      }
      XFree(bytes);
    }
  }
  XWindow source = gDrag.source, target = gDrag.target;
  int x = gDrag.x, y = gDrag.y;
  bool uris = gDrag.type == a.uriList;
  Word mask = gMask;
  gDrag = incoming{};
  postToMain([=] { dropOnMain(source, target, x, y, uris, mask, data, fetched); });
  return true;
}

}  // namespace standin::appkit
