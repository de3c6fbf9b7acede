// The X CLIPBOARD bridge: an unmapped window of this process owns the
// selection and requests conversions from other owners; the reader thread
// hands the answers over.

#include "standin/appkit/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "standin/appkit/x11_display.h"

namespace standin::appkit {
namespace {

// The pasteboard types that cross, and the X targets that carry each, the
// preferred first.
struct crossing {
  const char* pasteboardType;
  std::vector<const char*> targets;
};

const std::vector<crossing>& crossings() {
  static const auto* list = new std::vector<crossing>{
      {"public.utf8-plain-text", {"UTF8_STRING", "text/plain;charset=utf-8"}},
      {"public.html", {"text/html"}},
      {"public.png", {"image/png"}},
  };
  return *list;
}

// An owner that does not answer within this time offers nothing.
constexpr auto kAnswerWait = std::chrono::seconds(1);

// A property as read: for format 32, Xlib's longs.
struct property {
  Atom type = None;
  int format = 0;
  std::string bytes;
};

struct bridge {
  Display* d = nullptr;
  Window window = None;
  Atom clipboard = None, targets = None, incr = None, slot = None;
  std::atomic<bool> owned{false};

  // The one conversion in flight (main thread asks, reader thread answers).
  std::mutex mu;
  std::condition_variable answered;
  Atom pending = None;
  bool done = false;
  std::optional<property> answer;

  // What was last taken in from another owner (main thread).
  bool imported = false;
  Window lastOwner = None;
  std::vector<PasteboardEntry> last;
};

std::atomic<bridge*> gBridge{nullptr};

// The bridge, made on the main thread's first use; null without a display.
bridge* get() {
  static bridge* made = []() -> bridge* {
    X11Display* x = X11Display::Get();
    if (x == nullptr) return nullptr;
    auto* b = new bridge();
    Requesting r(x->Connection());
    b->d = *r;
    b->window = XCreateSimpleWindow(b->d, DefaultRootWindow(b->d), -10, -10, 1, 1, 0, 0, 0);
    b->clipboard = XInternAtom(b->d, "CLIPBOARD", False);
    b->targets = XInternAtom(b->d, "TARGETS", False);
    b->incr = XInternAtom(b->d, "INCR", False);
    b->slot = XInternAtom(b->d, "ORVO_CLIPBOARD", False);
    gBridge.store(b);
    return b;
  }();
  return made;
}

Atom atomNamed(bridge& b, const char* name) {
  Requesting r(b.d);
  return XInternAtom(*r, name, False);
}

// Reader thread, display held: the property the owner filled, deleted once
// read. None for an increment transfer or one larger than 64 MiB.
std::optional<property> takeProperty(bridge& b, Atom name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  constexpr long kMaxWords = 64L << 20 >> 2;
  if (XGetWindowProperty(b.d, b.window, name, 0, kMaxWords, True, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<property> p;
  if (type != b.incr && type != None && after == 0) {
    std::size_t unit = format == 32 ? sizeof(long) : std::size_t(format / 8);
    p = property{type, format,
                 data == nullptr ? std::string()
                                 : std::string(reinterpret_cast<const char*>(data), count * unit)};
  }
  if (data != nullptr) XFree(data);
  return p;
}

// Main thread: the owner's conversion of CLIPBOARD to target.
std::optional<property> convert(bridge& b, Atom target) {
  std::unique_lock lock(b.mu);
  b.pending = target;
  b.done = false;
  b.answer.reset();
  lock.unlock();
  {
    Requesting r(b.d);
    XConvertSelection(*r, b.clipboard, target, b.slot, b.window, CurrentTime);
  }
  lock.lock();
  bool done = b.answered.wait_for(lock, kAnswerWait, [&] { return b.done; });
  b.pending = None;
  if (!done) return std::nullopt;
  return std::move(b.answer);
}

std::vector<Atom> atomsOf(const property& p) {
  std::vector<Atom> atoms;
  if (p.format != 32) return atoms;
  const auto* words = reinterpret_cast<const long*>(p.bytes.data());
  for (std::size_t i = 0; i < p.bytes.size() / sizeof(long); ++i) atoms.push_back(Atom(words[i]));
  return atoms;
}

struct request {
  Window requestor = None;
  Atom selection = None, target = None, property = None;
  Time time = CurrentTime;
};

// Main thread: answers another program's request from the pasteboard, whose
// providers run now for what is asked.
void serve(const request& q) {
  bridge* b = get();
  if (b == nullptr) return;
  // Clients older than the current conventions name no property.
  Atom into = q.property == None ? q.target : q.property;
  std::optional<property> answer;
  if (b->owned.load() && q.selection == b->clipboard) {
    if (q.target == b->targets) {
      std::vector<long> atoms{long(b->targets)};
      for (const std::string& type : PasteboardTypes()) {
        for (const crossing& c : crossings()) {
          if (type != c.pasteboardType) continue;
          for (const char* t : c.targets) atoms.push_back(long(atomNamed(*b, t)));
        }
      }
      answer = property{
          XA_ATOM, 32,
          std::string(reinterpret_cast<const char*>(atoms.data()), atoms.size() * sizeof(long))};
    } else {
      for (const crossing& c : crossings()) {
        bool carries = std::ranges::any_of(
            c.targets, [&](const char* t) { return atomNamed(*b, t) == q.target; });
        if (!carries) continue;
        if (std::optional<std::string> bytes = PasteAsOtherApplication(c.pasteboardType))
          answer = property{q.target, 8, std::move(*bytes)};
        break;
      }
    }
  }
  Requesting r(b->d);
  Display* d = *r;
  long maxBytes = std::max(XExtendedMaxRequestSize(d), XMaxRequestSize(d)) * 4 - 1024;
  if (answer) {
    std::size_t unit = answer->format == 32 ? sizeof(long) : 1;
    if (long(answer->bytes.size()) > maxBytes) {
      answer.reset();
    } else {
      XChangeProperty(d, q.requestor, into, answer->type, answer->format, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(answer->bytes.data()),
                      int(answer->bytes.size() / unit));
    }
  }
  XEvent notice{};
  notice.xselection.type = SelectionNotify;
  notice.xselection.display = d;
  notice.xselection.requestor = q.requestor;
  notice.xselection.selection = q.selection;
  notice.xselection.target = q.target;
  notice.xselection.property = answer ? into : None;
  notice.xselection.time = q.time;
  XSendEvent(d, q.requestor, False, NoEventMask, &notice);
}

}  // namespace

std::optional<std::vector<PasteboardEntry>> XClipboardChanged() {
  bridge* b = get();
  if (b == nullptr) return std::nullopt;
  Window owner = None;
  {
    Requesting r(b->d);
    owner = XGetSelectionOwner(*r, b->clipboard);
  }
  if (owner == None || owner == b->window) return std::nullopt;
  std::vector<PasteboardEntry> entries;
  if (std::optional<property> offered = convert(*b, b->targets)) {
    std::vector<Atom> atoms = atomsOf(*offered);
    for (const crossing& c : crossings()) {
      for (const char* t : c.targets) {
        Atom target = atomNamed(*b, t);
        if (std::ranges::find(atoms, target) == atoms.end()) continue;
        std::optional<property> got = convert(*b, target);
        if (!got || got->format != 8) continue;
        entries.push_back({c.pasteboardType, std::move(got->bytes)});
        break;
      }
    }
  }
  if (b->imported && owner == b->lastOwner && entries == b->last) return std::nullopt;
  b->imported = true;
  b->lastOwner = owner;
  b->last = entries;
  return entries;
}

void XClipboardClaim() {
  bridge* b = get();
  if (b == nullptr) return;
  // Whatever another owner offers after this is new, even when it offered
  // the same before.
  b->imported = false;
  b->owned.store(true);
  Requesting r(b->d);
  XSetSelectionOwner(*r, b->clipboard, b->window, CurrentTime);
}

void XClipboardEvent(const XEvent& e) {
  bridge* b = gBridge.load();
  if (b == nullptr) return;
  switch (e.type) {
    case SelectionRequest: {
      const XSelectionRequestEvent& s = e.xselectionrequest;
      if (s.owner != b->window) return;
      request q{s.requestor, s.selection, s.target, s.property, s.time};
      postToMain([q] { serve(q); });
      return;
    }
    case SelectionClear:
      if (e.xselectionclear.window == b->window && e.xselectionclear.selection == b->clipboard)
        b->owned.store(false);
      return;
    case SelectionNotify: {
      const XSelectionEvent& s = e.xselection;
      if (s.requestor != b->window) return;
      std::optional<property> p;
      if (s.property != None) p = takeProperty(*b, s.property);
      std::lock_guard lock(b->mu);
      // A late answer to a conversion given up on is dropped.
      if (b->pending != s.target || b->done) return;
      b->answer = std::move(p);
      b->done = true;
      b->answered.notify_all();
      return;
    }
    default:
      return;
  }
}

}  // namespace standin::appkit
