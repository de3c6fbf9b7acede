/*
 * Derives AppKit's style, collection and level values from the options without keeping state; the
 * hidden title bar rule feeds the full-size rule, which feeds the style mask, so changing the
 * first changes all three.
 */
#include "orvo/internal/darwin/backend/windows/window_style.h"

namespace orvo::darwin::backend {

bool hiddenTitleBar(const platform::WindowOptions& o) {
  return o.TitleBarStyle == "hidden" || o.TitleBarStyle == "hiddenInset";
}

bool fullSizeContent(const platform::WindowOptions& o) { return o.Frameless || hiddenTitleBar(o); }

std::uint64_t styleMaskFor(const platform::WindowOptions& o) {
  // A frameless window keeps the titled bit so that it can become key; its
  // title bar is made invisible instead.
  std::uint64_t mask = kStyleTitled;
  if (o.Closable) mask |= kStyleClosable;
  if (o.Minimizable) mask |= kStyleMiniaturizable;
  if (o.Resizable) mask |= kStyleResizable;
  if (fullSizeContent(o)) mask |= kStyleFullSizeContent;
  if (o.Panel) mask |= kStyleNonactivatingPanel;
  return mask;
}

// The order decides: a panel ignores both Modal and Fullscreenable, and a modal window whose
// parent is no flyout falls through to the last line.
std::uint64_t collectionBehaviourFor(const platform::WindowOptions& o, bool parentIsFlyout) {
  if (o.Panel) return kCanJoinAllSpaces | kTransient | kIgnoresCycle | kFullScreenAuxiliary;
  if (o.Modal && parentIsFlyout) return kTransient | kFullScreenAuxiliary;
  return o.Fullscreenable ? kFullScreenPrimary : kFullScreenNone;
}

std::int64_t levelFor(bool onTop) { return onTop ? kFloatingLevel : kNormalLevel; }

}  // namespace orvo::darwin::backend
