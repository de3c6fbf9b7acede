#pragma once

// The contract between the main window's navigation and its feature pages.
// A feature is a self-contained page backed by a plug-in of the local engine;
// the host lists it while the engine reports the plug-in, creates its page
// once through New, calls Shown and Hidden as it appears and disappears, and
// View every time the window's interface is built while it is visible.
//
//   features::Context fc{.Get = ..., .Post = ..., .Run = ..., .Update = ...};
//   std::shared_ptr<features::Page> page = feature.New(fc);
//
// Thread contract: View, Shown and Hidden run on the UI thread. Get and Post
// block, so a page calls them only inside work handed to Run and brings the
// answers back through Update, the only way to touch page state from a
// background task. FailureKind is pure; Lang may be called from any thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/pictures/svg_image.h"
#include "orvo/ui/style/color.h"

namespace kuvo::features {

// The colours of the window's current theme by role, filled afresh for every
// View call, so a page never keeps colours between frames.
struct Colors {
  orvo::ui::Color Ground;
  orvo::ui::Color Card;
  orvo::ui::Color Line;
  orvo::ui::Color ButtonLine;
  orvo::ui::Color Ink;
  orvo::ui::Color InkStrong;
  orvo::ui::Color Ink2;
  orvo::ui::Color Ink3;
  orvo::ui::Color Accent;
  orvo::ui::Color OnAccent;
  orvo::ui::Color Danger;
  orvo::ui::Color Card2;
  orvo::ui::Color Nav;
  orvo::ui::Color Online;
  orvo::ui::Color Amber;
};

class Page {
 public:
  virtual ~Page() = default;
  // The page stopped being visible; it stops what only makes sense on screen.
  virtual void Hidden() = 0;
  // The page became visible.
  virtual void Shown() = 0;
  // Builds the page's interface for this frame.
  virtual void View(orvo::ui::Context& ui, Colors colors) = 0;
};

// The functions the host gives a page at creation.
struct Context {
  // A GET to the feature's engine plug-in at a path relative to it.
  std::function<base::Result<std::string>(const base::Context& ctx, std::string_view path)> Get;
  // A POST with a JSON body to the feature's engine plug-in.
  std::function<base::Result<std::string>(const base::Context& ctx, std::string_view path,
                                          std::string_view body)>
      Post;
  // Runs the function on a background task; returns at once.
  std::function<void(std::function<void()>)> Run;
  // Runs the function on the UI thread as an update of the main window, then
  // redraws; at once when there is no window.
  std::function<void(std::function<void()>)> Update;
};

// One entry of the host's feature table.
struct Feature {
  // The engine plug-in's name: the feature's identity everywhere.
  std::string Name;
  // Functions, so that they follow the interface language.
  std::function<std::string()> Title;
  std::function<std::string()> Detail;
  orvo::ui::SVG Icon;
  std::function<std::shared_ptr<Page>(Context)> New;
  // Listed at the top of the navigation column rather than among the apps.
  bool Top = false;
  // Opens in the side column beside the current page rather than as the main page.
  bool RightPane = false;
};

// The kind of a failed plug-in request: "down", "timeout", "missing", "api",
// "unreachable", "bad-answer" or "unknown" (also for no error at all).
std::string FailureKind(const base::Error& err);

// The interface language as features know it: "en" when the current locale
// begins with "en", else "zh-Hans" (also when no locale function is set).
std::string Lang();

}  // namespace kuvo::features
