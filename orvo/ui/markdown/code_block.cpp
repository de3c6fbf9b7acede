// Code blocks of the markdown view: renderer dispatch, the per-block state,
// incremental highlighting in chunks of 32 lines, the standard box, its
// body and its copy button.

#include "orvo/ui/markdown/code_block.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "orvo/i18n/l10n/l10n.h"
#include "orvo/ui/access/role.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/editor/code_theme.h"
#include "orvo/ui/editor/languages.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/markdown/icons.h"
#include "orvo/ui/markdown/state.h"

namespace orvo::markdown {
namespace {

constexpr ui::Align kCodeAlignCentre = 1;
constexpr ui::Align kCodeAlignStretch = 3;
constexpr auto kCopiedFor = std::chrono::seconds(2);
constexpr int kCodeBoldWeight = 600;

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
  ch.n = to - from;
  ch.ok = true;
  ch.builds++;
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
  int k = 0;
  while (k < m && k < stored && doc->Line(i, k).Text() == cs.lines[static_cast<size_t>(k)]) k++;
  const size_t count = chunksFor(m);
  const bool drawn = std::ranges::all_of(cs.chunks, [](const codeChunk& c) { return c.ok; });
  if (k == m && stored == m && cs.chunks.size() == count && drawn) return;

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

  cs.chunks.resize(count);
  for (size_t c = static_cast<size_t>(k / kCodeChunkLines); c < count; c++) cs.chunks[c].ok = false;
  const editor::Theme* ct = th.CodeColors.get();
  const ui::Color plain = ct != nullptr ? ct->Text : th.Text;
  for (size_t c = 0; c < count; c++) {
    if (cs.chunks[c].ok) continue;
    const int from = static_cast<int>(c) * kCodeChunkLines;
    buildCodeChunk(cs.chunks[c], cs, from, std::min(m, from + kCodeChunkLines), ct, plain);
  }
}

void viewState::dropCodeChunks() {
  // The chunks stay, marked stale, so that their build counts carry on.
  for (auto& [start, cs] : codes) {
    for (codeChunk& c : cs.chunks) c.ok = false;
  }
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
      .LineHeight(th.CodeLineHeight);
  box.Children([&] {
    ui::Element lines = ui::Column(ctx).Padding({0.25f * s, p, p, p});
    if (!wrap) lines.Shrink(0);
    lines.Children([&] {
      for (size_t c = 0; c < cs.chunks.size(); c++) {
        ui::Element text = ui::RichTextSpans(ctx, cs.chunks[c].spans);
        if (!wrap) text.NoWrap();
        st->elems.push_back(elemInfo{text.ID(), Index, static_cast<int>(c) * kCodeChunkLines});
      }
    });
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
