#pragma once

// The "Software Update" window drawn with the toolkit instead of a web page.
// Its view draws the session's current view (title, message, progress bar,
// detail, release notes, the automatic-downloads checkbox and the buttons),
// answers the buttons, Return and Escape, and asks the session for the size
// its content needs once the layout has settled. It looks like the web
// window: the same layout, sizes and colours.
//
//   orvo::Use({orvo::updater::native::Plugin()});  // before App().Run
//
// Thread contract: open runs where the session's show calls it; the view runs
// on the main thread inside the toolkit's frames; the watching task and the
// size requests run on background tasks of their own.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "orvo/plugins/updater/internal/frontend/view.h"
#include "orvo/plugins/updater/internal/markdown/markdown.h"
#include "orvo/plugins/updater/updater.h"
#include "orvo/services/plugin.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/pictures/bitmap.h"
#include "orvo/ui/style/theme.h"

namespace orvo::updater::native {

// The updater plug-in with this window as its opener.
orvo::Plugin New(Options options);
// The plug-in value with empty options, made once.
const orvo::Plugin& Plugin();

// The opener: the window of one session, shown at once.
void open(const std::shared_ptr<frontend::Session>& s);

// The inputs that decide the window's size.
struct layout {
  int prompt = 0;
  std::string title;
  std::string message;
  std::string detail;
  bool bar = false;
  bool checkbox = false;
  bool release = false;
  float windowWidth = 0;
  float windowHeight = 0;

  bool operator==(const layout&) const = default;
};

// One opened session's window.
class window {
 public:
  explicit window(std::shared_ptr<frontend::Session> s);

  // The toolkit view, every frame.
  void view(ui::Context& ctx);

  // Runs the size request off the frame; a background task by default.
  std::function<void(std::function<void()>)> go;

  // What the view reads and keeps, for tests.
  bool hasIcon() const { return icon.has_value(); }
  bool isChecked() const { return checked; }

 private:
  ui::Element row(const ui::Context& ctx) const;
  void body(ui::Context& ctx, const frontend::View& v);
  void buttons(ui::Context& ctx, const frontend::View& v, bool aside);
  void keys(const ui::Context& ctx, const frontend::View& v);
  void respond(const frontend::Button& b);
  void fit(const ui::Context& ctx, const frontend::View& v, ui::Element bodyColumn,
           ui::Element asideRow, ui::Element mainRow);
  bool off(const frontend::Button& b) const;

  std::shared_ptr<frontend::Session> s;
  frontend::Texts texts;
  std::optional<ui::Bitmap> icon;
  int prompt = -1;
  int answered = -1;
  // The change signal of the view last drawn.
  std::shared_ptr<frontend::changeSignal> seen;
  bool checked = false;
  layout built;
  std::pair<int, int> fitted{0, 0};
};

// The window's theme derived from base: the web window's colours in base's
// appearance.
ui::Theme theme(const ui::Theme& base);
// The background of the release-notes panel.
ui::Color panel(const ui::Theme& t);

// The release notes as a toolkit column, in their own writing direction.
ui::Element notes(const ui::Context& ctx, const ui::Theme& t,
                  std::span<const markdown::Block> blocks);

}  // namespace orvo::updater::native
