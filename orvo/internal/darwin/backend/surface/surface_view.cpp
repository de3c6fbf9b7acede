// OrVoSurfaceView: the class's method table, the frame sources (display-link
// tick, fallback timer, layer update) and the resize and focus notices.

#include "orvo/internal/darwin/backend/access/access.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

// The registration and the super calls below both name the class through this constant, so the two
// stay in step.
constexpr std::string_view kClass = "OrVoSurfaceView";

using platform::SurfaceEventKind;

// Sends an event that carries nothing but its kind. A view whose surface is gone stays silent.
void notice(Id self, SurfaceEventKind kind) {
  surface* s = surfaceOf(self);
  if (s == nullptr) return;
  platform::SurfaceEvent e;
  e.Kind = kind;
  s->sendEvent(e);
}

// Group tells the button families apart: 0 for the plain mouse messages, 1 for right, 2 for other.
// Drags arrive as pointer moves with their button's group, while a move with no button down shares
// group 0.
template <SurfaceEventKind Kind, int Group>
void mouseButton(Id self, Sel, Id event) {
  if (surface* s = surfaceOf(self)) s->mouse(Kind, event, Group);
}

template <void (surface::*Fn)(Id)>
void withEvent(Id self, Sel, Id event) {
  if (surface* s = surfaceOf(self)) (s->*Fn)(event);
}

// The command name is a template argument, which cannot be a string literal; hence the named
// arrays below.
template <const char* Name>
void editCommand(Id self, Sel, Id) {
  surface* s = surfaceOf(self);
  if (s == nullptr) return;
  Id app = send(classNamed("NSApplication"), "sharedApplication");
  Id current = send(app, "currentEvent");
  // The type is tested before isARepeat is sent, because AppKit raises an exception when an event
  // that is not a key event is asked. A command with no current event, or one picked with the
  // mouse, counts as no repeat.
  bool repeat = current != 0 && static_cast<Word>(send(current, "type")) == 10 &&
                sendBool(current, "isARepeat");
  s->editCommand(Name, repeat);
}

constexpr char kCopy[] = "copy";
constexpr char kCut[] = "cut";
constexpr char kPaste[] = "paste";
constexpr char kSelectAll[] = "selectAll";
constexpr char kUndo[] = "undo";
constexpr char kRedo[] = "redo";
constexpr char kDelete[] = "delete";

}  // namespace

// Draws if a frame is wanted and otherwise pauses the link. After a single request the first tick
// draws, and the second finds neither flag set and pauses, so the link runs one period longer than
// the frames do.
void surface::tick(Id caller) {
  if (due || deferred) {
    // Cleared before the drawing, so that a request the handler makes during the frame is kept for
    // the next tick.
    due = false;
    // A layer already marked for display will be drawn by the display cycle through updateLayer;
    // drawing here too would make two frames for one request.
    if (sendBool(send(view.get(), "layer"), "needsDisplay")) return;
    frameNow(/*paced=*/true);
    return;
  }
  send(caller, "setPaused:", boolArg(true));
  linkRunning = false;
}

void surface::timerFired() {
  // Cleared first, so that a request made while this frame is drawn does not take the spent timer
  // for a pending one.
  timing = false;
  frameNow(/*paced=*/false);
}

// Draws at once during a live resize, whatever was drawn before. Otherwise the frame may be put
// off to a later tick.
void surface::updateLayer() {
  if (sendBool(view.get(), "inLiveResize")) {
    frameNow(/*paced=*/false);
    return;
  }
  // Two cases wait: a resized surface that presents with the transaction, and an unresized one
  // that already drew in this pass of the run loop. With FrameNow followed by updateLayer in one
  // pass, framePass equals the pass count, so no second frame is drawn and the link is started
  // instead.
  if ((resized && presentsWithTransaction()) || (!resized && framePass == detail::passCount())) {
    // Counting this moment as a frame makes the request below wait for a refresh, where a long
    // idle gap would have it drawn on the queue straight away.
    lastFrame = detail::nowNanos();
    RequestFrame();
    return;
  }
  frameNow(/*paced=*/false);
}

// Serves both a new size and a new backing scale. The handler hears of the resize first, and
// marking the view then leaves the drawing to the display cycle, so the order is resize, then
// frame.
void surface::resizedNotice() {
  resized = true;
  platform::SurfaceEvent e;
  e.Kind = platform::EventResize;
  sendEvent(e);
  send(view.get(), "setNeedsDisplay:", boolArg(true));
}

// Gathers the whole method table and registers it in one go. The view can outlive its surface, so
// the entries that need the surface look it up on each call and have an answer for finding none.
void registerSurfaceClass() {
  using Self = Id;
  std::vector<objcMethod> methods = {
      method("isFlipped", [](Self, Sel) { return true; }),
      // Points over embedded web views pass through to them.
      method("hitTest:",
             [](Self self, Sel cmd, NSPoint p) -> Id {
               if (surface* s = surfaceOf(self)) {
                 // AppKit gives the point in the superview's coordinates, while webViewAt takes
                 // the view's own. The call to super below still needs the unconverted point.
                 NSPoint at = sendTyped<NSPoint(NSPoint, Id)>(self, "convertPoint:fromView:", p,
                                                              send(self, "superview"));
                 if (s->webViewAt(at.X, at.Y) != nullptr) return 0;
               }
               return sendSuperPoint(self, kClass, cmd, p);
             }),
      method("acceptsFirstResponder", [](Self, Sel) { return true; }),
      method("acceptsFirstMouse:", [](Self, Sel, Id) { return true; }),
      method("mouseDownCanMoveWindow", [](Self, Sel) { return false; }),
      method("wantsUpdateLayer", [](Self, Sel) { return true; }),
      method("updateLayer",
             [](Self self, Sel) {
               if (surface* s = surfaceOf(self)) s->updateLayer();
             }),
      method("orvoTick:",
             [](Self self, Sel, Id caller) {
               surface* s = surfaceOf(self);
               // With no surface left to do it, the link is paused here, or it would go on firing
               // for nothing.
               if (s == nullptr) {
                 send(caller, "setPaused:", boolArg(true));
                 return;
               }
               s->tick(caller);
             }),
      method("orvoTimer:",
             [](Self self, Sel, Id) {
               if (surface* s = surfaceOf(self)) s->timerFired();
             }),
      method("setFrameSize:",
             [](Self self, Sel cmd, NSSize size) {
               // NSView must store the new size first; a handler that asks for the size during the
               // notice would otherwise see the old one.
               sendSuperSize(self, kClass, cmd, size);
               if (surface* s = surfaceOf(self)) s->resizedNotice();
             }),
      method("viewDidChangeBackingProperties",
             [](Self self, Sel) {
               if (surface* s = surfaceOf(self)) s->resizedNotice();
             }),
      method("becomeFirstResponder",
             [](Self self, Sel) {
               // The focus is accepted even when no surface is there to be told.
               notice(self, platform::EventFocus);
               return true;
             }),
      method("resignFirstResponder",
             [](Self self, Sel) {
               notice(self, platform::EventBlur);
               return true;
             }),
      method("mouseDown:", &mouseButton<platform::EventPointerDown, 0>),
      method("mouseUp:", &mouseButton<platform::EventPointerUp, 0>),
      method("mouseDragged:", &mouseButton<platform::EventPointerMove, 0>),
      method("mouseMoved:", &mouseButton<platform::EventPointerMove, 0>),
      method("rightMouseDown:", &mouseButton<platform::EventPointerDown, 1>),
      method("rightMouseUp:", &mouseButton<platform::EventPointerUp, 1>),
      method("rightMouseDragged:", &mouseButton<platform::EventPointerMove, 1>),
      method("otherMouseDown:", &mouseButton<platform::EventPointerDown, 2>),
      method("otherMouseUp:", &mouseButton<platform::EventPointerUp, 2>),
      method("otherMouseDragged:", &mouseButton<platform::EventPointerMove, 2>),
      method("tabletPoint:", &withEvent<&surface::tabletPoint>),
      method("mouseEntered:",
             [](Self self, Sel, Id) {
               if (surface* s = surfaceOf(self)) s->entered();
             }),
      method("mouseExited:",
             [](Self self, Sel, Id) {
               if (surface* s = surfaceOf(self)) s->exited();
             }),
      method("cursorUpdate:",
             [](Self self, Sel, Id) {
               if (surface* s = surfaceOf(self)) s->applyCursor();
             }),
      method("scrollWheel:", &withEvent<&surface::scrollWheel>),
      method("magnifyWithEvent:", &withEvent<&surface::magnify>),
      method("swipeWithEvent:", &withEvent<&surface::swipe>),
      method("keyDown:", &withEvent<&surface::keyDown>),
      method("keyUp:", &withEvent<&surface::keyUp>),
      method("flagsChanged:", &withEvent<&surface::flagsChanged>),
      method("copy:", &editCommand<kCopy>),
      method("cut:", &editCommand<kCut>),
      method("paste:", &editCommand<kPaste>),
      method("selectAll:", &editCommand<kSelectAll>),
      method("undo:", &editCommand<kUndo>),
      method("redo:", &editCommand<kRedo>),
      method("delete:", &editCommand<kDelete>),
      method("pasteAsPlainText:",
             [](Self self, Sel, Id) {
               // This one is never reported as a repeat, even with the key held down.
               if (surface* s = surfaceOf(self)) s->editCommand("pasteAndMatchStyle", false);
             }),
      method("draggingEntered:",
             [](Self self, Sel, Id info) -> Word {
               surface* s = surfaceOf(self);
               // Without a surface the answer is 0, which is no drag operation, so the drop is
               // refused.
               return s == nullptr ? 0 : s->dataOver(info);
             }),
      method("draggingUpdated:",
             [](Self self, Sel, Id info) -> Word {
               surface* s = surfaceOf(self);
               return s == nullptr ? 0 : s->dataOver(info);
             }),
      method("draggingExited:",
             [](Self self, Sel, Id info) {
               if (surface* s = surfaceOf(self)) s->dataLeft(info);
             }),
      method("prepareForDragOperation:", [](Self, Sel, Id) { return true; }),
      method("performDragOperation:",
             [](Self self, Sel, Id info) {
               surface* s = surfaceOf(self);
               return s != nullptr && s->dataDrop(info);
             }),
      method("validateMenuItem:",
             [](Self self, Sel, Id item) -> bool {
               surface* s = surfaceOf(self);
               // The surface decides while there is one. After that the edit actions are disabled
               // and other items stay enabled.
               if (s != nullptr) return s->validateMenuItem(item);
               return !detail::isEditAction(Sel{send(item, "action")});
             }),
  };
  // The text input and accessibility methods are defined elsewhere but belong to this same class,
  // so they must join the table before classDef takes it.
  std::vector<objcMethod> text = detail::textInputMethods();
  methods.insert(methods.end(), text.begin(), text.end());
  std::vector<objcMethod> access = accessViewMethods();
  methods.insert(methods.end(), access.begin(), access.end());
  classDef(kClass, "NSView", {"NSTextInputClient", "NSDraggingDestination"}, methods);
  registerDataDragClasses();
}

}  // namespace orvo::darwin::backend
