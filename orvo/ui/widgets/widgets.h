#pragma once

// The styled widgets' own pieces beyond their constructors (api_support.h):
// the button and panel looks that other widgets reuse, the drop-down
// chevron, images and their intrinsic size for layout, and the styled
// select.
//
// Thread contract: main (UI) thread only, inside a build pass (the layout
// hook inside the frame).

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "orvo/ui/pictures/image_source.h"

namespace orvo::ui {

class context;
class engine;
class Router;
struct layoutHooks;
struct node;

// The button look on n: normal, primary (accent while the window is
// active or the theme has one accent) or, for a segment, the segment look;
// hover and press colours follow after the pass while the caller has not
// set a background of its own.
void styleButton(context& c, node& n, bool primary);
// The look of a pop-up panel: margin above, padding, rounded border and a
// soft shadow.
void stylePanel(context& c, node& n);
// A drop-down chevron box in TextMuted.
node* chevron(context& c);
// An image element of the source, at the source's aspect ratio when its
// height is positive.
node* coreImage(context& c, const ImageSource& source);
// The check mark's polyline in the box r: checkboxes and drawn menus
// stroke it.
std::array<Point, 3> checkPath(const Rect& r);
// Layout's intrinsic size of images (the picture's size) and icons (a
// square of their font size, or the document's proportions at that height).
void installPictureSizes(layoutHooks& hooks);
// The styled select over *value with its own open state.
node* coreSelect(context& c, std::string* value, std::span<const std::string_view> options);

}  // namespace orvo::ui
