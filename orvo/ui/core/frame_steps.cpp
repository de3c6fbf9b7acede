#include "orvo/ui/frame_steps.h"

#include "orvo/ui/exit.h"
#include "orvo/ui/keys.h"
#include "orvo/ui/layout.h"
#include "orvo/ui/paint.h"
#include "orvo/ui/paint_parts.h"
#include "orvo/ui/pointer.h"
#include "orvo/ui/pose.h"
#include "orvo/ui/scrollbar.h"
#include "orvo/ui/scrolling.h"
#include "orvo/ui/text_routing.h"
#include "orvo/ui/toast.h"
#include "orvo/ui/transform.h"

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
  steps.layoutTree = [](node* root, float w, float h) { layoutTree(*root, w, h); };
  steps.measureFit = [](engine& rt, node* root) { measureFit(rt, *root); };
  return steps;
}

}  // namespace orvo::ui
