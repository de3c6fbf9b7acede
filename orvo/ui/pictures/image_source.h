#pragma once

// What an image element shows: a decoded bitmap or an SVG picture. Both are
// cheap shared handles, so a source is copied freely.
//
//   ui::Image(ctx, ui::ImageSource(bitmap)).Fit(/*fit=*/1);  // cover the box
//
// Thread contract: the handles are immutable and may cross threads; the
// element built from one lives on the UI thread.

#include <variant>

#include "orvo/ui/pictures/bitmap.h"
#include "orvo/ui/pictures/svg_image.h"

namespace orvo::ui {

using ImageSource = std::variant<Bitmap, SVG>;

}  // namespace orvo::ui
