// Code blocks of the markdown view: renderer dispatch, the per-block state,
// incremental highlighting in chunks of 32 lines, the standard box, its
// body and its copy button.

#include "orvo/ui/markdown/code_block.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "orvo/i18n/l10n/l10n.h"
#include "orvo/internal/text/layout.h"
#include "orvo/ui/access/role.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/editor/code_theme.h"
#include "orvo/ui/editor/languages.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/markdown/icons.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/text/rich_text.h"

namespace orvo::markdown {
namespace {

constexpr ui::Align kCodeAlignCentre = 1;
constexpr ui::Align kCodeAlignStretch = 3;
constexpr auto kCopiedFor = std::chrono::seconds(2);
constexpr int kCodeBoldWeight = 600;
// The padding above the lines, and about the height of the standard box's
// header above them, in em.
constexpr float kCodeTopPaddingEm = 0.25f;
constexpr float kCodeHeaderEm = 2;
// Tab stops of code, in columns: indentation with tabs reads as it does in
// most editors.
constexpr int kCodeTabColumns = 4;

size_t chunksFor(int lines) {
  return lines == 0 ? 1 : static_cast<size_t>((lines + kCodeChunkLines - 1) / kCodeChunkLines);
}

// The spans of lines [from, to) of cs in the code colours ct; plain is the
// colour of text outside any token.
void buildCodeChunk(codeChunk& ch, const codeState& cs, int from, int to, const editor::Theme* ct,
                    ui::Color plain) {
  // Neighbours that look alike share one span: the toolkit copies and
  // compares every span of every chunk in each frame.
  auto styled = [&](std::string_view text, editor::TokenKind kind) {
    ui::Color color = plain;
    int weight = 0;
    bool italic = false;
    const auto k = static_cast<size_t>(kind);
    if (ct != nullptr && k < ct->Tokens.size()) {
      const editor::TokenStyle& style = ct->Tokens[k];
      color = ct->TokenColor(kind);
      if (style.Bold) weight = kCodeBoldWeight;
      italic = style.Italic && !style.Bold;
    }
    if (!ch.spans.empty()) {
      ui::Span& last = ch.spans.back();
      if (last.Color == color && last.Weight == weight && last.Italic == italic) {
        last.Text += text;
        return;
      }
    }
    ui::Span& s = ch.spans.emplace_back();
    s.Text = std::string(text);
    s.Color = color;
    s.Weight = weight;
    s.Italic = italic;
  };
  ch.spans.clear();
  for (int j = from; j < to; j++) {
    if (j > from) styled("\n", editor::TokenKind::Text);
    const std::string& line = cs.lines[static_cast<size_t>(j)];
    const auto len = static_cast<int64_t>(line.size());
    int64_t at = 0;
    for (const editor::Token& t : cs.toks[static_cast<size_t>(j)]) {
      const int64_t end = std::min(t.End, len);
      if (end <= at) continue;
      styled(std::string_view(line).substr(static_cast<size_t>(at), static_cast<size_t>(end - at)),
             t.Kind);
      at = end;
    }
    if (at < len)
      styled(std::string_view(line).substr(static_cast<size_t>(at)), editor::TokenKind::Text);
  }
  // An empty chunk still has the height of a line.
  if (ch.spans.empty()) styled(" ", editor::TokenKind::Text);
  ch.ok = true;
  ch.builds++;
}

// The columns a line of code takes in a monospace font: a tab up to the next
// stop, East Asian wide and full-width characters two, combining marks
// none, every other one.
int lineColumns(std::string_view line) {
  int columns = 0;
  const auto n = static_cast<int32_t>(line.size());
  for (int32_t at = 0; at < n;) {
    UChar32 c = 0;
    U8_NEXT(line.data(), at, n, c);
    if (c == '\t') {
      columns += kCodeTabColumns - columns % kCodeTabColumns;
      continue;
    }
    // ASCII, or a broken byte, which shows as one replacement character.
    if (c < 0x80) {
      columns++;
      continue;
    }
    if ((U_GET_GC_MASK(c) & (U_GC_MN_MASK | U_GC_ME_MASK)) != 0) continue;
    const auto width =
        static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
    columns += width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
  }
  return columns;
}

// The estimated height of lines [from, from + n) of cs: one line pitch each,
// or when they wrap at inner points, as many as their columns fill.
float chunkHeight(const codeState& cs, int from, int n, bool wrap, float inner, float advance,
                  float pitch) {
  if (!wrap) return static_cast<float>(std::max(n, 1)) * pitch;
  const float perLine = std::max(1.0f, std::floor(inner / advance));
  float lines = 0;
  for (int j = from; j < from + n; j++) {
    const auto columns = static_cast<float>(lineColumns(cs.lines[static_cast<size_t>(j)]));
    lines += std::max(1.0f, std::ceil(columns / perLine));
  }
  return std::max(lines, 1.0f) * pitch;
}

}  // namespace

ui::Element viewState::codeBlock(const ui::Context& ctx, int i) {
  const parser::Block& b = doc->Block(i);
  CodeBlockView v;
  v.Language = std::string(b.Language());
  v.Info = std::string(b.Info());
  v.Open = b.Open;
  v.Index = i;
  v.st = this;
  if (o != nullptr) {
    if (auto it = o->Code.find(v.Language); it != o->Code.end() && it->second) {
      return ui::Column(ctx).Children([&] { it->second(ctx, v); });
    }
    if (o->CodeBlock) return ui::Column(ctx).Children([&] { o->CodeBlock(ctx, v); });
  }
  return DefaultCodeBlock(ctx, v);
}

codeState& viewState::codeStateOf(int i) {
  const parser::Block& b = doc->Block(i);
  const std::string_view lang = b.Language();
  codeState& cs = codes[b.Start];
  if (cs.lang == lang) return cs;
  // The info string is still streaming in, or the text changed under the
  // same start: highlighting starts over in the new language.
  cs = codeState{};
  cs.lang = std::string(lang);
  if (const editor::Language* known = editor::LanguageNamed(lang)) cs.tok = known->Tokenizer;
  return cs;
}

void viewState::highlight(codeState& cs, int i) {
  const int m = doc->LineCount(i);
  const int stored = static_cast<int>(cs.lines.size());
  // While the document has only grown, an append reaches no line of the
  // block before its last, which may grow or turn out to be the closing
  // fence: the lines are compared from the one before it. A frame of a long
  // block does not look at all its lines.
  int k = cs.edits == doc->Edits() ? std::max(0, std::min(stored, m) - 2) : 0;
  cs.edits = doc->Edits();
  while (k < m && k < stored && doc->Line(i, k).Text() == cs.lines[static_cast<size_t>(k)]) k++;
  const size_t count = chunksFor(m);
  if (k == m && stored == m && cs.chunks.size() == count) return;

  cs.lines.resize(static_cast<size_t>(k));
  cs.ends.resize(static_cast<size_t>(k));
  cs.toks.resize(static_cast<size_t>(k));
  uint64_t state = k > 0 ? cs.ends.back() : 0;
  for (int j = k; j < m; j++) {
    const parser::SourceLine source = doc->Line(i, j);
    const std::string_view line = source.Text();
    std::vector<editor::Token> toks;
    if (cs.tok != nullptr) state = cs.tok->Tokenize(line, state, &toks);
    cs.lines.emplace_back(line);
    cs.ends.push_back(state);
    cs.toks.push_back(std::move(toks));
    codeLines++;
  }

  // The chunks from the one holding the first changed line are drawn again
  // when they show.
  cs.chunks.resize(count);
  for (size_t c = static_cast<size_t>(k / kCodeChunkLines); c < count; c++) {
    codeChunk& ch = cs.chunks[c];
    const int from = static_cast<int>(c) * kCodeChunkLines;
    const int to = std::min(m, from + kCodeChunkLines);
    ch.n = to - from;
    ch.columns = 0;
    for (int j = from; j < to; j++)
      ch.columns = std::max(ch.columns, lineColumns(cs.lines[static_cast<size_t>(j)]));
    ch.ok = ch.widthLaid = false;
    ch.rev++;
  }
}

void viewState::dropCodeChunks() {
  // The chunks stay, marked stale, so that their build counts carry on; the
  // new theme may draw code in another size.
  for (auto& [start, cs] : codes) {
    for (codeChunk& c : cs.chunks) {
      c.ok = c.widthLaid = false;
      c.rev++;
    }
  }
  codeAdvance = 0;
}

float viewState::codeDigitWidth(const ui::Context& ctx) {
  if (codeAdvance > 0) return codeAdvance;
  const float size = th.CodeSize * th.FontSize;
  float w = 0;
  if (ui::engine* rt = ctx.usable(); rt != nullptr) {
    const ui::Span digits{.Text = "0000000000", .Font = th.CodeFont, .Size = size};
    w = ui::measureSpansWidth(*rt, rt->passTheme, {&digits, 1}) / 10;
  }
  // A text system that measures nothing still leaves the estimates the
  // advance of a usual monospace font.
  codeAdvance = w > 0 ? w : 0.6f * size;
  return codeAdvance;
}

void viewState::codeChunks(const ui::Context& ctx, codeState& cs, int i, ui::Element lines,
                           bool wrap) {
  const float s = th.FontSize;
  const float pitch = th.CodeLineHeight * th.CodeSize * s;
  const float p = th.CodeBlockPadding * s;
  const ui::engine* rt = ctx.alive();
  // Where the lines start in the column: where the last frame's layout put
  // them, else the estimate of the blocks above them in the run and of the
  // standard box's header. Outside a run (no place to start from) every
  // chunk is built.
  const bool builtBefore = cs.linesFrame != 0 && cs.linesFrame + 1 == frames;
  std::optional<float> top;
  float inner = width - 2 * p - 2;
  if (builtBefore && placed && rt != nullptr) {
    auto laid = rt->states.find(cs.linesId);
    if (laid != rt->states.end() && (laid->second->w > 0 || laid->second->h > 0)) {
      const ui::state& ls = *laid->second;
      top = (ls.world.Point(ls.x, ls.y).Y - placedY) / scale;
      inner = ls.w - 2 * p;
    }
  }
  const bool guessed = !top && runBlock >= 0;
  if (guessed) top = estimatedTop(i) + kCodeHeaderEm * s;
  cs.linesId = lines.ID();
  cs.linesFrame = frames;
  inner = std::max(inner, 1.0f);

  const int last = static_cast<int>(cs.chunks.size()) - 1;
  int pinnedFrom = cs.pinFrom, pinnedTo = cs.pinTo;
  const int64_t key = orderKey(i);
  pinAcross(selFrom, selTo, key, key + 1, last, pinnedFrom, pinnedTo);
  const float advance = codeDigitWidth(ctx);
  const float at = wrap ? inner : 0;
  const editor::Theme* ct = th.CodeColors.get();
  const ui::Color plain = ct != nullptr ? ct->Text : th.Text;
  const int start = doc->Block(i).Start;
  float y = top.value_or(0) + kCodeTopPaddingEm * s;
  leftOutRuns gap;
  bool left = false, estimatedBefore = false;
  for (int c = 0; c <= last; c++) {
    codeChunk& ch = cs.chunks[static_cast<size_t>(c)];
    chunkExtent& ce = ch.extent;
    const int from = c * kCodeChunkLines;
    // A chunk built in the last frame keeps that height while its lines
    // grow, as it is laid out again if it shows; left out, it counts at the
    // estimate of its lines, as one unknown or changed while left out does.
    const bool other = ce.version != ch.rev || ce.width != at;
    auto estimateChunk = [&] {
      ce.estimate(chunkHeight(cs, from, ch.n, wrap, inner, advance, pitch), 1, ch.rev, at);
    };
    if (!ce.known || (other && !ce.kept(frames))) estimateChunk();
    if (top &&
        !buildsRun(y, ce.height, viewTop, viewBottom, tailTop, c, pinnedFrom, pinnedTo, -1, last)) {
      if (other && ce.kept(frames)) estimateChunk();
      const float w = wrap ? 0 : ch.widthLaid ? ch.width : static_cast<float>(ch.columns) * advance;
      gap.add(c, ce.height, w);
      left = true;
      itemsEstimated = itemsEstimated || estimatedBefore;
      if (cs.remeasured.before(static_cast<size_t>(c), frames)) itemsRemeasured = true;
      y += ce.height;
      continue;
    }
    gap.close(ctx);
    estimatedBefore = estimatedBefore || ce.firstAtEstimate(frames);
    if (!ch.ok) buildCodeChunk(ch, cs, from, from + ch.n, ct, plain);
    // Keyed by its place, so that a chunk keeps its element (a selection's
    // end, the layout memo's boxes) when chunks before it are left out.
    ui::Context keyed = ctx;
    keyed.Key(ui::Key(c));
    ui::Element text = ui::RichTextSpans(keyed, ch.spans);
    if (!wrap) text.NoWrap();
    elems.push_back(elemInfo{text.ID(), i, from});
    ce.id = text.ID();
    ce.builtVersion = ch.rev;
    ce.builtWidth = at;
    ce.builtFrame = frames;
    boundCode.emplace_back(start, static_cast<size_t>(c));
    codeChunksBuilt++;
    y += ce.height;
  }
  gap.close(ctx);
  if (left) {
    itemsLeft = true;
    // The first frame of a block placed its chunks by estimates: the next
    // one builds those its layout shows. (Lines that a layout left without
    // a size ask for no frame after that one.)
    if (guessed && !builtBefore) itemsRemeasured = true;
  }
}

bool viewState::measureCodeChunk(const ui::Context& ctx, codeChunk& ch) {
  const uint64_t id = ch.extent.id;
  const bool changed = measureRun(ctx, ch.extent, /*calibrates=*/false);
  // The width of lines laid out without wrapping, in the chunk's current
  // lines and theme, stands for it while it is left out.
  const ui::engine* rt = ctx.alive();
  if (rt == nullptr || id == 0 || !ch.extent.measured || ch.extent.version != ch.rev ||
      ch.extent.width != 0)
    return changed;
  auto found = rt->states.find(id);
  if (found == rt->states.end()) return changed;
  if (const text::Layout* l = found->second->lay.tl.get(); l != nullptr) {
    ch.width = l->Width;
    ch.widthLaid = true;
  }
  return changed;
}

ui::Element DefaultCodeBlock(const ui::Context& ctx, const CodeBlockView& v) {
  const Theme& th = v.st->th;
  const float s = th.FontSize;
  const float p = th.CodeBlockPadding * s;
  return ui::Column(ctx)
      .Direction(ui::Direction::kLeftToRight)
      .Background(th.CodeBlockBackground)
      .Border(1, th.CodeBlockBorder)
      .Radius({th.CodeBlockRadius})
      .AlignSelf(kCodeAlignStretch)
      .Clip()
      .Role(ui::RoleGroup)
      .Label(v.Language.empty() ? std::string("Code") : "Code, " + v.Language)
      .Children([&] {
        ui::Row(ctx)
            .AlignItems(kCodeAlignCentre)
            .Padding({0.35f * s, 0.4f * s, 0, p})
            .Children([&] {
              ui::Text(ctx, v.Language).FontSize(0.8f * s).TextColor(th.Muted).Unselectable();
              ui::Spacer(ctx);
              v.CopyButton(ctx);
            });
        v.Body(ctx);
      });
}

ui::Element CodeBlockView::Body(const ui::Context& ctx) const {
  codeState& cs = st->codeStateOf(Index);
  st->highlight(cs, Index);
  const Theme& th = st->th;
  const float s = th.FontSize;
  const float p = th.CodeBlockPadding * s;
  const bool wrap = st->o != nullptr && st->o->WrapCode;
  ui::Element box = wrap ? ui::Column(ctx) : ui::ScrollHorizontal(ctx);
  box.Direction(ui::Direction::kLeftToRight)
      .AlignSelf(kCodeAlignStretch)
      .Font(th.CodeFont)
      .FontSize(th.CodeSize * s)
      .LineHeight(th.CodeLineHeight)
      .TabSize(kCodeTabColumns);
  box.Children([&] {
    ui::Element lines = ui::Column(ctx).Padding({kCodeTopPaddingEm * s, p, p, p});
    if (!wrap) lines.Shrink(0);
    lines.Children([&] { st->codeChunks(ctx, cs, Index, lines, wrap); });
  });
  return box;
}

ui::Element CodeBlockView::CopyButton(const ui::Context& ctx) const {
  codeState& cs = st->codeStateOf(Index);
  const Theme& th = st->th;
  const float s = th.FontSize;
  const base::TimePoint now = ctx.Now();
  const bool copied = cs.copiedAt != base::TimePoint() && now - cs.copiedAt < kCopiedFor;
  const l10n::Messages texts(std::string(ctx.Locale()));
  ui::Element button = ui::ButtonBase(ctx)
                           .Padding({0.2f * s, 0.45f * s, 0.2f * s, 0.45f * s})
                           .Radius({5})
                           .Gap(0.3f * s)
                           .Label(texts.CopyCode())
                           .Disabled(Open);
  if (button.Hovered() && !Open) button.Background(th.Text.Alpha(0.08f));
  button.Children([&] {
    ui::Icon(ctx, copied ? &checkIcon() : &copyIcon())
        .Size(0.95f * s, 0.95f * s)
        .TextColor(th.Muted);
    ui::Text(ctx, copied ? texts.Copied() : texts.Copy()).FontSize(0.8f * s).TextColor(th.Muted);
  });
  if (button.Clicked()) {
    ctx.Services().WriteClipboard(Code());
    cs.copiedAt = now;
    ctx.After(kCopiedFor);
  } else if (copied) {
    // A frame's wake-up replaces the one before it, so every frame in the
    // copied state asks again for the frame that turns the word back.
    ctx.After(cs.copiedAt + kCopiedFor - now);
  }
  return button;
}

std::string CodeBlockView::Code() const { return st->doc->Lines(Index); }

}  // namespace orvo::markdown
