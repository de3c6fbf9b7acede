// NSView, NSButton, the visual-effect view, CALayer and CAShapeLayer: property bags with a
// view tree, geometry, hit testing, tracking areas and the display cycle.

#include <algorithm>

#include "standin/appkit/images.h"
#include "standin/appkit/install.h"
#include "standin/appkit/view.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::CGSize;
using darwin::ClassBuilder;
using darwin::Hold;
using darwin::ObjectAs;
using darwin::Send;
using darwin::Word;

// Views that asked to be displayed, retained until the display cycle.
std::vector<Id>& pendingDisplay() {
  // Never deleted, so it stays usable during exit. setNeedsDisplay retains what it adds and
  // DisplayPendingViews releases it.
  static auto* views = new std::vector<Id>();
  return *views;
}

// Reads the stored frame directly, so a getter overridden in a subclass is not asked.
CGRect frameOf(Id view) { return darwin::ObjectAt(view).Get<CGRect>("frame"); }
Id superOf(Id view) { return darwin::ObjectAt(view).Get<Word>("superview"); }
// Asked by message, so an override in a class made at run time counts. Nil is not flipped, which
// gives the window's coordinates, above the top view, a y that grows upwards.
bool flipped(Id view) { return view != 0 && Send<bool>(view, "isFlipped"); }

// A point of the view's own coordinates with y growing upwards, and back
// (the same reflection both ways).
CGPoint unflip(Id view, CGPoint p) {
  if (!flipped(view)) return p;
  // In a flipped view 100 high, y 30 becomes 70, and 70 becomes 30 again.
  return {p.x, frameOf(view).size.height - p.y};
}

// A point of the view's coordinates to its superview's (the window's for the
// top view), and back.
CGPoint toSuper(Id view, CGPoint p) {
  CGRect f = frameOf(view);
  // First the view's own flip is undone, then the frame's origin is added in the superview's sense
  // of up.
  CGPoint up = unflip(view, p);
  Id super = superOf(view);
  // In a flipped superview the frame's origin is its top edge, so the height counted from the
  // bottom is taken from the far edge. With the frame at (10, 20), 50 high, the point (5, 10) of
  // an unflipped view becomes (15, 60); in an unflipped superview it would be (15, 30).
  if (flipped(super)) return {f.origin.x + up.x, f.origin.y + f.size.height - up.y};
  return {f.origin.x + up.x, f.origin.y + up.y};
}

CGPoint fromSuper(Id view, CGPoint p) {
  CGRect f = frameOf(view);
  Id super = superOf(view);
  // Undoes toSuper in reverse order. With the same frame at (10, 20), 50 high, in a flipped
  // superview, (15, 60) gives x 5 and y 50 - 40 = 10, the point it came from.
  CGPoint up = flipped(super) ? CGPoint{p.x - f.origin.x, f.size.height - (p.y - f.origin.y)}
                              : CGPoint{p.x - f.origin.x, p.y - f.origin.y};
  return unflip(view, up);
}

Id initWithFrame(ViewObject& v, CGRect frame) {
  // Stored directly, so no setFrameSize: override runs on a view that is still being initialised.
  v.SetValue("frame", frame);
  return v.AsId();
}

// The bounds size follows the frame until it is set apart from it; a view
// whose bounds differ from its frame scales its content by frame / bounds.
CGSize boundsSizeOf(ViewObject& v) {
  // A flag of its own tells whether a size was set, so a bounds size set to zero is not taken for
  // an unset one.
  if (v.Get<bool>("ownBounds")) return v.Get<CGSize>("boundsSize");
  return v.Get<CGRect>("frame").size;
}

// The origin is fixed at zero; just the size can differ from the frame.
CGRect bounds(ViewObject& v) { return CGRect{{0, 0}, boundsSizeOf(v)}; }

void setBoundsSize(ViewObject& v, CGSize size) {
  // From here on the bounds size no longer follows the frame, so resizing the view changes the
  // scale of its content instead.
  v.SetValue("ownBounds", true);
  v.SetValue("boundsSize", size);
}

// A point of the view's bounds to its layer's: origin bottom-left, in frame
// units.
CGPoint convertPointToLayer(ViewObject& v, CGPoint p) {
  // Flips first, then scales. With a frame of 200 by 100 and bounds of 400 by 200 in a flipped
  // view, (100, 50) has y 200 - 50 = 150 from the bottom and is halved to (50, 75).
  CGSize frame = v.Get<CGRect>("frame").size;
  CGSize b = boundsSizeOf(v);
  // An empty bounds size would divide by zero, so it scales by 1.
  double sx = b.width > 0 ? frame.width / b.width : 1;
  double sy = b.height > 0 ? frame.height / b.height : 1;
  // The point is in bounds units, so it must be reflected at the bounds height before the scale is
  // applied.
  double y = flipped(v.AsId()) ? b.height - p.y : p.y;
  return {p.x * sx, y * sy};
}

// Subviews follow a size change by their autoresizing masks: width (2) and
// height (16) sizable grow with the superview; other masks stay put.
void setFrameSize(ViewObject& v, CGSize size) {
  CGRect old = v.Get<CGRect>("frame");
  // Stored before the subviews are told, so that one that looks at its superview while it resizes
  // sees the new size.
  v.SetValue("frame", CGRect{old.origin, size});
  // Growing from 100 by 100 to 150 by 120 gives 50 and 20. A subview of 40 by 30 with mask 18 (2
  // and 16) becomes 90 by 50, one with mask 2 becomes 90 by 30.
  double dw = size.width - old.size.width, dh = size.height - old.size.height;
  if (dw == 0 && dh == 0) return;
  // Walks a copy of the list, because a setFrameSize: override may add or remove subviews, which
  // would invalidate the iterators.
  for (Id sub : std::vector<Id>(v.subviews)) {
    Word mask = darwin::ObjectAt(sub).Get<Word>("autoresizingMask");
    CGSize s = frameOf(sub).size;
    if ((mask & 2) != 0) s.width += dw;
    if ((mask & 16) != 0) s.height += dh;
    // Sent as a message, so overrides run and the change goes on down the tree. A subview whose
    // size stays the same hears nothing.
    if (s != frameOf(sub).size) Send<void>(sub, "setFrameSize:", s);
  }
}

void setViewFrame(ViewObject& v, CGRect frame) {
  // Only the origin is stored here, with the old size. setFrameSize: works out the change from the
  // stored size, so storing the whole frame at once would make the difference zero and leave the
  // subviews unresized.
  v.SetValue("frame", CGRect{frame.origin, v.Get<CGRect>("frame").size});
  Send<void>(v.AsId(), "setFrameSize:", frame.size);
}

void setViewFrameOrigin(ViewObject& v, CGPoint origin) {
  // Subviews are placed relative to this view, so a move needs no work on them.
  v.SetValue("frame", CGRect{origin, v.Get<CGRect>("frame").size});
}

// These four are the defaults that view subclasses override. A view that keeps the default for
// wantsUpdateLayer is passed over by the display cycle.
bool notFlipped(ViewObject&) { return false; }
bool answerNo(ViewObject&) { return false; }
bool yes(ViewObject&) { return true; }
void nothing(ViewObject&) {}

// Takes a view out of its superview and gives up the list's reference, which may be the last one.
// A caller that needs the view afterwards must hold its own.
void detach(Id view) {
  Id super = superOf(view);
  if (super == 0) return;
  auto& s = ObjectAs<ViewObject>(super);
  auto it = std::find(s.subviews.begin(), s.subviews.end(), view);
  if (it == s.subviews.end()) return;
  s.subviews.erase(it);
  // Both links are cleared before the release, after which the view may no longer exist.
  darwin::ObjectAt(view).SetValue("superview", Word{0});
  SetViewWindow(view, 0);
  Send<void>(view, "release");
}

void insert(ViewObject& v, Id view, std::size_t at) {
  // Retained before detach, whose release could otherwise destroy a view that only its old
  // superview held. This reference then becomes the one the new list owns.
  Send<Id>(view, "retain");
  detach(view);
  // The position is limited after the detach, since a view moved within the same superview
  // shortens the list. Adding a again to [a, b, c] asks for 3, the list is now [b, c], and a goes
  // in at 2 as the front view.
  v.subviews.insert(
      v.subviews.begin() + static_cast<std::ptrdiff_t>(std::min(at, v.subviews.size())), view);
  darwin::ObjectAt(view).SetValue("superview", v.AsId());
  // The whole subtree takes over the new superview's window, or none if that is not in a window.
  SetViewWindow(view, v.Get<Word>("window"));
}

// The end of the list is the front, which hitTest relies on when it walks the list backwards.
void addSubview(ViewObject& v, Id view) { insert(v, view, v.subviews.size()); }

// NSWindowBelow (-1) puts the view directly below the relative subview,
// anything else directly above it; without one (or with a view that is not a
// subview) at the back or the front.
void addSubviewPositioned(ViewObject& v, Id view, std::int64_t place, Id relative) {
  bool below = place == -1;
  // A view cannot be placed relative to itself, so that case is treated as having no relative
  // view.
  if (relative != view && relative != 0) {
    // Keeps the view alive between this detach and the insert, which takes a reference of its own.
    Send<Id>(view, "retain");
    // The view must be out before the relative one is looked up, or the index would count it.
    // Placing a above b in [a, b, c] leaves [b, c], finds b at 0 and inserts at 1: [b, a, c]. With
    // a still in the list the index would be 2 and a would end in front of c.
    detach(view);
    auto it = std::find(v.subviews.begin(), v.subviews.end(), relative);
    if (it != v.subviews.end()) {
      std::size_t at = std::size_t(it - v.subviews.begin()) + (below ? 0 : 1);
      insert(v, view, at);
      Send<void>(view, "release");
      return;
    }
    Send<void>(view, "release");
  }
  insert(v, view, below ? 0 : v.subviews.size());
}

void removeFromSuperview(Id view) { detach(view); }

Id subviewsOf(ViewObject& v) {
  // A new array is made on each call, so a caller can remove subviews while it walks the result.
  Id array = darwin::NewArray(v.subviews);
  darwin::Autorelease(array);
  return array;
}

// A layer-backed view makes its layer on first request.
void setWantsLayer(ViewObject& v, bool wants) {
  v.SetValue("wantsLayer", wants);
  // Turning the wish off leaves an existing layer in place, and a layer set earlier through the
  // property is not replaced.
  if (!wants || v.Get<Word>("layer") != 0) return;
  Id layer = Send<Id>(darwin::GetRuntime().FindClass("CALayer")->AsId(), "new");
  // The link back to the view is not retained, which avoids a cycle with the view's hold on its
  // layer; the view's destructor clears it.
  darwin::ObjectAt(layer).SetValue("view", v.AsId());
  // As AppKit does, sublayers share the view's sense of up.
  darwin::ObjectAt(layer).SetValue("geometryFlipped", Send<bool>(v.AsId(), "isFlipped"));
  v.SetValue("layer", layer);
  // The layer property retains, so this gives up the reference from new and leaves the view's.
  Send<void>(layer, "release");
}

// ---- Geometry ----

Id hitTest(ViewObject& v, CGPoint p) {
  // A hidden view takes its whole subtree out of the test.
  if (v.Get<bool>("hidden")) return 0;
  // The point comes in the superview's coordinates, as in AppKit, and is handed on to the subviews
  // in this view's.
  CGPoint local = fromSuper(v.AsId(), p);
  CGSize size = v.Get<CGRect>("frame").size;
  // The far edges are left out: a view 100 wide takes x from 0 to just under 100, so two views
  // side by side never both claim the shared edge. Parts of subviews outside this frame cannot be
  // hit.
  if (local.x < 0 || local.y < 0 || local.x >= size.width || local.y >= size.height) return 0;
  // Front to back, so of overlapping subviews the one on top answers. The message lets a subclass
  // refuse the hit and the search go on.
  for (auto it = v.subviews.rbegin(); it != v.subviews.rend(); ++it) {
    if (Id hit = Send<Id>(*it, "hitTest:", local)) return hit;
  }
  return v.AsId();
}

CGPoint convertPointFrom(ViewObject& v, CGPoint p, Id from) {
  // A nil view leaves the point as it is, so it is then read as one in the window's coordinates.
  return WindowToView(v.AsId(), ViewToWindow(from, p));
}

CGPoint convertPointTo(ViewObject& v, CGPoint p, Id to) {
  // The way goes through the window's coordinates, so the result makes sense for two views of the
  // same window.
  CGPoint inWindow = ViewToWindow(v.AsId(), p);
  return to == 0 ? inWindow : WindowToView(to, inWindow);
}

// A flip between the views swaps top and bottom, so the corners can arrive in either order. (0,
// 70) and (10, 50) give the origin (0, 50) and the size 10 by 20.
CGRect normalised(CGPoint a, CGPoint b) {
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

CGRect convertRectTo(ViewObject& v, CGRect r, Id to) {
  // Two opposite corners are converted instead of origin and size, since after a flip the
  // converted origin is no longer the corner with the smallest y.
  CGPoint a = convertPointTo(v, r.origin, to);
  CGPoint b = convertPointTo(v, {r.origin.x + r.size.width, r.origin.y + r.size.height}, to);
  return normalised(a, b);
}

CGRect convertRectFrom(ViewObject& v, CGRect r, Id from) {
  CGPoint a = convertPointFrom(v, r.origin, from);
  CGPoint b = convertPointFrom(v, {r.origin.x + r.size.width, r.origin.y + r.size.height}, from);
  return normalised(a, b);
}

// ---- Tracking areas ----

Id initTrackingArea(darwin::Object& area, CGRect rect, Word options, Id owner, Id userInfo) {
  area.SetValue("rect", rect);
  area.SetValue("options", options);
  // The owner is not retained, as its property has no hold, so it must outlive its use by the
  // area; the user info is retained.
  area.SetValue("owner", owner);
  area.SetValue("userInfo", userInfo);
  return area.AsId();
}

void addTrackingArea(ViewObject& v, Id area) {
  // The list holds a reference for each entry. An area added twice is in it twice, and
  // removeTrackingArea takes off one.
  v.trackingAreas.push_back(Send<Id>(area, "retain"));
}

void removeTrackingArea(ViewObject& v, Id area) {
  auto it = std::find(v.trackingAreas.begin(), v.trackingAreas.end(), area);
  // An area that is not in the list has no reference here to give up.
  if (it == v.trackingAreas.end()) return;
  v.trackingAreas.erase(it);
  Send<void>(area, "release");
}

Id trackingAreasOf(ViewObject& v) {
  Id array = darwin::NewArray(v.trackingAreas);
  darwin::Autorelease(array);
  return array;
}

// ---- Display ----

void displayObserver(Id, Word, void*) { DisplayPendingViews(); }

void setNeedsDisplay(ViewObject& v, bool needs) {
  v.SetValue("needsDisplay", needs);
  Id layer = v.Get<Word>("layer");
  if (layer != 0) darwin::ObjectAt(layer).SetValue("needsDisplay", needs);
  // Taking the request back changes the flags alone. A view already on the list stays there until
  // the next cycle, which skips its update and releases it.
  if (!needs) return;
  // The static makes the observer once, on the first view that asks. It repeats, and its high
  // order lets observers with a lower one run first, so their changes are drawn in the same turn.
  static bool observing = [] {
    // Core Animation commits before the loop sleeps and when a run ends.
    Id observer = darwin::abi::CFRunLoopObserverCreate(
        0, darwin::kRunLoopBeforeWaiting | darwin::kRunLoopExit, 1, 2000000, &displayObserver,
        nullptr);
    // The common modes include the ones that run while the user drags or resizes, so views are
    // redrawn then too.
    darwin::MainRunLoop().AddObserver(observer, darwin::kCommonModes);
    Send<void>(observer, "release");
    return true;
  }();
  (void)observing;
  std::vector<Id>& pending = pendingDisplay();
  // One entry per view, so several requests before the cycle lead to one updateLayer.
  if (std::find(pending.begin(), pending.end(), v.AsId()) == pending.end()) {
    pending.push_back(Send<Id>(v.AsId(), "retain"));
  }
}

void setLayerContents(darwin::Object& layer, Id contents) {
  layer.SetValue("contents", contents);
  // The contents are stored first, so that they can be read from the layer when it is presented.
  PresentLayerContents(layer.AsId());
}

void setSublayers(darwin::Object& layer, const std::vector<Id>& items) {
  Id array = darwin::NewArray(items);
  // The property retains the new array and lets go of the old one; the reference from NewArray is
  // then dropped.
  layer.SetValue("sublayers", array);
  darwin::Release(array);
}

// A sublayer added shows its contents over what is below it. One removed
// leaves its pixels on the X window until something is drawn there: the
// program removes a layer only under newer ones or before a whole image.
void addSublayer(darwin::Object& layer, Id sublayer) {
  if (sublayer == 0) return;
  // SublayersOf gives a separate list, so the change takes effect only when it is stored back.
  std::vector<Id> items = SublayersOf(layer.AsId());
  items.push_back(sublayer);
  setSublayers(layer, items);
  darwin::ObjectAt(sublayer).SetValue("superlayer", layer.AsId());
  // Presented after it is linked to its superlayer.
  PresentLayerContents(sublayer);
}

void removeFromSuperlayer(darwin::Object& layer) {
  Id super = layer.Get<Word>("superlayer");
  if (super == 0) return;
  std::vector<Id> items = SublayersOf(super);
  std::erase(items, layer.AsId());
  // Cleared before the list is replaced: the old array may hold the last reference, so the layer
  // may be gone once setSublayers returns.
  layer.SetValue("superlayer", Word{0});
  setSublayers(darwin::ObjectAt(super), items);
}

// A view's accessibility parent is the view that holds it.
Id accessibilityParent(ViewObject& v) { return superOf(v.AsId()); }

// As AppKit: unless one was set, a view's next responder is its superview,
// and the content view's is its window, so that actions sent to the first
// responder reach the window (Close, Minimize, Zoom).
Id nextResponder(ViewObject& v) {
  if (Id set = v.Get<Word>("nextResponder")) return set;
  if (Id super = superOf(v.AsId())) return super;
  Id window = v.Get<Word>("window");
  // Only the content view leads to the window. Another view without a superview ends the chain.
  if (window != 0 && darwin::ObjectAt(window).Get<Word>("contentView") == v.AsId()) return window;
  return 0;
}

void registerDraggedTypes(ViewObject& v, Id types) { v.SetValue("registeredDraggedTypes", types); }

}  // namespace

ViewObject::~ViewObject() {
  // Gives back the references that insert and addTrackingArea took.
  for (Id v : subviews) Send<void>(v, "release");
  for (Id a : trackingAreas) Send<void>(a, "release");
  // The layer may be retained elsewhere and outlive the view, so its unretained link back must not
  // stay.
  if (Id layer = Get<Word>("layer")) darwin::ObjectAt(layer).SetValue("view", Word{0});
}

std::vector<Id> SublayersOf(Id layer) {
  std::vector<Id> items;
  Id array = darwin::ObjectAt(layer).Get<Word>("sublayers");
  // A layer that never had a sublayer has no array yet and gives an empty list.
  if (array == 0) return items;
  Word n = Send<Word>(array, "count");
  for (Word i = 0; i < n; i++) items.push_back(Send<Id>(array, "objectAtIndex:", i));
  return items;
}

CGPoint ViewToWindow(Id view, CGPoint p) {
  // Climbs from the view to the top, one frame at a time; the step from the top view gives the
  // window's coordinates.
  for (Id v = view; v != 0; v = superOf(v)) p = toSuper(v, p);
  return p;
}

CGPoint WindowToView(Id view, CGPoint p) {
  std::vector<Id> chain;
  for (Id v = view; v != 0; v = superOf(v)) chain.push_back(v);
  // fromSuper needs a point in the superview's coordinates, so the chain collected upwards is
  // walked from the top down: content view, then box, then the button inside it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromSuper(*it, p);
  return p;
}

Id HitTestWindow(Id window, CGPoint p) {
  Id content = window == 0 ? 0 : darwin::ObjectAt(window).Get<Word>("contentView");
  // The content view has no superview, so the window's coordinates are the ones its hitTest:
  // expects.
  return content == 0 ? 0 : Send<Id>(content, "hitTest:", p);
}

void SetViewWindow(Id view, Id window) {
  darwin::ObjectAt(view).SetValue("window", window);
  // Goes through the whole subtree, so each view can name its window without climbing.
  for (Id sub : ObjectAs<ViewObject>(view).subviews) SetViewWindow(sub, window);
}

void DisplayPendingViews() {
  // The list is taken out first, so a view that asks again from its updateLayer waits for the next
  // cycle instead of keeping this loop running.
  std::vector<Id> views = std::exchange(pendingDisplay(), {});
  for (Id view : views) {
    darwin::Object& v = darwin::ObjectAt(view);
    if (v.Get<bool>("needsDisplay")) {
      // Cleared before updateLayer, so that a request made during the update is not wiped out
      // after it.
      v.SetValue("needsDisplay", false);
      if (Id layer = v.Get<Word>("layer")) darwin::ObjectAt(layer).SetValue("needsDisplay", false);
      // A pool for each view frees its temporary objects before the next one draws.
      void* pool = darwin::PoolPush();
      if (Send<bool>(view, "wantsUpdateLayer")) Send<void>(view, "updateLayer");
      darwin::PoolPop(pool);
    }
    // Matches the retain in setNeedsDisplay, also for views whose request was taken back.
    Send<void>(view, "release");
  }
}

void DefineViews(darwin::Runtime& rt) {
  // The contents are read-only as a property because setContents: is a method of its own, which
  // also puts them on the screen. The view and superlayer links have no hold, as the other side
  // owns the layer.
  ClassBuilder<darwin::Object>(rt, "CALayer", "NSObject")
      .Property<CGRect>({.name = "bounds"})
      .Property<CGRect>({.name = "frame"})
      .Property<double>({.name = "cornerRadius"})
      .Property<Word>({.name = "cornerCurve", .hold = Hold::Copy})
      .Property<Word>({.name = "maskedCorners", .initial = 15})
      .Property<Word>({.name = "mask", .hold = Hold::Retain})
      .Property<bool>({.name = "masksToBounds"})
      .Property<Word>({.name = "backgroundColor", .hold = Hold::Retain})
      .Property<Word>({.name = "contents", .hold = Hold::Retain, .readOnly = true})
      .Property<double>({.name = "contentsScale", .initial = 1})
      .Property<Word>({.name = "contentsGravity", .hold = Hold::Copy})
      .Property<Word>({.name = "actions", .hold = Hold::Copy})
      .Property<bool>({.name = "needsDisplay", .readOnly = true})
      .Property<Word>({.name = "sublayers", .hold = Hold::Retain})
      .Property<Word>({.name = "view", .readOnly = true})
      .Property<Word>({.name = "superlayer", .readOnly = true})
      .Property<bool>({.name = "geometryFlipped", .getter = "isGeometryFlipped"})
      .Method<&setLayerContents>("setContents:")
      .Method<&addSublayer>("addSublayer:")
      .Method<&removeFromSuperlayer>("removeFromSuperlayer");
  ClassBuilder<darwin::Object>(rt, "CAShapeLayer", "CALayer")
      .Property<Word>({.name = "path", .hold = Hold::Retain});
  ClassBuilder<darwin::Object>(rt, "NSTrackingArea", "NSObject")
      .Property<CGRect>({.name = "rect", .readOnly = true})
      .Property<Word>({.name = "options", .readOnly = true})
      .Property<Word>({.name = "owner", .readOnly = true})
      .Property<Word>({.name = "userInfo", .hold = Hold::Retain, .readOnly = true})
      .Method<&initTrackingArea>("initWithRect:options:owner:userInfo:");
  // The frame is read-only as a property for the same reason: its setters must resize the
  // subviews. Superview and window have no hold, since the superview already retains its subviews
  // and a hold both ways would keep them alive for ever.
  ClassBuilder<ViewObject>(rt, "NSView", "NSResponder")
      .Property<bool>({.name = "hidden", .getter = "isHidden"})
      .Property<Word>({.name = "superview", .readOnly = true})
      .Property<Word>({.name = "window", .readOnly = true})
      .Property<bool>({.name = "wantsLayer", .readOnly = true})
      .Property<Word>({.name = "layer", .hold = Hold::Retain})
      .Property<Word>({.name = "autoresizingMask"})
      .Property<Word>({.name = "nextKeyView"})
      .Property<std::int64_t>({.name = "layerContentsRedrawPolicy"})
      .Property<std::int64_t>({.name = "userInterfaceLayoutDirection"})
      .Property<bool>({.name = "needsDisplay", .readOnly = true})
      .Property<bool>({.name = "inLiveResize", .readOnly = true})
      .Property<Word>({.name = "registeredDraggedTypes", .hold = Hold::Retain, .readOnly = true})
      .Property<CGRect>({.name = "frame", .readOnly = true})
      .Method<&initWithFrame>("initWithFrame:")
      .Method<&setViewFrame>("setFrame:")
      .Method<&setFrameSize>("setFrameSize:")
      .Method<&setViewFrameOrigin>("setFrameOrigin:")
      .Property<CGSize>({.name = "boundsSize", .readOnly = true})
      .Property<bool>({.name = "ownBounds", .readOnly = true})
      .Method<&bounds>("bounds")
      .Method<&setBoundsSize>("setBoundsSize:")
      .Method<&convertPointToLayer>("convertPointToLayer:")
      .Method<&notFlipped>("isFlipped")
      .Method<&answerNo>("wantsUpdateLayer")
      .Method<&answerNo>("acceptsFirstResponder")
      .Method<&yes>("becomeFirstResponder")
      .Method<&yes>("resignFirstResponder")
      .Method<&nothing>("viewDidChangeBackingProperties")
      .Method<&addSubview>("addSubview:")
      .Method<&addSubviewPositioned>("addSubview:positioned:relativeTo:")
      .Method<&removeFromSuperview>("removeFromSuperview")
      .Method<&subviewsOf>("subviews")
      .Method<&setWantsLayer>("setWantsLayer:")
      .Method<&hitTest>("hitTest:")
      .Method<&convertPointFrom>("convertPoint:fromView:")
      .Method<&convertPointTo>("convertPoint:toView:")
      .Method<&convertRectTo>("convertRect:toView:")
      .Method<&convertRectFrom>("convertRect:fromView:")
      .Method<&addTrackingArea>("addTrackingArea:")
      .Method<&removeTrackingArea>("removeTrackingArea:")
      .Method<&trackingAreasOf>("trackingAreas")
      .Method<&setNeedsDisplay>("setNeedsDisplay:")
      .Method<&registerDraggedTypes>("registerForDraggedTypes:")
      .Method<&accessibilityParent>("accessibilityParent")
      .Method<&nextResponder>("nextResponder");
  // The subclasses below are built on ViewObject too, because the inherited methods use its lists
  // of subviews and tracking areas.
  ClassBuilder<ViewObject>(rt, "NSControl", "NSView")
      .Property<bool>({.name = "enabled", .initial = true, .getter = "isEnabled"});
  ClassBuilder<ViewObject>(rt, "NSButton", "NSControl");
  ClassBuilder<ViewObject>(rt, "NSImageView", "NSControl")
      .Property<Word>({.name = "image", .hold = Hold::Retain});
  ClassBuilder<ViewObject>(rt, "NSBox", "NSView")
      .Property<std::int64_t>({.name = "boxType"})
      .Property<std::int64_t>({.name = "titlePosition"})
      .Property<Word>({.name = "fillColor", .hold = Hold::Retain})
      .Property<Word>({.name = "borderColor", .hold = Hold::Retain})
      .Property<double>({.name = "borderWidth"})
      .Property<double>({.name = "cornerRadius"});
  // These values are stored for the program to read back; no drawing in the view code depends on
  // them.
  ClassBuilder<ViewObject>(rt, "NSVisualEffectView", "NSView")
      .Property<std::int64_t>({.name = "material"})
      .Property<std::int64_t>({.name = "blendingMode"})
      .Property<std::int64_t>({.name = "state"});
}

}  // namespace standin::appkit
