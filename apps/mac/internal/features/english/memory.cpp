// Memory cards: under the question, the sentence's blocks as coloured chips
// that stay blank until an earlier screen of the same sentence typed them,
// the block being typed outlined, and the tips unlocked block by block. The
// card keeps no state: it follows the model's screen, settled screens and
// hint on every frame.

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "apps/mac/internal/features/english/model.h"
#include "apps/mac/internal/features/english/page.h"
#include "apps/mac/internal/features/english/texts.h"
#include "base/utf8.h"

namespace kuvo::features::english {

namespace ui = orvo::ui;

namespace {

// Positions of the first run of phrase in words that covers a position not
// yet seen, else of the first run at all; empty when the phrase never occurs.
std::vector<size_t> memoryFind(const std::vector<std::string>& words,
                               const std::vector<std::string>& phrase,
                               const std::vector<bool>& seen) {
  // An empty phrase would match at every position, so it counts as not found. seen must be as long
  // as words, since the positions of a run index it.
  if (phrase.empty() || phrase.size() > words.size()) return {};
  std::vector<size_t> first;
  for (size_t start = 0; start + phrase.size() <= words.size(); ++start) {
    if (!std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<ptrdiff_t>(start))) {
      continue;
    }
    std::vector<size_t> run(phrase.size());
    bool fresh = false;
    for (size_t k = 0; k < phrase.size(); ++k) {
      run[k] = start + k;
      fresh = fresh || !seen[start + k];
    }
    // With words the, cat, and, the, dog and the phrase "the", the run at 0 is returned while it
    // is unseen. Once seen[0] is set the run at 3 is returned, and when both are seen the result
    // is 0 again.
    if (fresh) return run;
    if (first.empty()) first = std::move(run);
  }
  return first;
}

// The count line of the card.
std::string memoryCount(const MemoryState& st, bool sentence, bool hidden) {
  const Texts& t = Current();
  const auto n = static_cast<int64_t>(st.Typed.size());
  // Tested first so that the number of typed blocks is not given while the hint is hidden.
  if (hidden) return t.MemoryBlocks(n);
  if (sentence || st.TypedCount() == n) return t.MemoryAllTyped(n);
  return t.MemorySomeTyped(n, st.TypedCount());
}

// The accessibility label of the Chinese line: its blocks, connecting text left out.
std::string memoryZhLabel(const english::Memory& mem) {
  const Texts& t = Current();
  std::string parts;
  for (const MemoryZh& seg : mem.Zh) {
    // A negative Block marks connecting text, which belongs to no block; the others count from 0
    // and are spoken from 1.
    if (seg.Block < 0) continue;
    if (!parts.empty()) parts += t.ClauseSeparator;
    parts += t.MemoryZhBlock(seg.Text, seg.Block + 1);
  }
  return t.MemoryZhParts(parts);
}

// shown and typing vary independently, which gives four labels. The labels of a blank chip must
// leave out its text, or a screen reader would reveal what the eye cannot see.
void memoryBlock(ui::Context& ctx, int64_t i, std::string_view text, bool shown, bool typing,
                 ui::Color color, const features::Colors& c) {
  const Texts& t = Current();
  ui::Element chip = ui::Box(ctx);
  chip.Radius({6}).Padding({4, 9});
  std::string label;
  if (shown) {
    chip.Background(color.Alpha(0.12f)).Border(1, color.Alpha(0.45f));
    label = typing ? t.MemoryBlockTyping(i + 1, text) : t.MemoryBlockTyped(i + 1, text);
  } else {
    chip.Border(1, color.Alpha(0.6f)).BorderStyle(ui::BorderStyle::kDashed);
    label = typing ? t.MemoryBlockUntypedTyping(i + 1) : t.MemoryBlockUntyped(i + 1);
  }
  // Comes after both branches so that the solid accent outline replaces the border either of them
  // set.
  if (typing) chip.Border(1.5f, c.Accent).BorderStyle(ui::BorderStyle::kSolid);
  chip.Label(label).Children([&] {
    if (shown) {
      ui::Text(ctx, text).FontSize(13.5f).TextColor(c.InkStrong);
    } else {
      // A blank chip draws one bar for each word, 4 units wide per character within 10 to 28: a
      // one-letter word gets 10, a six-letter word 24, and an eight-letter word 28 rather than 32.
      ui::Row(ctx).Gap(5).Height(18).AlignItems(ui::kAlignCenter).Children([&] {
        size_t start = 0;
        while (start < text.size()) {
          size_t end = text.find(' ', start);
          if (end == std::string_view::npos) end = text.size();
          if (end > start) {
            const auto chars = static_cast<float>(base::RuneCount(text.substr(start, end - start)));
            ui::Box(ctx).Width(std::clamp(4 * chars, 10.0f, 28.0f)).Height(1.5f).Background(color);
          }
          start = end + 1;
        }
      });
    }
    if (typing) {
      ui::Text(ctx, t.MemoryTyping)
          .FontSize(9.5f)
          .FontWeight(600)
          .TextColor(c.Accent)
          .Background(c.Card)
          .Padding({0, 3})
          .Absolute()
          .Right(8)
          .Top(-8);
    }
  });
}

void memoryNote(ui::Context& ctx, bool muted, std::string_view text, ui::Color dot,
                const features::Colors& c) {
  ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignStart).Children([&] {
    ui::Box(ctx).Padding({6, 0, 0, 0}).Children([&] {
      ui::Element d = ui::Box(ctx);
      d.Size(7, 7).Radius({3.5f});
      // A muted note, used for locked or hidden tips, gets a dashed ring in place of a filled dot.
      if (muted) {
        d.Border(1, dot).BorderStyle(ui::BorderStyle::kDashed);
      } else {
        d.Background(dot);
      }
    });
    ui::Text(ctx, text).FontSize(12.5f).TextColor(muted ? c.Ink3 : c.Ink).Grow(1);
  });
}

}  // namespace

std::vector<ui::Color> memoryColors(const features::Colors& c) {
  // Blocks take these in turn, so the order fixes each block's colour. memoryCard divides by the
  // size, so the list must not be empty.
  return {c.Online, c.Amber, ui::Color{0x4F, 0x6A, 0x8C, 255}, ui::Color{0x8A, 0x5A, 0x7E, 255}};
}

int64_t MemoryState::TypedCount() const {
  return static_cast<int64_t>(std::count(Typed.begin(), Typed.end(), true));
}

std::vector<std::string> memoryWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const base::RuneAt& at : base::Runes(text)) {
    // A typographic apostrophe is folded into the plain one, so both spellings of "it's" compare
    // equal. Unlike in Words, apostrophes stay in the word and a hyphen splits it: "co-op" gives
    // two words.
    char32_t r = at.rune == U'\u2019' ? U'\'' : at.rune;
    r = static_cast<char32_t>(u_tolower(static_cast<UChar32>(r)));
    if (u_isalpha(static_cast<UChar32>(r)) || u_isdigit(static_cast<UChar32>(r)) || r == U'\'') {
      base::AppendRune(word, r);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has unspecified contents, so it is emptied before the next word.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::optional<MemoryState> Model::Memory() const {
  const english::Question* q = Question();
  if (q == nullptr || !Valid(q->Item->Memory, q->Item->Text, q->Item->Zh)) return std::nullopt;
  MemoryState st;
  st.Memory = *q->Item->Memory;
  const size_t n = st.Memory.Blocks.size();
  st.Typed.assign(n, false);
  st.Typing.assign(n, false);
  // The sentence screen counts every block as typed and none as being typed, without looking at
  // settled screens.
  if (q->SentenceStep()) {
    st.Typed.assign(n, true);
    return st;
  }
  const std::vector<std::string> words = memoryWords(q->Item->Text);
  // owner[p] is the block that word p belongs to. Blocks "Hi" and "there." give 0, 1 for the text
  // "Hi there.".
  std::vector<size_t> owner;
  for (size_t b = 0; b < n; ++b) {
    for (size_t k = memoryWords(st.Memory.Blocks[b]).size(); k > 0; --k) owner.push_back(b);
  }
  // Positions in words index owner below, so the two lengths must agree; otherwise there is no
  // card.
  if (owner.size() != words.size()) return std::nullopt;
  std::vector<bool> seen(words.size(), false);
  for (size_t i = 0; i < Questions.size(); ++i) {
    const english::Question& earlier = Questions[i];
    // Only screens before this one in the same sentence count, and only once they are settled.
    if (earlier.Sentence != q->Sentence || earlier.Position >= q->Position) continue;
    if (!done_.contains(static_cast<int64_t>(i))) continue;
    // Passing seen along lets a phrase typed on two screens cover two occurrences in the sentence.
    for (size_t at : memoryFind(words, memoryWords(earlier.Step.Text), seen)) seen[at] = true;
  }
  // Starts from all typed and clears a block at any unseen word, so one missing word keeps the
  // whole block blank.
  st.Typed.assign(n, true);
  for (size_t at = 0; at < words.size(); ++at) {
    if (!seen[at]) st.Typed[owner[at]] = false;
  }
  std::vector<int64_t> counts(n, 0);
  for (size_t at : memoryFind(words, memoryWords(q->Step.Text), seen)) {
    // Words in blocks already typed do not count, so the outline goes to a block that is still to
    // be completed.
    if (!st.Typed[owner[at]]) ++counts[owner[at]];
  }
  // With no blocks max_element returns the end iterator, which must not be dereferenced.
  const int64_t most = n > 0 ? *std::max_element(counts.begin(), counts.end()) : 0;
  // Without the test for at least 1, all-zero counts would mark every block. Ties mark each block
  // concerned: counts 2, 2, 1 outline the first two.
  for (size_t b = 0; b < n && most >= 1; ++b) st.Typing[b] = counts[b] == most;
  return st;
}

void page::memoryCard(ui::Context& ctx, const Question& q, const features::Colors& c) {
  const std::optional<MemoryState> st = m->Memory();
  if (!st) return;
  const Texts& t = Current();
  const bool hidden = !m->HintShown;
  const std::vector<ui::Color> colors = memoryColors(c);
  // Colours repeat past the end of the list: with four, block 5 takes the colour of block 1.
  // Callers must keep negative blocks out.
  auto colorOf = [&](int64_t block) { return colors[static_cast<size_t>(block) % colors.size()]; };
  // The range test comes before the lookup, so a tip whose block is out of range stays locked.
  auto typed = [&](int64_t block) {
    return block >= 0 && block < static_cast<int64_t>(st->Typed.size()) &&
           st->Typed[static_cast<size_t>(block)];
  };
  ui::Box(ctx).FillWidth().Padding({0, 12, 10, 12}).Children([&] {
    ctx.Key("memory");
    ui::Column(ctx)
        .FillWidth()
        .Gap(9)
        .Padding({12, 14})
        .Radius({8})
        .Background(c.Card)
        .Border(1, c.Line)
        .Label(t.MemoryTitle)
        .Children([&] {
          ui::Row(ctx).FillWidth().AlignItems(ui::kAlignCenter).Children([&] {
            ui::Text(ctx, t.MemoryTitle)
                .FontSize(13)
                .FontWeight(600)
                .TextColor(c.InkStrong)
                .Grow(1);
            ui::Text(ctx, memoryCount(*st, q.SentenceStep(), hidden))
                .FontSize(11.5f)
                .TextColor(c.Ink3);
          });
          // The tags' column is narrower than "ZH" and "EN" in some fonts: a
          // tag runs into the gap rather than breaking letter by letter.
          ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignStart).Children([&] {
            ui::Text(ctx, t.MemoryZhTag)
                .FontSize(11)
                .TextColor(c.Ink3)
                .Width(14)
                .NoWrap()
                .Padding({3, 0, 0, 0});
            std::vector<ui::Span> spans;
            for (const MemoryZh& seg : st->Memory.Zh) {
              ui::Span s{.Text = seg.Text, .Size = 14, .Color = c.InkStrong};
              if (seg.Block >= 0) {
                const ui::Color col = colorOf(seg.Block);
                s.Background = col.Alpha(0.14f);
                s.Radius = 3;
                s.PaddingX = 2;
                s.Underline = true;
                s.DecorationColor = col;
                s.DecorationThickness = 2;
                s.UnderlineOffset = 3;
              }
              spans.push_back(std::move(s));
            }
            ui::RichTextSpans(ctx, spans).Grow(1).Label(memoryZhLabel(st->Memory));
          });
          ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignStart).Children([&] {
            ui::Text(ctx, t.MemoryEnTag)
                .FontSize(11)
                .TextColor(c.Ink3)
                .Width(14)
                .NoWrap()
                .Padding({5, 0, 0, 0});
            ui::Row(ctx).Wrap().Grow(1).GapX(6).GapY(8).Children([&] {
              for (size_t i = 0; i < st->Memory.Blocks.size(); ++i) {
                const auto b = static_cast<int64_t>(i);
                // Hiding the hint blanks each chip's text but keeps the outline on the block being
                // typed.
                memoryBlock(ctx, b, st->Memory.Blocks[i], typed(b) && !hidden, st->Typing[i],
                            colorOf(b), c);
              }
            });
          });
          ui::Box(ctx).FillWidth().Height(1).Background(c.Line);
          ui::Text(ctx, t.MemoryTips).FontSize(11.5f).TextColor(c.Ink3);
          if (hidden) {
            memoryNote(ctx, /*muted=*/true, t.MemoryHidden, c.Ink3, c);
            return;
          }
          for (const MemoryNote& tip : st->Memory.Notes) {
            if (typed(tip.Block)) {
              memoryNote(ctx, /*muted=*/false, tip.Text, colorOf(tip.Block), c);
            } else {
              // A locked tip names its block through BlockZh and withholds its own text.
              memoryNote(ctx, /*muted=*/true, t.MemoryLocked(st->Memory.BlockZh(tip.Block)), c.Ink3,
                         c);
            }
          }
        });
  });
}

}  // namespace kuvo::features::english
