#pragma once

// The application's own modals: the yes-or-no question that background work
// asks in the main window (App::dialogQuestion and friends in app.h), the
// dialog frame every modal of the application is drawn in, the destructive
// button and the drop-shadow colour of those dialogs.
//
//   if (app->dialogConfirm(title, message, detail, locales::MainUnpair())) unpair();
//   themedDialog(ctx, &open, [&](ui::Element d) { d.Children([&] { ... }); });
//
// Thread contract: the question record crosses threads by value; everything
// else here is a UI-thread call inside a build pass, except shadowColor.

#include <functional>
#include <string>
#include <string_view>

#include "apps/mac/views/palette.h"
#include "orvo/ui/core/element.h"

namespace kuvo::mac {

// One yes-or-no question.
struct question {
  // When set, called every frame for the wording in the current language;
  // only its title, message, detail and yes are used.
  std::function<question()> text;
  std::string title;    // the dialog's accessible name
  std::string message;  // the question, shown large
  std::string detail;   // an explanation under it; empty for none
  std::string yes;      // the confirming (danger) button's label
  // Called once with the answer.
  std::function<void(bool yes)> answer;
  // The confirming button takes the first keyboard focus; otherwise Cancel does.
  bool returnYes = false;
};

// A modal dialog over a dimmed backdrop while *open, its content built by
// content on the dialog element; the backdrop or Escape clears *open.
// Returns the toolkit dialog's element (the zero element while closed).
orvo::ui::Element themedDialog(const orvo::ui::Context& ctx, bool* open,
                               const std::function<void(orvo::ui::Element dialog)>& content);
// A button for destructive actions: the danger colour, darker while pressed
// or hovered (lighter in a dark palette).
orvo::ui::Element dangerButton(const orvo::ui::Context& ctx, std::string_view label);
// The colour of a drop shadow of strength 0 to 1: black in a dark palette,
// the strong ink in a light one.
Color shadowColor(const palette& p, double strength);

}  // namespace kuvo::mac
