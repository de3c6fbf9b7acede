#pragma once

// The entry point of the public interface that is not generated: View,
// which turns an application's view function into a window's drawn content.
//
//   window.SetContent(ui::View([&](ui::Context& ctx) { ui::Textf(ctx, "{} tasks", n); }));
//
// Main (UI) thread only.

#include <functional>

#include "orvo/ui/api_gen.h"
#include "orvo/ui/window/window_host.h"

namespace orvo::ui {

// The window content whose every build pass calls fn with the window's
// Context.
Content View(std::function<void(Context&)> fn);

}  // namespace orvo::ui
