/*
 * Fills the table of function pointers through which the frame loop reaches layout, painting,
 * input, motion and toasts. Most entries take a toolkit function as it is; three are lambdas that
 * adapt a signature or add a step after the call.
 */
#include "orvo/ui/core/frame_steps.h"

#include "orvo/ui/input/keys.h"
#include "orvo/ui/input/pointer.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/motion/exit.h"
#include "orvo/ui/motion/pose.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_parts.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/scroll/scrollbar.h"
#include "orvo/ui/scroll/scrolling.h"
#include "orvo/ui/text/text_field.h"
#include "orvo/ui/text/text_routing.h"
#include "orvo/ui/widgets/toast.h"

namespace orvo::ui {

frameSteps defaultSteps() {
  frameSteps steps;
  steps.transformAt = transformAt;
  steps.paint = paint;
  steps.onScrollbar = onScrollbar;
  steps.glide = glide;
  steps.buildToasts = buildToasts;
  // Every event may move focus or the caret: the host hears what takes text.
  steps.routeInput = [](engine& rt, const platform::SurfaceEvent& ev) {
    bool taken = routeInput(rt, ev);
    // Runs after the routing, so it sees the focus and caret the event left behind; the event's
    // result is still the routing's answer.
    updateTextInput(rt);
    return taken;
  };
  steps.endPress = endPress;
  steps.updateHover = rehover;
  steps.routeKeys = routeKeys;
  steps.settleKeys = settleKeys;
  steps.reapplyPoses = repose;
  steps.repaintParts = repaintParts;
  steps.holdCloses = holdCloses;
  steps.releaseCloses = releaseCloses;
  steps.keepTyped = keepTypedText;
  // The table passes a pointer but the layout takes a reference, so root must not be null here.
  steps.layoutTree = [](node* root, float w, float h) { layoutTree(*root, w, h); };
  steps.measureFit = [](engine& rt, node* root) { measureFit(rt, *root); };
  return steps;
}

}  // namespace orvo::ui
