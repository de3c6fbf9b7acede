// The search modal's preview pane: the picked result's title, its closed
// mark and match count, "Open conversation", and one card per match with
// the longer excerpt and a jump button.

#include <algorithm>
#include <memory>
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

// Whether shown holds the entries of this frame's hit for terms: the same
// result and query, and its other hits made from the same records.
bool sameShown(const findShown& shown, const findHit& hit, const std::vector<std::string>& terms) {
  const std::vector<findMore::member>& members = hit.more.members();
  if (shown.head == nullptr || shown.key != hit.key || shown.task != hit.task ||
      shown.terms != terms || members.size() != hit.more.size() ||
      shown.members.size() != members.size()) {
    return false;
  }
  for (size_t i = 0; i < members.size(); ++i) {
    const findMore::member& a = members[i];
    const findMore::member& b = shown.members[i];
    if (a.record == nullptr || a.record != b.record || a.at != b.at || a.tasked != b.tasked) {
      return false;
    }
  }
  return true;
}

// shown made over for hit: its entries in findEntries' order, none made.
void renewShown(findShown& shown, const findHit& hit, const std::vector<std::string>& terms) {
  shown.terms = terms;
  shown.key = hit.key;
  shown.task = hit.task;
  shown.members = hit.more.members();
  // Hits made already are known by no record.
  if (shown.members.size() != hit.more.size()) shown.members = findMembers(hit.more.hits());
  shown.keep = hit.more.keep();
  findHit head = hit;
  head.more = {};
  shown.head = std::make_shared<const findHit>(std::move(head));
  shown.order = findEntryOrder(hit, shown.members);
  shown.made.assign(shown.members.size(), nullptr);
}

}  // namespace

const findHit& App::findShownEntry(size_t i) {
  const size_t at = findPreview.order[i];
  if (at == findShown::kHead) return *findPreview.head;
  if (findPreview.made[at] == nullptr) {
    // A task's other hits come with their snippets unmade.
    findHit made = findPreview.one(at);
    if (made.fill) std::exchange(made.fill, nullptr)(made);
    findPreview.made[at] = std::make_shared<const findHit>(std::move(made));
    ++findFilled;
  }
  return *findPreview.made[at];
}

void App::findCard(const ui::Context& ctx, size_t i, const palette& p) {
  // Held for the card: a jump opens the entry, which may start another
  // search and so renew the preview.
  const findHit& shown = findShownEntry(i);
  const auto entry = findPreview.order[i] == findShown::kHead
                         ? findPreview.head
                         : findPreview.made[findPreview.order[i]];
  const std::vector<std::string>& terms = findPreview.terms;
  ui::Column(ctx)
      .Gap(5)
      .FillWidth()
      .Padding({11, 12})
      .Radius({8})
      .Background(p.card)
      .Border(1, p.line)
      .Children([&] {
        const std::string when = findWhen(shown.at);
        ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
          ui::Text(ctx, shown.who).FontSize(12).Bold().TextColor(p.ink2).SingleLine();
          ui::Text(ctx, when).Font("monospace").FontSize(11.5f).TextColor(p.ink2);
          ui::Spacer(ctx);
          ui::Element jump = ui::ButtonBase(ctx)
                                 .Label(locales::FindModalJumpLabel(shown.who, when))
                                 .Padding({4, 8})
                                 .Radius({6});
          if (jump.Hovered()) jump.Background(p.accentSoft);
          jump.Children(
              [&] { ui::Text(ctx, locales::FindModalJump()).FontSize(12).TextColor(p.accent); });
          if (jump.Clicked()) openHit(*entry);
        });
        std::vector<ui::Span> spans =
            findSpans(shown.longText.empty() ? shown.snippet : shown.longText, terms, p);
        for (ui::Span& span : spans) span.Size = 13.5f;
        ui::RichTextSpans(ctx, spans).LineHeight(1.5f).MaxLines(10);
      });
}

const findHit* App::findSide(const ui::Context& ctx, const std::vector<std::string>& terms,
                             const findHit& hit, const palette& p) {
  if (!sameShown(findPreview, hit, terms)) {
    if (findPreview.key != hit.key || findPreview.task != hit.task) findSideList = {};
    renewShown(findPreview, hit, terms);
  }
  // The entries are made from this frame's records, the same as those kept.
  findPreview.one = hit.more.makerOfOne();
  const size_t count = findPreview.order.size();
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
          // The title takes what the button leaves, at no minimum width: a
          // word of it wider than the pane is cut rather than pushing the
          // button out of view.
          ui::Column(ctx).Gap(3).Grow(1).Shrink(1).Basis(0).MinWidth(0).Children([&] {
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
              ui::Text(ctx, locales::FindModalMatches(static_cast<int64_t>(count)))
                  .FontSize(12)
                  .TextColor(p.ink2)
                  .SingleLine();
            });
          });
          ui::Element open = primaryButton(ctx, locales::FindModalOpenConversation())
                                 .FontSize(12.5f)
                                 .Padding({5, 14})
                                 .Tooltip(locales::FindModalOpenConversationTip());
          if (open.Clicked()) chosen = &findShownEntry(0);
        });
        // Only the cards in view are built, however many entries.
        ui::List(ctx, &findSideList, static_cast<int>(count), {[this, p](const ui::ListRow& r) {
                   const auto i = static_cast<size_t>(r.Index);
                   if (i < findPreview.order.size()) findCard(*r.Context, i, p);
                 }})
            .FillWidth()
            .Grow(1)
            .Shrink(1)
            .MinHeight(0)
            .Gap(8);
      });
  return chosen;
}

}  // namespace kuvo::mac
