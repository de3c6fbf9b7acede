// The two-option language switch in the title row of the first screens: the
// labels are each language's own name and are never translated.

#include <array>
#include <string_view>

#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

void App::firstScreenLanguage(const ui::Context& ctx) {
  struct option {
    std::string_view tag, label;
  };
  static constexpr std::array<option, 2> kOptions = {{{"zh-Hans", "中文"}, {"en", "English"}}};
  const palette& p = colors(ctx);
  // Any Chinese the toolkit resolved, Traditional included, shows as the
  // Simplified option.
  std::string_view current = ctx.Locale().starts_with("zh") ? "zh-Hans" : "en";
  ui::Row(ctx).Gap(4).Padding({3}).Radius({8}).Background(p.card2).Children([&] {
    for (const option& o : kOptions) {
      ui::Element b = ui::ButtonBase(ctx).Label(o.label).Padding({4, 12}).Radius({6});
      bool chosen = o.tag == current;
      Color text = chosen ? p.inkStrong : (b.Hovered() ? p.ink : p.ink2);
      if (chosen) b.Background(p.card).Border(1, p.line);
      b.Children([&] { ui::Text(ctx, o.label).FontSize(12.5f).TextColor(text); });
      if (b.Clicked() && !chosen) setLanguage(std::string(o.tag));
    }
  });
}

}  // namespace kuvo::mac
