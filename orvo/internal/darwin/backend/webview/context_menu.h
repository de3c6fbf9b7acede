#pragma once

// Context menus of web views: just before WebKit's own menu opens, a window
// whose handler wants context menus gets it described as neutral items, and
// the menu is rebuilt from the answer: WebKit's items where the answer keeps
// them (so they act as WebKit made them), application items where it adds
// them (their clicks go back to the window by id), nothing else.
//
//   classDef("OrVoWebView", "WKWebView", {}, contextMenuMethods());
//
// Thread contract: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin::backend {

class window;

// willOpenMenu:withEvent: and didCloseMenu:withEvent: of the backend's web
// view class.
std::vector<objcMethod> contextMenuMethods();

// Describes WebKit's menu (with the opening event, or 0) to w's handler and
// puts its answer into the menu; other menus are left alone.
void contextMenu(window& w, Id menu, Id event);

// The framework name of a WebKit menu item: its item identifier's name, its
// WebKit tag's name, its edit action's name, or empty.
std::string contextItemName(Id item);

// orvoContextItemClicked: of the menu target: an application item of the last
// context menu was chosen.
void contextItemClicked(Id sender);

// w is being cleaned up: clicks of its context menu go nowhere from now on.
void forgetContextWindow(const window* w);

}  // namespace orvo::darwin::backend
