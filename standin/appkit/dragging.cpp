// Dragging info, dragging items and sessions, and the named image and key
// events that drags use.

#include "standin/appkit/dragging.h"

#include <utility>

#include "standin/appkit/event.h"
#include "standin/appkit/input.h"
#include "standin/appkit/install.h"
#include "standin/appkit/view.h"
#include "standin/appkit/window.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::CGPoint;
using darwin::CGRect;
using darwin::CGSize;
using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Id;
using darwin::ObjectAs;
using darwin::Send;
using darwin::Word;

// Plays one drag session at a time inside this process. beginSession gathers the dragging items
// and puts their writers on a pasteboard; DragSessionTakesInput then turns pointer events into
// messages to the destination views and, on release, into the drop. gSession owns the running
// session and gSessionOver the view it was last over. A session ends through endSession, which
// tells the source; the view must be left or dropped before that, because dragging info can be
// made only while gSession is set.
constexpr std::uint16_t kEscapeKeyCode = 53;
constexpr Word kWithinApplication = 1;

class DraggingInfoObject : public darwin::Object {
 public:
  ~DraggingInfoObject() { darwin::Release(pasteboard); }

  Id pasteboard = 0;  // retained
  Word mask = 0;
  CGPoint location;
};

Id infoPasteboard(DraggingInfoObject& d) { return d.pasteboard; }
Word infoMask(DraggingInfoObject& d) { return d.mask; }
CGPoint infoLocation(DraggingInfoObject& d) { return d.location; }

// Takes over the caller's reference to pasteboard, which the info's destructor releases. A caller
// that keeps its own reference passes a retained one, as DragSessionInfo does.
Id newInfo(Id pasteboard, Word mask, CGPoint location) {
  auto& d = darwin::Make<DraggingInfoObject>(*darwin::GetRuntime().FindClass("NSDraggingInfo"));
  d.pasteboard = pasteboard;
  d.mask = mask;
  d.location = location;
  darwin::Autorelease(d.AsId());
  return d.AsId();
}

class DraggingItemObject : public darwin::Object {
 public:
  ~DraggingItemObject() {
    darwin::Release(writer);
    darwin::Release(contents);
  }

  Id writer = 0;  // retained
  CGRect frame;
  Id contents = 0;  // retained
};

Id initWithWriter(DraggingItemObject& item, Id writer) {
  // The new writer is retained before the old one is released, so setting the same writer again
  // doesn't destroy it.
  darwin::Release(std::exchange(item.writer, darwin::Retained(writer)));
  return item.AsId();
}

void setFrameContents(DraggingItemObject& item, CGRect frame, Id contents) {
  item.frame = frame;
  darwin::Release(std::exchange(item.contents, darwin::Retained(contents)));
}

class DraggingSessionObject : public darwin::Object {
 public:
  ~DraggingSessionObject() {
    for (Id item : items) darwin::Release(item);
    darwin::Release(pasteboard);
    darwin::Release(source);
  }

  std::vector<Id> items;  // retained dragging items
  Id pasteboard = 0;      // retained
  Id source = 0;          // retained
  bool animatesBack = false;
};

void setAnimatesBack(DraggingSessionObject& s, bool animates) { s.animatesBack = animates; }
Id sessionPasteboard(DraggingSessionObject& s) { return s.pasteboard; }

// The running session (retained), nil when none runs.
Id gSession = 0;
// Set by RefuseNextDragSession and cleared by the next begin, whatever that call's outcome.
bool gRefuseNext = false;

DraggingSessionObject* running() {
  return gSession == 0 ? nullptr : &ObjectAs<DraggingSessionObject>(gSession);
}

// AppKit runs one session at a time.
Id beginSession(ViewObject&, Id items, Id, Id source) {
  // The exchange stands first so that a requested refusal is used up by this call even when a
  // running session or a nil source would have refused it anyway.
  if (std::exchange(gRefuseNext, false) || gSession != 0 || source == 0) return 0;
  auto& s =
      darwin::Make<DraggingSessionObject>(*darwin::GetRuntime().FindClass("NSDraggingSession"));
  std::vector<Id> writers;
  for (Id item : ObjectAs<darwin::ArrayObject>(items).Items()) {
    s.items.push_back(darwin::Retained(item));
    writers.push_back(ObjectAs<DraggingItemObject>(item).writer);
  }
  Id list = darwin::NewArray(writers);
  s.pasteboard = NewPasteboardWithItems(list);
  darwin::Release(list);
  s.source = darwin::Retained(source);
  // The reference that comes with the new object becomes gSession's; the caller gets a borrowed
  // one, which endSession later releases.
  gSession = s.AsId();
  return gSession;
}

void leaveSessionView(CGPoint at);

void endSession(CGPoint point, Word operation) {
  // gSession is cleared before the source hears of the end, so DragSessionRunning is already false
  // in that callback and the source can begin a new session from it. The local reference keeps the
  // old session alive until the message returns.
  Id session = std::exchange(gSession, 0);
  if (session == 0) return;
  void* pool = darwin::PoolPush();
  Id source = darwin::Retained(ObjectAs<DraggingSessionObject>(session).source);
  Send<void>(source, "draggingSession:endedAtPoint:operation:", session, point, operation);
  darwin::Release(source);
  darwin::Release(session);
  darwin::PoolPop(pool);
}

Id imageNamed(ClassRec& cls, Id name) {
  if (darwin::TextOf(name) != "NSMultipleDocuments") return 0;
  // Made on the first request and shared by the later ones, so a caller that changes the image
  // changes it for everyone.
  static Id documents = [&] {
    Id image = NewSharedInstance(cls);
    Send<void>(image, "setSize:", CGSize{32, 32});
    return image;
  }();
  return documents;
}

Id keyEvent(ClassRec&, Word type, CGPoint location, Word flags, double time,
            std::int64_t windowNumber, Id, Id characters, Id ignoring, bool repeat,
            std::uint16_t keyCode) {
  EventObject& e = NewInputEvent(type, 0);
  e.location = location;
  e.modifierFlags = flags;
  e.timestamp = time;
  e.windowNumber = windowNumber;
  e.characters = darwin::TextOf(characters);
  e.charactersIgnoringModifiers = darwin::TextOf(ignoring);
  e.repeat = repeat;
  e.keyCode = keyCode;
  darwin::Autorelease(e.AsId());
  return e.AsId();
}

// AppKit's mouse-entered and mouse-exited events as a program makes them;
// the tracking number and user data are not kept.
Id enterExitEvent(ClassRec&, Word type, CGPoint location, Word flags, double time,
                  std::int64_t windowNumber, Id, std::int64_t, std::int64_t, Id) {
  EventObject& e = NewInputEvent(type, 0);
  e.location = location;
  e.modifierFlags = flags;
  e.timestamp = time;
  e.windowNumber = windowNumber;
  darwin::Autorelease(e.AsId());
  return e.AsId();
}

// The view the running session is over (retained), nil when none.
Id gSessionOver = 0;

void leaveSessionView(CGPoint at) {
  if (gSessionOver == 0) return;
  // Cleared before the message, so a nested call finds no view to leave. The info built on the
  // next line needs the running session; after endSession it would be nil.
  Id view = std::exchange(gSessionOver, Id{0});
  Send<void>(view, "draggingExited:", DragSessionInfo(at));
  darwin::Release(view);
}

// The destination under a point of the screen (AppKit's coordinates) among
// this process's shown windows, with the point in that window.
Id destinationAt(CGPoint global, CGPoint& inWindow) {
  // The first shown window that holds the point decides, even if it has no destination there. Left
  // and bottom edges count as inside, right and top ones don't: a window at (100, 50), 200 wide
  // and 100 high, holds x = 100 but not x = 300. In it the screen point (130, 70) becomes (30,
  // 20).
  for (Id id : AllWindows()) {
    const auto& w = ObjectAs<WindowObject>(id);
    const CGRect& f = w.frame;
    if (w.closed || !w.visible || global.x < f.origin.x || global.y < f.origin.y ||
        global.x >= f.origin.x + f.size.width || global.y >= f.origin.y + f.size.height) {
      continue;
    }
    inWindow = {global.x - f.origin.x, global.y - f.origin.y};
    return DragDestinationIn(id, inWindow);
  }
  return 0;
}

}  // namespace

Id DragDestinationIn(Id window, CGPoint at) {
  Id content = ObjectAs<WindowObject>(window).Get<Word>("contentView");
  if (content == 0) return 0;
  // The view that was hit needn't be registered itself, so the search climbs through its
  // superviews to the first one that is.
  for (Id v = Send<Id>(content, "hitTest:", at); v != 0; v = Send<Id>(v, "superview")) {
    if (darwin::ObjectAt(v).Get<Word>("registeredDraggedTypes") != 0) return v;
  }
  return 0;
}

bool DragSessionTakesInput(Id event) {
  if (gSession == 0) return false;
  const auto& e = ObjectAs<EventObject>(event);
  // Escape is the one key press a session takes; for others this answers false and they go on to
  // normal delivery.
  if (e.type == kKeyDown) return EndDragSessionOnEscape(event);
  bool released = e.type == kLeftMouseUp;
  if (!released && e.type != kLeftMouseDragged && e.type != kMouseMoved) return false;
  CGPoint global = e.location;
  if (e.window != 0) {
    const CGRect& f = ObjectAs<WindowObject>(e.window).frame;
    // An event with a window carries window coordinates, so the frame's origin is added: a window
    // at (100, 50) and a location of (30, 20) give (130, 70). Without a window the location
    // already counts as a screen point.
    global = {f.origin.x + e.location.x, f.origin.y + e.location.y};
  }
  void* pool = darwin::PoolPush();
  CGPoint at;
  Id view = destinationAt(global, at);
  // When the pointer goes from one view to another, the old one hears draggingExited: here. That
  // also clears gSessionOver, which is why the new view is then entered rather than updated.
  if (view != gSessionOver) leaveSessionView(at);
  Word op = 0;
  if (view != 0) {
    bool entering = gSessionOver == 0;
    if (entering) gSessionOver = darwin::Retained(view);
    // A release passes through here too, so op is the destination's answer at the very point of
    // the drop.
    op = Send<Word>(view, entering ? "draggingEntered:" : "draggingUpdated:", DragSessionInfo(at));
  }
  if (released) {
    // The chain stops at the first refusal: a view that answered 0 isn't asked to prepare, and one
    // that declines to prepare isn't asked to perform.
    bool taken = view != 0 && op != 0 &&
                 Send<bool>(view, "prepareForDragOperation:", DragSessionInfo(at)) &&
                 Send<bool>(view, "performDragOperation:", DragSessionInfo(at));
    // Must come before endSession: the source may begin a new session in its callback, and with a
    // leftover view here that view would hear draggingUpdated: without having been entered.
    darwin::Release(std::exchange(gSessionOver, Id{0}));
    endSession(global, taken ? op : 0);
  }
  darwin::PoolPop(pool);
  return true;
}

Id NewDraggingInfo(const std::vector<std::vector<PasteboardEntry>>& items, Word mask,
                   CGPoint location) {
  return newInfo(NewPasteboardOf(items), mask, location);
}

bool DragSessionRunning() { return gSession != 0; }

std::vector<DraggedItem> DragSessionItems() {
  std::vector<DraggedItem> shown;
  if (DraggingSessionObject* s = running()) {
    for (Id item : s->items) {
      const auto& d = ObjectAs<DraggingItemObject>(item);
      // The picture is handed out without a retain; the session's item goes on owning it.
      shown.push_back({d.frame, d.contents});
    }
  }
  return shown;
}

bool DragSessionAnimatesBack() {
  DraggingSessionObject* s = running();
  return s != nullptr && s->animatesBack;
}

Id DragSessionInfo(CGPoint location) {
  DraggingSessionObject* s = running();
  if (s == nullptr) return 0;
  // The source is asked afresh for each info, so it may change the operations it allows while the
  // drag is under way.
  Word mask =
      Send<Word>(s->source, "draggingSession:sourceOperationMaskForDraggingContext:", gSession,
                 kWithinApplication);
  return newInfo(darwin::Retained(s->pasteboard), mask, location);
}

void EndDragSession(CGPoint point, Word operation) {
  // The view hears its exit while the session still runs. The info it gets carries (0, 0), not the
  // pointer's real position.
  leaveSessionView({0, 0});
  endSession(point, operation);
}

void RefuseNextDragSession() { gRefuseNext = true; }

bool EndDragSessionOnEscape(Id event) {
  if (gSession == 0) return false;
  const auto& e = ObjectAs<EventObject>(event);
  if (e.type != kKeyDown || e.keyCode != kEscapeKeyCode) return false;
  // The press is the current event while the view and the source hear of the end, and the earlier
  // event is put back afterwards. Operation 0 tells the source that nothing was dropped.
  Id saved = ExchangeCurrentEvent(event);
  leaveSessionView({0, 0});
  endSession(Send<CGPoint>(darwin::GetRuntime().FindClass("NSEvent")->AsId(), "mouseLocation"), 0);
  ExchangeCurrentEvent(saved);
  return true;
}

// The functions take the selector's arguments in order after the receiver or class, so a changed
// selector needs a matching parameter list. Unnamed parameters are arguments that are accepted and
// dropped.
void DefineDragging(darwin::Runtime& rt) {
  ClassBuilder<DraggingInfoObject>(rt, "NSDraggingInfo", "NSObject")
      .Method<&infoPasteboard>("draggingPasteboard")
      .Method<&infoMask>("draggingSourceOperationMask")
      .Method<&infoLocation>("draggingLocation");
  ClassBuilder<DraggingItemObject>(rt, "NSDraggingItem", "NSObject")
      .Method<&initWithWriter>("initWithPasteboardWriter:")
      .Method<&setFrameContents>("setDraggingFrame:contents:");
  ClassBuilder<DraggingSessionObject>(rt, "NSDraggingSession", "NSObject")
      .Method<&setAnimatesBack>("setAnimatesToStartingPositionsOnCancelOrFail:")
      .Method<&sessionPasteboard>("draggingPasteboard");
  ClassBuilder<ViewObject>::Reopen(rt, "NSView")
      .Method<&beginSession>("beginDraggingSessionWithItems:event:source:");
  ClassBuilder<darwin::Object>::Reopen(rt, "NSImage").ClassMethod<&imageNamed>("imageNamed:");
  ClassBuilder<EventObject>::Reopen(rt, "NSEvent")
      .ClassMethod<&keyEvent>(
          "keyEventWithType:location:modifierFlags:timestamp:windowNumber:context:characters:"
          "charactersIgnoringModifiers:isARepeat:keyCode:")
      .ClassMethod<&enterExitEvent>(
          "enterExitEventWithType:location:modifierFlags:timestamp:windowNumber:context:"
          "eventNumber:trackingNumber:userData:");
}

}  // namespace standin::appkit
