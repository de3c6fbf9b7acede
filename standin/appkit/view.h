#pragma once

// NSView as the stand-in keeps it: a frame in the superview's coordinates, a
// retained list of subviews, a layer when it wants one, tracking areas and
// the display cycle of layer-backed views. Geometry honours isFlipped as the
// view's class answers it (a subclass made at run time may override it), so
// conversions, hit testing and event locations agree with AppKit's.
//
// Thread contract: main thread.

#include <vector>

#include "standin/darwin/object.h"

namespace standin::appkit {

using darwin::CGPoint;
using darwin::CGRect;
using darwin::Id;

class ViewObject : public darwin::Object {
 public:
  ~ViewObject();
  std::vector<Id> subviews;       // retained
  std::vector<Id> trackingAreas;  // retained
};

// A layer's sublayers, lowest first.
std::vector<Id> SublayersOf(Id layer);
// A point in the view's coordinates to its window's (nil view: unchanged).
CGPoint ViewToWindow(Id view, CGPoint p);
// A point in the window's coordinates to the view's.
CGPoint WindowToView(Id view, CGPoint p);
// The deepest visible view under a point of the window's coordinates,
// starting from the window's content view; nil when none.
Id HitTestWindow(Id window, CGPoint p);
// Sets the window of a view and all its subviews.
void SetViewWindow(Id view, Id window);
// Runs the display cycle now: every layer-backed view that asked to be
// displayed, and that wants to update its layer, hears updateLayer. The
// main run loop runs it before it waits.
void DisplayPendingViews();

}  // namespace standin::appkit
