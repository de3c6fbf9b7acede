// The blocks panel: a workbench over today's sentences in which the user
// swaps the phrases of each slot and sees the variant the engine wrote for
// that combination, with the words that differ from today's sentence marked.

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "apps/mac/internal/features/english/model.h"
#include "apps/mac/internal/features/english/page.h"
#include "apps/mac/internal/features/english/texts.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::features::english {

namespace ui = orvo::ui;

namespace {

// Words compare by letters, numbers and apostrophes, lower-cased, with the
// typographic apostrophe folded: "Don’t," and "don't" are the same word.
std::string wordKey(std::string_view word) {
  // Whatever is not a letter, number or apostrophe is dropped, so a word made only of punctuation
  // gets an empty key and equals any other such word.
  std::string key;
  for (const base::RuneAt& at : base::Runes(word)) {
    const char32_t r = at.rune == U'\u2019' ? U'\'' : at.rune;
    const auto c = static_cast<UChar32>(r);
    if (u_isalpha(c) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0 || r == U'\'') {
      base::AppendRune(key, static_cast<char32_t>(u_tolower(c)));
    }
  }
  return key;
}

// Splits at runs of white space and yields no empty words, so leading, trailing and doubled spaces
// do not shift the comparison.
std::vector<std::string> spaceFields(std::string_view s) {
  std::vector<std::string> out;
  std::string word;
  for (const base::RuneAt& at : base::Runes(s)) {
    if (base::IsSpace(at.rune)) {
      if (!word.empty()) out.push_back(std::move(word));
      // The move leaves the string in an unspecified state; clearing makes it empty for the next
      // word.
      word.clear();
    } else {
      // Copies the source bytes of the rune, so the word is shown as written and only its key is
      // normalized.
      word.append(s.substr(at.offset, static_cast<size_t>(at.width)));
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

// The most cells of the common-sequence table: a sentence's words squared
// stay far below it, where a variant of tens of thousands of words from a
// broken engine would ask for gigabytes in every frame the panel draws.
constexpr size_t kMostTableCells = size_t{1} << 20;

// The marks of a pair too long for the table: the words the two share at
// their start and at their end are kept, the others are new.
std::vector<Mark> changedBetweenEnds(const std::vector<std::string>& a,
                                     const std::vector<std::string>& ka,
                                     const std::vector<std::string>& kb) {
  const size_t n = ka.size(), m = kb.size();
  size_t head = 0;
  while (head < n && head < m && ka[head] == kb[head]) ++head;
  // The tail may not reach into the head, or one word would count twice. For "a a" against "a" the
  // head is 1 and no base word is left for the tail, so the second "a" is marked new.
  size_t tail = 0;
  while (tail < n - head && tail < m - head && ka[n - 1 - tail] == kb[m - 1 - tail]) ++tail;
  std::vector<Mark> marks;
  marks.reserve(n);
  for (size_t i = 0; i < n; ++i) marks.push_back({a[i], i >= head && i < n - tail});
  return marks;
}

}  // namespace

// Gives one mark per word of next, in order and in its own spelling; a word is new when it lies
// outside the longest common sequence with base. Words found only in base leave no mark.
std::vector<Mark> Changed(std::string_view next, std::string_view base) {
  const std::vector<std::string> a = spaceFields(next), b = spaceFields(base);
  std::vector<std::string> ka, kb;
  for (const std::string& w : a) ka.push_back(wordKey(w));
  for (const std::string& w : b) kb.push_back(wordKey(w));
  const size_t n = a.size(), m = b.size();
  // Dividing instead of multiplying keeps the size check from overflowing. 1023 words on each side
  // need 1024 × 1024 cells and just fit; one word more on either side takes the cheaper path.
  if (n + 1 > kMostTableCells / (m + 1)) return changedBetweenEnds(a, ka, kb);
  // l[i][j]: the longest common key sequence of a[i..] and b[j..].
  std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
  // Each cell reads the row below and the column to the right, so the table fills from the end;
  // the extra row and column of zeros stand for an exhausted side.
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      l[i][j] = ka[i] == kb[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    }
  }
  std::vector<Mark> marks;
  size_t i = 0, j = 0;
  while (i < n) {
    if (j < m && ka[i] == kb[j]) {
      marks.push_back({a[i], false});
      ++i;
      ++j;
    } else if (j < m && l[i + 1][j] < l[i][j + 1]) {
      // A base word is skipped only when that keeps a strictly longer match; on a tie the new word
      // is marked first.
      ++j;
    } else {
      marks.push_back({a[i], true});
      ++i;
    }
  }
  return marks;
}

// Returns copies in the order of today's items, leaving out those whose blocks are not usable. The
// panel's position counts within this filtered list, not within all items.
std::vector<Item> Model::blockItems() const {
  std::vector<Item> out;
  if (!Three) return out;
  for (const Item& item : Three->items) {
    if (Usable(item.Blocks)) out.push_back(item);
  }
  return out;
}

void page::blocksButton(ui::Context& ctx, const features::Colors& c) {
  if (m->blockItems().empty()) return;
  if (wide(ctx, "blocks", Current().EntryBlocks, false, c).Clicked()) blocks = true;
}

// Draws one item per frame. The selection is the user's stored pick or else the base, and clicks
// only change the stored state, which the next draw reads.
void page::blocksPanel(ui::Context& ctx, const features::Colors& c) {
  const Texts& t = Current();
  const std::vector<Item> items = m->blockItems();
  // The items can change while the panel is open. With none left it closes, and the clamp below
  // can rely on a count of at least 1.
  if (items.empty()) {
    blocks = false;
    return;
  }
  const auto count = static_cast<int64_t>(items.size());
  // The list may have shrunk since the last frame: position 4 among 3 items becomes 2.
  blocksAt = std::clamp<int64_t>(blocksAt, 0, count - 1);
  const Item& item = items[static_cast<size_t>(blocksAt)];
  const english::Blocks& b = *item.Blocks;
  std::vector<int64_t> sel = b.Base;
  // A stored pick counts only while it has one index per axis; otherwise sel[k] below could read
  // past its end. Picks are kept by item ID, so they survive moving between sentences.
  if (auto it = picks.find(item.ID); it != picks.end() && it->second.size() == b.Axes.size()) {
    sel = it->second;
  }
  // Null when the engine wrote no variant for this combination; the card then shows a message and
  // a click on it does nothing.
  const BlockRow* row = b.Row(sel);
  const BlockRow* base = b.Row(b.Base);
  const bool original = sel == b.Base;

  ui::Row(ctx)
      .FillWidth()
      .Padding({12, 14, 4, 14})
      .AlignItems(ui::kAlignCenter)
      .Gap(6)
      .Children([&] {
        if (iconButton(ctx, "blocks-close", IconClose(), t.BlocksBack, c).Clicked()) {
          m->Voice.Stop();
          blocks = false;
          focus = true;
        }
        ui::Text(ctx, count >= 2 ? t.BlocksHeading(blocksAt + 1, count) : t.BlocksTitle)
            .FontSize(15)
            .FontWeight(600)
            .TextColor(c.InkStrong)
            .Grow(1);
        if (count >= 2 && blocksAt > 0 &&
            iconButton(ctx, "blocks-prev", IconLeft(), t.BlocksPrevious, c).Clicked()) {
          // Stops the reading of the sentence being left. The rest of this frame still draws the
          // item taken above.
          m->Voice.Stop();
          --blocksAt;
        }
        if (count >= 2 && blocksAt < count - 1 &&
            iconButton(ctx, "blocks-next", IconRight(), t.BlocksNext, c).Clicked()) {
          m->Voice.Stop();
          ++blocksAt;
        }
      });
  ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
    ui::Column(ctx).FillWidth().Padding({8, 18, 24, 18}).Gap(16).Children([&] {
      ui::Text(ctx, t.BlocksHelp).FontSize(12.5f).TextColor(c.Ink2);
      ctx.Key("blocks-say");
      ui::Element say = ui::ButtonBase(ctx);
      say.FillWidth().Padding({14, 16}).Radius({8}).Background(c.Card).Border(1, c.Line).Label(
          t.BlocksRead);
      if (say.Hovered()) say.Background(c.Card2);
      say.Children([&] {
        ui::Column(ctx).FillWidth().Gap(8).Children([&] {
          if (row == nullptr || base == nullptr) {
            ui::Text(ctx, t.BlocksMissing).FontSize(14).TextColor(c.Ink2);
            return;
          }
          std::vector<ui::Span> spans;
          for (const Mark& mark : Changed(row->En, base->En)) {
            // The space is a span of its own, so the underline of a new word does not run into the
            // gap.
            if (!spans.empty()) spans.push_back({.Text = " "});
            ui::Span s{.Text = mark.Word};
            if (mark.New) {
              s.Color = c.Accent;
              s.Underline = true;
              s.DecorationColor = c.Accent;
              s.DecorationThickness = 2;
            }
            spans.push_back(std::move(s));
          }
          ui::RichTextSpans(ctx, spans)
              .FontSize(21)
              .FontWeight(600)
              .TextColor(c.InkStrong)
              .LineHeight(1.4f)
              .FillWidth();
          ui::Text(ctx, row->Zh).FontSize(13.5f).TextColor(c.Ink2);
          ui::Box(ctx).FillWidth().Height(1).Background(c.Line);
          // The reason is shown only for a variant; today's own sentence gets a fixed line
          // instead.
          ui::Text(ctx, original ? t.BlocksOriginal : row->Why).FontSize(13).TextColor(c.Ink);
        });
      });
      if (say.Clicked() && row != nullptr && run_) {
        // Copies the text and rate, because row points into the local item list, which ends with
        // this call.
        run_([model = m.get(), text = row->En, rate = m->Settings.Rate] {
          (void)model->Voice.Say(text, rate, 1);
        });
      }
      for (size_t k = 0; k < b.Axes.size(); ++k) {
        const BlockAxis& axis = b.Axes[k];
        ui::Column(ctx).FillWidth().Gap(6).Children([&] {
          ui::Text(ctx, axis.Label).FontSize(12).TextColor(c.Ink2);
          ui::Row(ctx).FillWidth().Gap(6).Children([&] {
            for (size_t i = 0; i < axis.Options.size(); ++i) {
              const bool chosen = sel[k] == static_cast<int64_t>(i);
              // Keyed by position, since two slots may offer the same phrase.
              ctx.Key(fmt::format("blocks-{}-{}", k, i));
              ui::Element opt = ui::ButtonBase(ctx);
              opt.Grow(1).Basis(0).Height(36).Radius({8}).Selected(chosen).Label(axis.Label + "：" +
                                                                                 axis.Options[i]);
              if (chosen) {
                const ui::Color a = c.Accent;
                // Takes 14% of the accent's own alpha: 255 becomes 35.
                opt.Background(ui::Color{a.R, a.G, a.B, static_cast<uint8_t>(0.14 * a.A)})
                    .Border(1.5f, c.Accent);
              } else {
                opt.Background(opt.Hovered() ? c.Card2 : c.Card).Border(1, c.Line);
              }
              opt.Children([&] {
                ui::Row(ctx).Fill().Center().Children([&] {
                  ui::Text(ctx, axis.Options[i])
                      .FontSize(13.5f)
                      .MaxLines(1)
                      .FontWeight(chosen ? 600 : 400)
                      .TextColor(chosen ? c.InkStrong : c.Ink);
                });
              });
              if (opt.Clicked()) {
                // Changes one slot and keeps the others: from [0,1,0], the second option of the
                // first slot gives [1,1,0]. sel itself stays as it is, so the whole frame shows
                // one selection.
                std::vector<int64_t> next = sel;
                next[k] = static_cast<int64_t>(i);
                picks[item.ID] = std::move(next);
              }
            }
          });
        });
      }
      // Offered only away from the base. Storing the base makes the next draw find the original
      // again, and the button goes.
      if (!original && wide(ctx, "blocks-reset", t.BlocksReset, false, c).Clicked()) {
        picks[item.ID] = b.Base;
      }
    });
  });
}

}  // namespace kuvo::features::english
