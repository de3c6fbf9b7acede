// The window server: stacking, levels, child windows and click-to-front.

#include "standin/appkit/window_server.h"

#include <algorithm>

#include "standin/appkit/appkit.h"
#include "standin/appkit/application.h"
#include "standin/appkit/install.h"
#include "standin/appkit/window.h"
#include "standin/appkit/x11_stacking.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::ObjectAs;
using darwin::Send;

// Tested in ServerPressed together with the window's class, so the bit on a plain NSWindow does
// not stop activation.
constexpr Word kStyleNonactivatingPanel = 1 << 7;

// Main thread only.
std::vector<Id>& stack() {
  // Index 0 is the frontmost window. The vector is never freed, so it outlives static destruction.
  static auto* windows = new std::vector<Id>();
  return *windows;
}

WindowObject& windowAt(Id id) { return ObjectAs<WindowObject>(id); }

bool isStacked(Id id) { return std::ranges::find(stack(), id) != stack().end(); }

// An id that is not in the list gives the list's size, so callers pass ids known to be stacked.
std::size_t indexOf(Id id) { return std::size_t(std::ranges::find(stack(), id) - stack().begin()); }

// Higher levels in front; the stable sort keeps each level's own order.
void settleLevels() {
  std::ranges::stable_sort(stack(),
                           [](Id a, Id b) { return windowAt(a).level > windowAt(b).level; });
}

// Hands over the X windows front to back; windows without one (x is 0, offscreen) are skipped and
// keep their place in the list only.
void restackX() {
  std::vector<XWindow> order;
  for (Id id : stack()) {
    if (XWindow x = windowAt(id).x; x != 0) order.push_back(x);
  }
  RestackXWindows(order);
}

// Puts w's ordered-in child windows next to it, each one's own children next
// to that one; answers the window that ended frontmost of w's family.
Id bringChildren(Id parent) {
  // The frontmost window of the family so far; the next child placed above goes directly in front
  // of it.
  Id top = parent;
  for (const WindowObject::ChildWindow& child : windowAt(parent).childWindows) {
    if (!isStacked(child.window)) continue;
    // Taken out before any index is looked up, since the removal may shift the parent's place.
    // With o y x p, adding y below p gives o x p, then o x p y.
    std::erase(stack(), child.window);
    if (child.place < 0) {
      stack().insert(stack().begin() + std::ptrdiff_t(indexOf(parent) + 1), child.window);
      // The result is dropped because a child placed below its parent does not change what the
      // next child above must stand in front of.
      bringChildren(child.window);
      continue;
    }
    stack().insert(stack().begin() + std::ptrdiff_t(indexOf(top)), child.window);
    top = bringChildren(child.window);
  }
  return top;
}

// Clears both ends of the link. The child's own end is cleared only when it names this parent, so
// removing a window from one that is not its parent leaves its real link alone.
void unlinkChild(WindowObject& parent, Id child) {
  std::erase_if(parent.childWindows,
                [&](const WindowObject::ChildWindow& c) { return c.window == child; });
  WindowObject& c = windowAt(child);
  if (c.parentWindow == parent.AsId()) c.parentWindow = 0;
}

// ---- NSWindow ----

std::int64_t level(WindowObject& w) { return w.level; }

// A window that is not ordered in only stores the level, which ServerOrderIn reads later. For a
// stacked one the stable sort decides: raised, it lands behind the windows already at the new
// level; lowered, in front of them.
void setLevel(WindowObject& w, std::int64_t level) {
  if (w.level == level) return;
  w.level = level;
  if (!isStacked(w.AsId())) return;
  settleLevels();
  restackX();
}

void addChildWindow(WindowObject& parent, Id child, std::int64_t place) {
  if (child == 0 || child == parent.AsId()) return;
  WindowObject& c = windowAt(child);
  // Also runs when the child already belongs to this parent, so adding it again moves it to the
  // end of the list instead of listing it twice.
  if (c.parentWindow != 0) unlinkChild(windowAt(c.parentWindow), child);
  c.parentWindow = parent.AsId();
  parent.childWindows.push_back({child, place < 0 ? std::int64_t{-1} : std::int64_t{1}});
  // With the parent ordered out only the link is made; ServerOrderIn places the children when the
  // parent comes in.
  if (!isStacked(parent.AsId())) return;
  bringChildren(parent.AsId());
  // A child keeps its own level, so one at another level leaves the parent's side again here.
  settleLevels();
  restackX();
}

// Drops the link only; the window stays where it stands in the list.
void removeChildWindow(WindowObject& parent, Id child) {
  if (child != 0) unlinkChild(parent, child);
}

Id parentWindow(WindowObject& w) { return w.parentWindow; }

Id childWindows(WindowObject& w) {
  std::vector<Id> ids;
  for (const WindowObject::ChildWindow& c : w.childWindows) ids.push_back(c.window);
  Id array = darwin::NewArray(ids);
  darwin::Autorelease(array);
  return array;
}

// Every Space is one here, so the options change nothing.
Id windowNumbers(ClassRec&, Word) {
  std::vector<Id> numbers;
  for (Id id : stack()) {
    const WindowObject& w = windowAt(id);
    if (!w.miniaturized) numbers.push_back(darwin::NewNumber(w.number));
  }
  Id array = darwin::NewArray(numbers);
  // Released only after the array has been built, because the array holds its own references.
  for (Id n : numbers) darwin::Release(n);
  darwin::Autorelease(array);
  return array;
}

// ---- NSApplication ----

Id windowWithNumber(ApplicationObject&, std::int64_t number) {
  // Searches the windows made rather than the stacked ones, so an ordered-out or miniaturised
  // window is still found by its number.
  for (Id id : AllWindows()) {
    const WindowObject& w = windowAt(id);
    if (w.number == number && !w.closed) return id;
  }
  return 0;
}

}  // namespace

void ServerOrderIn(WindowObject& w, std::int64_t place, std::int64_t relativeTo) {
  std::vector<Id>& s = stack();
  Id id = w.AsId();
  // Removed first so that the window moves instead of being listed twice, and so that its own
  // number as relativeTo finds nothing and falls back to its level.
  std::erase(s, id);
  auto other = std::ranges::find_if(s, [&](Id o) { return windowAt(o).number == relativeTo; });
  std::size_t at = 0;
  if (relativeTo != 0 && other != s.end()) {
    at = std::size_t(other - s.begin()) + (place < 0 ? 1 : 0);
  } else if (place < 0) {
    // The first window of a lower level marks the back of this one. With levels 3, 0, 0 a level 0
    // window goes to index 3 here, and to index 1 in the branch below.
    at = std::size_t(std::ranges::find_if(s, [&](Id o) { return windowAt(o).level < w.level; }) -
                     s.begin());
  } else {
    at = std::size_t(std::ranges::find_if(s, [&](Id o) { return windowAt(o).level <= w.level; }) -
                     s.begin());
  }
  s.insert(s.begin() + std::ptrdiff_t(at), id);
  // A place relative to a window of another level can break the level order, so it is sorted
  // before the children gather, and again after, as they have levels of their own.
  settleLevels();
  bringChildren(id);
  settleLevels();
  restackX();
}

// The links and any children in the list stay as they are.
void ServerOrderOut(WindowObject& w) {
  if (!isStacked(w.AsId())) return;
  std::erase(stack(), w.AsId());
  restackX();
}

// The links hold no references, so an id left at either end would outlive its window. The children
// keep their places in the list.
void ServerForget(WindowObject& w) {
  std::erase(stack(), w.AsId());
  ForgetXStacking(w.x);
  if (w.parentWindow != 0) unlinkChild(windowAt(w.parentWindow), w.AsId());
  for (const WindowObject::ChildWindow& c : w.childWindows) windowAt(c.window).parentWindow = 0;
  w.childWindows.clear();
}

void ServerPressed(WindowObject& w) {
  if (w.closed || !w.visible || w.miniaturized) return;
  Id id = w.AsId();
  bool nonactivating =
      (w.styleMask & kStyleNonactivatingPanel) != 0 &&
      Send<bool>(id, "isKindOfClass:", darwin::GetRuntime().FindClass("NSPanel")->AsId());
  if (!nonactivating) Send<void>(SharedApplication(), "activateIgnoringOtherApps:", true);
  // A window that cannot become key falls through to the plain ordering below, as one that is
  // already key does.
  if (Send<bool>(id, "canBecomeKeyWindow") && KeyWindow() != id) {
    Send<void>(id, "makeKeyAndOrderFront:", Word{0});
    return;
  }
  // Already key: the window server still brings it to the front of its level.
  auto front = std::ranges::find_if(stack(), [&](Id o) { return windowAt(o).level == w.level; });
  if (front == stack().end() || *front != id) Send<void>(id, "orderFront:", Word{0});
}

void DefineWindowServer(darwin::Runtime& rt) {
  ClassBuilder<WindowObject>::Reopen(rt, "NSWindow")
      .Method<&level>("level")
      .Method<&setLevel>("setLevel:")
      .Method<&addChildWindow>("addChildWindow:ordered:")
      .Method<&removeChildWindow>("removeChildWindow:")
      .Method<&parentWindow>("parentWindow")
      .Method<&childWindows>("childWindows")
      .ClassMethod<&windowNumbers>("windowNumbersWithOptions:");
  ClassBuilder<ApplicationObject>::Reopen(rt, "NSApplication")
      .Method<&windowWithNumber>("windowWithWindowNumber:");
}

}  // namespace standin::appkit
