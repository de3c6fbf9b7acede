// The markdown of agent output, drawn with the application's options in the
// palette of the frame.

#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/markdown/options.h"
#include "orvo/ui/markdown/theme.h"
#include "orvo/ui/markdown/view.h"
#include "orvo/ui/style/theme.h"

namespace kuvo::mac {

orvo::ui::Element App::markdownView(const orvo::ui::Context& ctx, const base::VersionedText& text,
                                    bool shareSelection) {
  if (!md) md = std::make_shared<orvo::markdown::Options>();
  // One theme object for the application, rewritten in place, so that the
  // options never point at a freed theme within a frame.
  if (!mdTheme) mdTheme = std::make_shared<orvo::markdown::Theme>();
  const orvo::ui::Theme theme = ctx.Theme();
  if (const int index = currentTheme(); index != mdThemeIndex || !(theme == mdThemeFrom)) {
    *mdTheme = markdownTheme(theme);
    mdThemeFrom = theme;
    mdThemeIndex = index;
  }
  md->Theme = mdTheme.get();
  md->ShareSelection = shareSelection;
  return orvo::markdown::View(ctx, text, text.Version(), md.get());
}

}  // namespace kuvo::mac
