#pragma once

// The window layer's side of drawn content that reaches beyond one window:
// the locale and theme fan-outs, the conversion of the content's context
// menus, and settling the data drags that surface events carry.
//
// Thread contract: main thread.

#include <functional>

#include "base/error.h"
#include "orvo/internal/platform/data_drag.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/menus/menu.h"

namespace orvo {

BASE_DEFINE_ERROR(ErrContentHasNoSize, "orvo: the window's content has no size");

// Tell the drawn content of every open window that the shown locale, or the
// theme, changed.
void contentLocaleChanged();
void contentThemeChanged();

// Framework menu items for a menu the content built; choosing one calls
// chosen with the platform item's id.
MenuItems contentMenu(const platform::Menu& menu, const std::function<void(int)>& chosen);

// Gives a drag event of this process's own drag its data and in-process value
// as they were given, and clears what an earlier event was given. Null: nothing.
void resolveDataDrag(platform::DataDragEvent* drag);

}  // namespace orvo
