// The release notes drawn with the toolkit. The notes keep their own writing
// direction, whatever the interface's language: the window's rows are laid
// out left to right, so right-to-left notes reverse their list rows, move the
// quote bar to the right and set their paragraphs right to left.

#include <string>

#include "orvo/plugins/updater/native/native.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/direction.h"

namespace orvo::updater::native {

namespace {

using markdown::Block;
using markdown::BlockKind;
using markdown::Inline;
using markdown::InlineKind;

// What every builder below needs, passed down by const reference. The direction is decided once
// for the whole notes, so a left-to-right paragraph inside right-to-left notes is still laid out
// with the rest.
struct notesStyle {
  ui::Theme t;
  bool rtl = false;

  float fontSize() const { return t.FontSize > 0 ? t.FontSize : 13; }
  // Twelve thirteenths of the text size, so a theme size of 26 gives 24; a size of zero or less
  // falls back to 12 beside 13 for text.
  float codeSize() const { return t.FontSize > 0 ? t.FontSize * 12 / 13 : 12; }
  // Behind code: a shade of the text colour that reads on both panels.
  ui::Color track() const { return t.Dark ? ui::RGBA(255, 255, 255, 31) : ui::RGBA(0, 0, 0, 26); }
};

// Numbers come from the item's position, not from the source, so a list written 7, 8, 9 reads 1,
// 2, 3. Depth counts lists of both kinds: bullets inside a numbered list are at depth 1 and get
// the hollow mark.
std::string bullet(int depth, bool ordered, size_t item) {
  if (ordered) return std::to_string(item + 1) + ".";
  if (depth == 0) return "•";
  if (depth == 1) return "◦";
  return "▪";
}

// Recurses through emphasis, strong and links; the parser's limit of 32 levels bounds the depth.
// The lambdas here and below capture locals by reference, so they rely on Children running them
// before it returns.
void buildInlines(const ui::Context& ctx, const notesStyle& st, std::span<const Inline> runs) {
  for (const Inline& run : runs) {
    switch (run.Kind) {
      case InlineKind::Text:
        ui::Text(ctx, run.Text);
        break;
      case InlineKind::Code:
        ui::Text(ctx, run.Text)
            .Font("monospace")
            .FontSize(st.codeSize())
            .TextBackground(st.track());
        break;
      case InlineKind::Emphasis:
        ui::RichText(ctx, {}).Italic().Children([&] { buildInlines(ctx, st, run.Children); });
        break;
      case InlineKind::Strong:
        ui::RichText(ctx, {}).Bold().Children([&] { buildInlines(ctx, st, run.Children); });
        break;
      case InlineKind::Link:
        // The label argument is empty because the link's own runs are drawn as its children, which
        // keeps bold or code inside a label.
        ui::Link(ctx, "", run.URL).Children([&] { buildInlines(ctx, st, run.Children); });
        break;
    }
  }
}

ui::Element paragraph(const ui::Context& ctx, const notesStyle& st, const Block& b) {
  ui::Element text = ui::RichText(ctx, {}).Selectable();
  if (st.rtl) text.Direction(ui::Direction::kRightToLeft);
  text.Children([&] { buildInlines(ctx, st, b.Inlines); });
  return text;
}

// Declared ahead because lists and quotes contain blocks, and so call back into it.
void buildBlocks(const ui::Context& ctx, const notesStyle& st, std::span<const Block> blocks,
                 int depth, bool inItem);

ui::Element list(const ui::Context& ctx, const notesStyle& st, const Block& b, int depth) {
  return ui::Column(ctx).Children([&] {
    for (size_t k = 0; k < b.Items.size(); k++) {
      ui::Element item = ui::Row(ctx).AlignItems(ui::kAlignStart);
      // Only the visual order flips. The marker remains the first child in both directions.
      if (st.rtl) item.Reverse();
      item.Children([&] {
        // A fixed width that may not shrink keeps the text of all items on one edge, however long
        // an item is.
        ui::Element marker =
            ui::Text(ctx, bullet(depth, b.Ordered, k)).Width(20).Shrink(0).SingleLine();
        // Sides run top, right, bottom, left. The gap of 6 is on the side facing the text: the
        // left when the marker stands at the right, otherwise the right.
        if (st.rtl) {
          marker.Padding({0, 0, 0, 6});
        } else {
          marker.TextAlign(ui::kAlignEnd).Padding({0, 6, 0, 0});
        }
        ui::Column(ctx).Grow(1).Children(
            [&] { buildBlocks(ctx, st, b.Items[k], depth + 1, /*inItem=*/true); });
      });
    }
  });
}

ui::Element quote(const ui::Context& ctx, const notesStyle& st, const Block& b, int depth) {
  ui::Element q = ui::Column(ctx).BorderColor(st.t.Border).TextColor(st.t.TextMuted);
  if (st.rtl) {
    q.BorderWidth({0, 3, 0, 0}).Padding({0, 10, 0, 0});
  } else {
    q.BorderWidth({0, 0, 0, 3}).Padding({0, 0, 0, 10});
  }
  // Depth is passed on unchanged, so a quote does not advance the bullet shape. Its blocks keep
  // their spacing even when the quote sits inside a list item.
  q.Children([&] { buildBlocks(ctx, st, b.Blocks, depth, /*inItem=*/false); });
  return q;
}

ui::Element code(const ui::Context& ctx, const notesStyle& st, const Block& b) {
  // Long lines scroll sideways within the box instead of wrapping. No direction is set, so code is
  // not turned round in right-to-left notes.
  return ui::ScrollHorizontal(ctx).Background(st.track()).Radius({3}).Padding({6, 8}).Children([&] {
    ui::Text(ctx, b.Text).Font("monospace").FontSize(st.codeSize()).NoWrap().Selectable();
  });
}

ui::Element block(const ui::Context& ctx, const notesStyle& st, const Block& b, int depth) {
  switch (b.Kind) {
    case BlockKind::Paragraph:
      return paragraph(ctx, st, b);
    case BlockKind::Heading: {
      float size = st.fontSize();
      // At the default 13, levels 1 and 2 become 16 and 14; deeper headings keep the text size and
      // differ only by being bold. Inline code in a heading sets its own size and does not grow
      // with it.
      if (b.Level <= 2) size = size * (b.Level == 1 ? 16 : 14) / 13;
      return paragraph(ctx, st, b).Bold().FontSize(size);
    }
    case BlockKind::List:
      return list(ctx, st, b, depth);
    case BlockKind::Quote:
      return quote(ctx, st, b, depth);
    case BlockKind::Code:
      return code(ctx, st, b);
    case BlockKind::Rule:
      return ui::Divider(ctx);
  }
  return {};
}

void buildBlocks(const ui::Context& ctx, const notesStyle& st, std::span<const Block> blocks,
                 int depth, bool inItem) {
  // The order of the tests matters: a heading straight after another heading gets 12, not 4,
  // because its own kind is checked before its neighbour's.
  for (size_t i = 0; i < blocks.size(); i++) {
    float top = 8;
    if (inItem || i == 0) {
      top = 0;
    } else if (blocks[i].Kind == BlockKind::Heading) {
      top = 12;
    } else if (blocks[i - 1].Kind == BlockKind::Heading) {
      top = 4;
    }
    block(ctx, st, blocks[i], depth).Margin({top, 0, 0, 0});
  }
}

}  // namespace

ui::Element notes(const ui::Context& ctx, const ui::Theme& t,
                  std::span<const markdown::Block> blocks) {
  notesStyle st{.t = t, .rtl = markdown::rightToLeft(blocks)};
  return ui::Column(ctx).Children([&] { buildBlocks(ctx, st, blocks, 0, /*inItem=*/false); });
}

}  // namespace orvo::updater::native
