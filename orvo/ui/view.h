#pragma once

// The two entry points of the public interface that are not generated: View,
// which turns an application's view function into a window's drawn content,
// and Textf, the formatting form of the Text constructor.
//
//   window.SetContent(ui::View([&](ui::Context& ctx) { ui::Textf(ctx, "{} tasks", n); }));
//
// Main (UI) thread only.

#include <fmt/format.h>

#include <functional>
#include <utility>

#include "orvo/ui/api_gen.h"
#include "orvo/ui/window_host.h"

namespace orvo::ui {

// The window content whose every build pass calls fn with the window's
// Context.
Content View(std::function<void(Context&)> fn);

// A text element showing the formatted string (fmt syntax).
template <class... Args>
Element Textf(const Context& ctx, fmt::format_string<Args...> format, Args&&... args) {
  return Text(ctx, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace orvo::ui
