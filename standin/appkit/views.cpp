// NSView, NSButton, the visual-effect view and CALayer: property bags with a
// view tree.

#include <algorithm>

#include "standin/appkit/install.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::CGRect;
using darwin::ClassBuilder;
using darwin::Hold;
using darwin::Id;
using darwin::ObjectAs;
using darwin::Send;
using darwin::Word;

// Subviews are retained while in the tree; a view knows its superview and
// window without retaining them.
class ViewObject : public darwin::Object {
 public:
  ~ViewObject() {
    for (Id v : subviews) Send<void>(v, "release");
  }
  std::vector<Id> subviews;
};

Id InitWithFrame(ViewObject& v, CGRect frame) {
  v.SetValue("frame", frame);
  return v.AsId();
}

CGRect Bounds(ViewObject& v) { return CGRect{{0, 0}, v.Get<CGRect>("frame").size}; }

void Detach(Id view) {
  Id super = darwin::ObjectAt(view).Get<Word>("superview");
  if (super == 0) return;
  auto& s = ObjectAs<ViewObject>(super);
  auto it = std::find(s.subviews.begin(), s.subviews.end(), view);
  if (it == s.subviews.end()) return;
  s.subviews.erase(it);
  darwin::ObjectAt(view).SetValue("superview", Word{0});
  Send<void>(view, "release");
}

void Insert(ViewObject& v, Id view, std::size_t at) {
  Send<Id>(view, "retain");
  Detach(view);
  v.subviews.insert(v.subviews.begin() + static_cast<std::ptrdiff_t>(std::min(at, v.subviews.size())),
                    view);
  darwin::ObjectAt(view).SetValue("superview", v.AsId());
  darwin::ObjectAt(view).SetValue("window", v.Get<Word>("window"));
}

void AddSubview(ViewObject& v, Id view) { Insert(v, view, v.subviews.size()); }

// NSWindowBelow (-1) puts the view at the back; anything else at the front.
void AddSubviewPositioned(ViewObject& v, Id view, std::int64_t place, Id) {
  Insert(v, view, place == -1 ? 0 : v.subviews.size());
}

void RemoveFromSuperview(Id view) { Detach(view); }

Id Subviews(ViewObject& v) {
  Id array = darwin::NewArray(v.subviews);
  darwin::Autorelease(array);
  return array;
}

// A layer-backed view makes its layer on first request.
void SetWantsLayer(ViewObject& v, bool wants) {
  v.SetValue("wantsLayer", wants);
  if (!wants || v.Get<Word>("layer") != 0) return;
  Id layer = Send<Id>(darwin::GetRuntime().FindClass("CALayer")->AsId(), "new");
  v.SetValue("layer", layer);
  Send<void>(layer, "release");
}

}  // namespace

void DefineViews(darwin::Runtime& rt) {
  ClassBuilder<darwin::Object>(rt, "CALayer", "NSObject")
      .Property<double>({.name = "cornerRadius"})
      .Property<Word>({.name = "cornerCurve", .hold = Hold::Copy})
      .Property<bool>({.name = "masksToBounds"})
      .Property<Word>({.name = "backgroundColor", .hold = Hold::Retain});
  ClassBuilder<ViewObject>(rt, "NSView", "NSResponder")
      .Property<CGRect>({.name = "frame"})
      .Property<bool>({.name = "hidden", .getter = "isHidden"})
      .Property<Word>({.name = "superview", .readOnly = true})
      .Property<Word>({.name = "window", .readOnly = true})
      .Property<bool>({.name = "wantsLayer", .readOnly = true})
      .Property<Word>({.name = "layer", .hold = Hold::Retain})
      .Property<Word>({.name = "autoresizingMask"})
      .Method<&InitWithFrame>("initWithFrame:")
      .Method<&Bounds>("bounds")
      .Method<&AddSubview>("addSubview:")
      .Method<&AddSubviewPositioned>("addSubview:positioned:relativeTo:")
      .Method<&RemoveFromSuperview>("removeFromSuperview")
      .Method<&Subviews>("subviews")
      .Method<&SetWantsLayer>("setWantsLayer:");
  ClassBuilder<ViewObject>(rt, "NSControl", "NSView")
      .Property<bool>({.name = "enabled", .initial = true, .getter = "isEnabled"});
  ClassBuilder<ViewObject>(rt, "NSButton", "NSControl");
  ClassBuilder<ViewObject>(rt, "NSVisualEffectView", "NSView")
      .Property<std::int64_t>({.name = "material"})
      .Property<std::int64_t>({.name = "blendingMode"})
      .Property<std::int64_t>({.name = "state"});
}

}  // namespace standin::appkit
