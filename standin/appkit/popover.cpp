// NSPopover, NSViewController, global event monitors, pressedMouseButtons and
// the parent and child links of windows.

#include "standin/appkit/popover.h"

#include <algorithm>

#include "standin/appkit/application.h"
#include "standin/appkit/event.h"
#include "standin/appkit/install.h"
#include "standin/appkit/view.h"
#include "standin/appkit/window.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::CGSize;
using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::ObjectAs;
using darwin::ObjectAt;
using darwin::Send;

// Shows each popover in a panel of its own and keeps process-wide lists of shown popovers and
// global monitors, plus the pressed-button bits. Showing computes a screen frame beside the
// positioning rectangle, fills the panel and enters the popover in the shown list. The close
// methods and outside presses all come down to endShowing, which undoes that and tells the
// delegate. Presses arrive through DeliverElsewhere, where monitors run before popovers close, or
// through PressMayClosePopovers for this application's own windows.
class PopoverObject : public darwin::Object {
 public:
  // The panel was told not to release itself on closing, so this close leaves the reference from
  // alloc for the Release that follows.
  ~PopoverObject() {
    if (panel != 0) Send<void>(panel, "close");
    darwin::Release(panel);
    darwin::Release(positioningView);
  }
  bool shown = false;
  Id panel = 0;            // the popover's window, made on the first showing (owned)
  Id positioningView = 0;  // retained while shown
  // Kept from the showing so that a later setPositioningRect: can place the panel on the same
  // side.
  Word edge = 0;
};

// Bit n of mask selects events of type n; token is what the caller of addGlobalMonitor got back.
struct GlobalMonitor {
  Id token = 0;
  std::uint64_t mask = 0;
  Id handler = 0;  // copied block
};

// Main thread only.
std::vector<Id>& shownList() {
  // Allocated on the heap and not destroyed, so the list stays usable while other statics go away
  // at exit. Its ids carry no retain.
  static auto* shown = new std::vector<Id>();
  return *shown;
}
std::vector<GlobalMonitor>& globalMonitors() {
  static auto* monitors = new std::vector<GlobalMonitor>();
  return *monitors;
}
Word gPressedButtons = 0;

// The popover's frame in screen coordinates beside the positioning rectangle.
CGRect popoverFrame(Id view, CGRect rect, Word edge, CGSize size) {
  // Two opposite corners are converted and then sorted with min and max, because a flipped view
  // can swap which one is lower. With the window at (100, 100) and a rectangle of (50, 50, 20,
  // 10), left is 150, right 170, bottom 150 and top 160.
  CGPoint a = ViewToWindow(view, rect.origin);
  CGPoint b =
      ViewToWindow(view, {rect.origin.x + rect.size.width, rect.origin.y + rect.size.height});
  Id window = ObjectAt(view).Get<Word>("window");
  // The status bar's windows are not NSWindows; every window answers frame.
  CGPoint origin = window != 0 ? Send<CGRect>(window, "frame").origin : CGPoint{};
  double left = origin.x + std::min(a.x, b.x), right = origin.x + std::max(a.x, b.x);
  double bottom = origin.y + std::min(a.y, b.y), top = origin.y + std::max(a.y, b.y);
  double midX = (left + right) / 2, midY = (bottom + top) / 2;
  switch (edge) {
    case 0:  // minimum x
      return {{left - size.width, midY - size.height / 2}, size};
    case 2:  // maximum x
      return {{right, midY - size.height / 2}, size};
    case 3:  // maximum y
      return {{midX - size.width / 2, top}, size};
    // Takes 1 and any unlisted edge. For the rectangle above and a size of 100 by 60, the origin
    // is (160 - 50, 150 - 60) = (110, 90).
    default:  // minimum y
      return {{midX - size.width / 2, bottom - size.height}, size};
  }
}

// The shown flag is the guard that gives one popoverDidClose: per showing. It is cleared before
// any message goes out, so a close sent from within one of them returns at once. The delegate
// hears last, when the popover is already in a state to be shown again.
void endShowing(PopoverObject& p) {
  if (!p.shown) return;
  p.shown = false;
  auto& list = shownList();
  list.erase(std::remove(list.begin(), list.end(), p.AsId()), list.end());
  Send<void>(p.panel, "orderOut:", Id{0});
  // The field is zeroed as its reference is given up, so the destructor does not release the view
  // a second time.
  darwin::Release(std::exchange(p.positioningView, 0));
  Id delegate = p.Get<Word>("delegate");
  if (darwin::Responds(delegate, "popoverDidClose:")) {
    Send<void>(delegate, "popoverDidClose:", Id{0});
  }
}

// Does nothing while the popover is shown; moving a shown one is the work of setPositioningRect:.
void showRelative(PopoverObject& p, CGRect rect, Id view, Word edge) {
  Id controller = p.Get<Word>("contentViewController");
  if (p.shown || view == 0 || controller == 0) return;
  CGSize size = p.Get<CGSize>("contentSize");
  CGRect frame = popoverFrame(view, rect, edge, size);
  if (p.panel == 0) {
    Id made = Send<Id>(darwin::GetRuntime().FindClass("NSPanel")->AsId(), "alloc");
    p.panel = Send<Id>(made, "initWithContentRect:styleMask:backing:defer:", frame, Word{0},
                       Word{2}, false);
    // An NSWindow releases itself on close by default, which would use up the reference that the
    // destructor releases.
    Send<void>(p.panel, "setReleasedWhenClosed:", false);
  }
  Send<void>(p.panel, "setFrame:display:", frame, true);
  Id content = ObjectAt(controller).Get<Word>("view");
  // The panel is reused between showings, but the controller or its view may have been replaced
  // since the last one.
  if (ObjectAt(p.panel).Get<Word>("contentView") != content) {
    Send<void>(p.panel, "setContentView:", content);
  }
  p.positioningView = darwin::Retained(view);
  p.edge = edge;
  p.SetValue("positioningRect", rect);
  p.shown = true;
  shownList().push_back(p.AsId());
  Send<void>(p.panel, "orderFront:", Id{0});
}

// Left and top edges stay put while the panel is shown. A frame at y 90 with height 60 that
// becomes 100 high moves to y 90 + 60 - 100 = 50, so its top remains at 150.
void setContentSize(PopoverObject& p, CGSize size) {
  p.SetValue("contentSize", size);
  if (!p.shown) return;
  CGRect frame = ObjectAs<WindowObject>(p.panel).frame;
  // The popover grows away from its positioning rectangle.
  frame.origin.y += frame.size.height - size.height;
  frame.size = size;
  Send<void>(p.panel, "setFrame:display:", frame, true);
}

// While hidden this only records the value, and the next showing overwrites it with its own
// rectangle.
void setPositioningRect(PopoverObject& p, CGRect rect) {
  p.SetValue("positioningRect", rect);
  if (!p.shown) return;
  CGRect frame = popoverFrame(p.positioningView, rect, p.edge, p.Get<CGSize>("contentSize"));
  Send<void>(p.panel, "setFrame:display:", frame, true);
}

bool isShown(PopoverObject& p) { return p.shown; }
void closePopover(PopoverObject& p) { endShowing(p); }

// A delegate without popoverShouldClose: counts as agreeing. The plain close method skips the
// question.
void performClosePopover(PopoverObject& p, Id) {
  Id delegate = p.Get<Word>("delegate");
  if (darwin::Responds(delegate, "popoverShouldClose:") &&
      !Send<bool>(delegate, "popoverShouldClose:", p.AsId())) {
    return;
  }
  endShowing(p);
}

// Transient popovers whose window is not `inside` close as AppKit closes
// them on a press elsewhere.
void closeTransient(Id inside) {
  // Iterates over a copy, because endShowing erases from the live list.
  for (Id id : std::vector<Id>(shownList())) {
    auto& p = ObjectAs<PopoverObject>(id);
    // The flag is tested again because a delegate called for an earlier popover may have closed
    // this one. An inside of 0 spares none, since a shown popover has a panel.
    if (!p.shown || p.panel == inside || p.Get<std::int64_t>("behavior") != 1) continue;
    // Delegate callbacks may drop the last outside reference while performClosePopover is still
    // using the object.
    darwin::Retained(id);
    performClosePopover(p, 0);
    darwin::Release(id);
  }
}

Id addGlobalMonitor(ClassRec& cls, Word mask, Id handler) {
  GlobalMonitor m;
  m.mask = mask;
  // The monitor needs a block of its own, as the caller may release its block right after this
  // call.
  m.handler = Send<Id>(handler, "copy");
  m.token = Send<Id>(cls.AsId(), "new");
  globalMonitors().push_back(m);
  darwin::Autorelease(m.token);
  return m.token;
}

Word pressedMouseButtons(ClassRec&) { return gPressedButtons; }

Id appKeyWindow(ApplicationObject&) { return KeyWindow(); }

}  // namespace

std::vector<Id> ShownPopovers() { return shownList(); }

void DeliverElsewhere(Id event) {
  auto& e = ObjectAs<EventObject>(event);
  // Works on a copy, so a handler may add a monitor without upsetting the loop; the new one first
  // hears the next event.
  for (const GlobalMonitor& m : std::vector<GlobalMonitor>(globalMonitors())) {
    // Shifting a 64-bit value by 64 or more is undefined, hence the range test first. Type 3, for
    // example, tests mask bit 8.
    if (e.type < 64 && (m.mask & (std::uint64_t{1} << e.type)) != 0) {
      darwin::InvokeBlock<void(Id)>(m.handler, event);
    }
  }
  if (e.type == kLeftMouseDown || e.type == kRightMouseDown || e.type == kOtherMouseDown) {
    closeTransient(0);
  }
}

void SetPressedMouseButtons(Word buttons) { gPressedButtons = buttons; }

void PressMayClosePopovers(Id event) {
  auto& e = ObjectAs<EventObject>(event);
  if (e.type == kLeftMouseDown || e.type == kRightMouseDown || e.type == kOtherMouseDown) {
    // Spares only the popover whose own panel was pressed; other transient ones still close.
    closeTransient(e.window);
  }
}

void DefinePopovers(darwin::Runtime& rt) {
  ClassBuilder<darwin::Object>(rt, "NSViewController", "NSResponder")
      .Property<Word>({.name = "view", .hold = Hold::Retain});
  // The generated setters of contentSize and positioningRect get underscored names, which leaves
  // the public selectors to the methods below that also move a shown panel.
  ClassBuilder<PopoverObject>(rt, "NSPopover", "NSResponder")
      .Property<Word>({.name = "contentViewController", .hold = Hold::Retain})
      .Property<CGSize>({.name = "contentSize", .setter = "_setContentSizeValue:"})
      .Property<std::int64_t>({.name = "behavior"})
      .Property<Word>({.name = "delegate"})
      .Property<CGRect>({.name = "positioningRect", .setter = "_setPositioningRectValue:"})
      .Property<bool>({.name = "animates", .initial = true})
      .Method<&setContentSize>("setContentSize:")
      .Method<&setPositioningRect>("setPositioningRect:")
      .Method<&isShown>("isShown")
      .Method<&showRelative>("showRelativeToRect:ofView:preferredEdge:")
      .Method<&closePopover>("close")
      .Method<&performClosePopover>("performClose:");
  // From here on existing classes are extended, so NSEvent, NSButton and NSApplication must be
  // defined before this runs.
  ClassBuilder<EventObject>::Reopen(rt, "NSEvent")
      .ClassMethod<&addGlobalMonitor>("addGlobalMonitorForEventsMatchingMask:handler:")
      .ClassMethod<&pressedMouseButtons>("pressedMouseButtons");
  ClassBuilder<ViewObject>::Reopen(rt, "NSButton")
      .Property<bool>({.name = "highlighted", .getter = "isHighlighted", .setter = "highlight:"});
  ClassBuilder<ApplicationObject>::Reopen(rt, "NSApplication").Method<&appKeyWindow>("keyWindow");
}

}  // namespace standin::appkit
