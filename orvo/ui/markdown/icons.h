#pragma once

// The two icons of a code block's copy button, 16 by 16 units, stroked in
// the current text colour without fill: a copy icon (two overlapping rounded
// squares) and a check mark shown once the code was copied. Parsed once, on
// first use; the pictures are shared and never change. Any thread.

#include "orvo/ui/pictures/svg_image.h"

namespace orvo::markdown {

const ui::SVG& copyIcon();
const ui::SVG& checkIcon();

}  // namespace orvo::markdown
