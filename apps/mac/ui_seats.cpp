/*
 * Draws a titled section by stacking a bold title, an optional note and the caller's content,
 * which navGroup frames.
 */
#include "apps/mac/ui_seats.h"

#include "apps/mac/nav.h"
#include "apps/mac/palette.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/context.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

void seatSection(const ui::Context& ctx, std::string_view title, std::string_view note,
                 const std::function<void()>& content) {
  const palette p = colors(ctx);
  ui::Column(ctx).FillWidth().Gap(8).Children([&] {
    ui::Text(ctx, title).FontSize(13.5f).Bold().TextColor(p.inkStrong);
    // An empty note adds no element, so the column's gap is not doubled.
    if (!note.empty()) ui::Text(ctx, note).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f);
    navGroup(ctx, content);
  });
}

}  // namespace kuvo::mac
