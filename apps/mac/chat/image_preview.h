#pragma once

// The zoom model of the picture preview: the area the picture gets in a
// window, the zoom that fits it, and the one zoom operation behind every
// control (buttons, keys, pinch, Command-scroll, a click), which keeps the
// picture point under an anchor where it is.
//
//   previewSize area = previewArea(1120, 740);  // 1034 x 637
//   zoomPreview(zoom, 1.5f * shown, area.w / 2, area.h / 2, area, image);
//
// Thread contract: pure functions of their arguments; the dialog
// (App::previewModal) is UI-thread code in a build.

#include "apps/mac/chat/image_viewer.h"

namespace kuvo::mac {

struct previewSize {
  float w = 0;
  float h = 0;
};

// The picture area of a window's content size: 94 % less the margins and the
// toolbar, never under 160 x 120.
previewSize previewArea(float windowW, float windowH);
// The zoom that fits image into area, never above 1.
float previewFit(previewSize area, previewSize image);
// The zoom drawn: the scale, or the fit while it is 0.
float shownZoom(const imageZoom& zoom, float fit);
// Zooms to target (0: fit; else clamped to min(fit, 5 %)..800 %) keeping
// the picture point under the anchor (area coordinates); a zoom within
// 0.1 % of the fit snaps back to it. Returns the new shown zoom.
float zoomPreview(imageZoom& zoom, float target, float anchorX, float anchorY, previewSize area,
                  previewSize image);
// One frame of a press moving by (dx, dy): past 4 points of travel it pans.
void dragPreview(imageZoom& zoom, float dx, float dy);

}  // namespace kuvo::mac
