// The search modal's preview pane: the picked result's title, its closed
// mark and match count, "Open conversation", and one card per match with
// the longer excerpt and a jump button.

#include <string>
#include <utility>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/search/find.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

constexpr float kPreviewWidth = 480;

}  // namespace

const findHit* App::findSide(const ui::Context& ctx, const std::vector<std::string>& terms,
                             const findHit& hit, const palette& p) {
  const std::vector<const findHit*> entries = findEntries(hit);
  const findHit* chosen = nullptr;
  ui::Column(ctx)
      .Width(kPreviewWidth)
      .FillHeight()
      .MinHeight(0)
      .Gap(10)
      .Padding({14})
      .Radius({8})
      .Background(p.card2)
      .Children([&] {
        ui::Text(ctx, locales::FindModalPreview()).FontSize(11.5f).TextColor(p.ink2);
        ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignStart).Children([&] {
          ui::Column(ctx).Gap(3).Grow(1).Shrink(1).Children([&] {
            const findTitle row = findRowTitle(hit);
            std::string title = row.prefix.empty() ? row.title : row.prefix + " " + row.title;
            if (title.empty()) title = findPlace(state->Snapshot());
            ui::Text(ctx, title)
                .FontSize(15)
                .Bold()
                .TextColor(p.inkStrong)
                .LineHeight(1.35f)
                .MaxLines(2);
            ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
              if (hit.shut) {
                pill(ctx, locales::FindModalClosed(), false).FontSize(11).SingleLine().Shrink(0);
              }
              ui::Text(ctx, locales::FindModalMatches(static_cast<int64_t>(entries.size())))
                  .FontSize(12)
                  .TextColor(p.ink2)
                  .SingleLine();
            });
          });
          ui::Element open = primaryButton(ctx, locales::FindModalOpenConversation())
                                 .FontSize(12.5f)
                                 .Padding({5, 14})
                                 .Tooltip(locales::FindModalOpenConversationTip());
          if (open.Clicked()) chosen = entries.front();
        });
        ui::Scroll(ctx).FillWidth().Grow(1).Shrink(1).MinHeight(0).Children([&] {
          ui::Column(ctx).Gap(8).FillWidth().Children([&] {
            for (size_t i = 0; i < entries.size(); ++i) {
              // A task's other hits come with their snippets unmade.
              findHit made;
              if (entries[i]->fill) {
                made = *entries[i];
                std::exchange(made.fill, nullptr)(made);
              }
              const findHit& entry = entries[i]->fill ? made : *entries[i];
              ui::Context keyed = ctx;
              keyed.Key("entry:" + std::to_string(i));
              ui::Column(keyed)
                  .Gap(5)
                  .FillWidth()
                  .Padding({11, 12})
                  .Radius({8})
                  .Background(p.card)
                  .Border(1, p.line)
                  .Children([&] {
                    const std::string when = findWhen(entry.at);
                    ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
                      ui::Text(ctx, entry.who).FontSize(12).Bold().TextColor(p.ink2).SingleLine();
                      ui::Text(ctx, when).Font("monospace").FontSize(11.5f).TextColor(p.ink2);
                      ui::Spacer(ctx);
                      ui::Element jump = ui::ButtonBase(ctx)
                                             .Label(locales::FindModalJumpLabel(entry.who, when))
                                             .Padding({4, 8})
                                             .Radius({6});
                      if (jump.Hovered()) jump.Background(p.accentSoft);
                      jump.Children([&] {
                        ui::Text(ctx, locales::FindModalJump()).FontSize(12).TextColor(p.accent);
                      });
                      if (jump.Clicked()) chosen = entries[i];
                    });
                    std::vector<ui::Span> spans = findSpans(
                        entry.longText.empty() ? entry.snippet : entry.longText, terms, p);
                    for (ui::Span& span : spans) span.Size = 13.5f;
                    ui::RichTextSpans(ctx, spans).LineHeight(1.5f).MaxLines(10);
                  });
            }
          });
        });
      });
  return chosen;
}

}  // namespace kuvo::mac
