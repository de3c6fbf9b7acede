#pragma once

// The side pane: a feature page shown as a column at the right edge of the
// main window, and the window arithmetic that makes room for it. The App's
// methods are in app.h; here are the values they keep and the pure rules
// they follow, so that the rules can be checked without a screen.
//
//   orvo::Rectangle work = workAreaIn(displays, window->Bounds());
//   if (auto wider = sideWidenedBounds(outer, contentW, navW, work)) window->SetBounds(*wider);
//
// Thread contract: pure functions; the App's side-pane state is UI-thread only.

#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/features/features.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/geometry.h"
#include "orvo/system/screen.h"

namespace kuvo::mac {

// The pane's width, the least room the page beside it needs, and the
// navigation width taken when none is set.
inline constexpr int kSidePaneWidth = 420;
inline constexpr int kSideMainMin = 580;
inline constexpr int kDefaultNavWidth = 320;

// A widening of the main window: its bounds before and right after.
struct sideWidening {
  orvo::Rectangle before;
  orvo::Rectangle after;
};

// "side-pane" in the preference folder; empty without a home folder.
std::string sidePaneFileIn(const std::string& home);
std::string defaultSidePaneFile();

// The work area of the display holding most of r: the first on a tie (so
// the first when r meets none); all zeros without displays.
orvo::Rectangle workAreaIn(const std::vector<orvo::Display>& displays, orvo::Rectangle r);

// Whether a pane in a window content navW + W wide floats over the page.
bool sideFloats(float windowWidth, float navW);

// The outer bounds that give the pane its room beside the page, or none when
// the window has the room already or cannot change. navW 0 means the
// default width; a work area of zero width leaves the width and x unbounded.
std::optional<orvo::Rectangle> sideWidenedBounds(orvo::Rectangle outer, int contentWidth,
                                                 float navW, orvo::Rectangle work);

// The colours of the current palette as a feature page takes them.
features::Colors featureColors(const orvo::ui::Context& ctx);

}  // namespace kuvo::mac
