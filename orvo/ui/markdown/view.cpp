// The markdown view's build pass: the frame steps (document, theme, reveal,
// anchor, selection and copying) and the element of every block kind, lists
// and footnotes, tables and image rows. The flow of top-level runs, built
// near the window and estimated elsewhere, is in flow.cpp.

#include "orvo/ui/markdown/view.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory_resource>
#include <unordered_map>
#include <utility>

#include "base/go.h"
#include "base/print_once.h"
#include "base/std_log.h"
#include "base/utf8.h"
#include "orvo/i18n/l10n/l10n.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/markdown/anchors.h"
#include "orvo/ui/markdown/measures.h"
#include "orvo/ui/markdown/parser/html.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/scroll/scroll.h"
#include "orvo/ui/shapes/path.h"
#include "orvo/ui/text/rich_text.h"
#include "orvo/ui/widgets/menu.h"

namespace orvo::markdown {
namespace {

constexpr std::string_view kStateKey = "orvo.markdown.view";
constexpr parser::Extensions kDefaultExtensions = 63;

constexpr ui::Align kAlignStart = 0;
constexpr ui::Align kAlignCentre = 1;
constexpr ui::Align kAlignEnd = 2;
constexpr ui::Align kAlignStretch = 3;

// Says once per process that a facility the view would use has not landed.
void missingOnce(std::string_view what) {
  base::PrintOnce("markdown: " + std::string(what) + " is not available");
}

std::string trimNewlines(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Spans by their every field, for a table's memo of measured widths.
struct spanHash {
  size_t operator()(const ui::Span& s) const {
    size_t h = std::hash<std::string_view>()(s.Text);
    auto mixIn = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mixIn(std::hash<std::string_view>()(s.Font));
    mixIn(std::hash<float>()(s.Size));
    mixIn(static_cast<size_t>(s.Weight) * 2 + (s.Italic ? 1 : 0));
    return h;
  }
};
using spanWidths = std::pmr::unordered_map<ui::Span, float, spanHash>;

// The text of a cell that is one inline link, "[text](destination)", whose
// text is plain (parser::PlainInlines, and not a footnote's "^") and whose
// destination is printable ASCII with no space, bracket, quote, backslash,
// pipe, backtick or dollar (nothing that could start a code span or math, or
// end the destination), so that it parses as a link whatever it leads to;
// empty for any other cell.
std::string_view plainLinkText(std::string_view cell) {
  if (cell.size() < 5 || cell.front() != '[' || cell.back() != ')') return {};
  const size_t close = cell.find(']');
  if (close == std::string_view::npos || close + 1 >= cell.size() || cell[close + 1] != '(')
    return {};
  const std::string_view text = cell.substr(1, close - 1);
  const std::string_view dest = cell.substr(close + 2, cell.size() - close - 3);
  if (text.empty() || text.front() == '^' || !parser::PlainInlines(text) || dest.empty()) return {};
  const bool plainDest = std::all_of(dest.begin(), dest.end(), [](char c) {
    return c > 0x20 && c < 0x7F &&
           std::string_view("()<>[]\\\"'|`$").find(c) == std::string_view::npos;
  });
  return plainDest ? text : std::string_view();
}

std::string lowerRunes(std::string_view s) {
  std::string out;
  for (const base::RuneAt& at : base::Runes(s)) {
    base::AppendRune(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(at.rune))));
  }
  return out;
}

}  // namespace

std::string imagePlaceholder(std::string_view locale, std::string_view description) {
  return description.empty() ? l10n::Messages(std::string(locale)).Image()
                             : std::string(description);
}

viewState* stateOf(ui::Element column) {
  return ui::Local<viewState>(column, kStateKey, [] { return viewState{}; });
}

ui::Element View(const ui::Context& ctx, std::string_view source, const Options* o) {
  return build(ctx, source, o, /*streaming=*/false);
}

ui::Element View(const ui::Context& ctx, std::string_view source, uint64_t version,
                 const Options* o) {
  return build(ctx, source, o, /*streaming=*/false, version);
}

ui::Element build(const ui::Context& ctx, std::string_view source, const Options* opts,
                  bool streaming, uint64_t version) {
  static const Options kZeroOptions;
  const Options& o = opts != nullptr ? *opts : kZeroOptions;
  ui::Element col = ui::Column(ctx);
  viewState* st = stateOf(col);
  if (st == nullptr) return col;
  st->o = &o;

  const parser::Extensions ext = o.Extensions != 0 ? o.Extensions : kDefaultExtensions;
  bool reset = false;
  if (st->doc == nullptr || st->ext != ext) {
    st->doc = std::make_unique<parser::Document>(ext);
    st->ext = ext;
    st->paras.clear();
    st->tables.clear();
    st->codes.clear();
    reset = true;
  }
  st->theme(ctx);

  // The caller's version of the text, with its buffer and size, names the
  // text of the last frame: the same three need no look at the text.
  const bool same = version != 0 && version == st->sourceVersion &&
                    source.data() == st->sourceData && source.size() == st->sourceSize;
  st->sourceVersion = version;
  st->sourceData = source.data();
  st->sourceSize = source.size();
  const auto [shown, more] = st->reveal.step(ctx, source, streaming, o.Reveal, same);
  st->doc->SetStreaming(streaming || more);
  const std::string_view prefix = source.substr(0, static_cast<size_t>(shown));
  const std::string_view current = st->doc->Source();
  // The document holds what the last frame showed, a prefix of the last
  // text: when this text extends that one and shows no less, it is an
  // append, known without comparing the answer again.
  const bool grew = st->reveal.extended && prefix.size() >= current.size();
  if (!grew && prefix.size() >= current.size()) st->reveal.compared += current.size();
  if (!grew && (prefix.size() < current.size() || prefix.substr(0, current.size()) != current)) {
    st->clearParas();
    st->tables.clear();
    st->codes.clear();
    reset = true;
  }
  if (reset) {
    // The blocks are numbered anew: no run's height, no top-level block and
    // no footnote number holds.
    st->chunks.clear();
    st->tops.clear();
    st->runStart.clear();
    st->runShows.clear();
    st->boundRuns.clear();
    st->lists.clear();
    st->boundItems.clear();
    st->boundCode.clear();
    st->notes.clear();
    st->noteDefs.clear();
    st->noteLabels.clear();
  }
  const base::Result<void> set =
      grew ? st->doc->Append(prefix.substr(current.size())) : st->doc->Set(prefix);
  if (!set) {
    // Only a text of 2 GB or more is refused; the view keeps what it shows.
    missingOnce("a source of 2 GB or more");
  }
  st->sb.d = st->doc.get();

  if ((!o.Anchor.empty() && reset) || o.Anchor != st->anchor ||
      o.AnchorVersion != st->anchorVersion) {
    std::string_view name = o.Anchor;
    if (name.starts_with('#')) name.remove_prefix(1);
    st->scrollTo = o.Anchor.empty() ? -1 : st->headingNamed(name);
    st->anchor = o.Anchor;
    st->anchorVersion = o.AnchorVersion;
  }
  st->fade = st->reveal.fader(ctx, o.Reveal);

  const Theme& th = st->th;
  col.FontSize(th.FontSize).LineHeight(th.LineHeight).TextColor(th.Text);
  if (!th.Font.empty()) col.Font(th.Font);
  if (!o.ShareSelection) {
    col.Selectable().CopyData(
        [st](const std::vector<ui::SelectedText>& sel) { return st->copyData(sel); });
    bool asMarkdown = col.Shortcut(platform::ModSuper | platform::ModShift, platform::KeyC);
    // The menu is built only when asked for or chosen from, so its label is
    // looked up then, not in every frame.
    col.ContextMenu([&asMarkdown, &ctx](ui::Menu* m) {
      m->EditItems();
      const std::string label = l10n::Messages(std::string(ctx.Locale())).CopyAsMarkdown();
      if (m->Item(label).Chosen()) asMarkdown = true;
    });
    if (asMarkdown) {
      ctx.Services().WriteClipboardData(markdownData(st->copyMarkdown(col.SelectedTexts())));
    }
  }
  st->pinSelection(ctx);
  st->elems.clear();
  // Footnote definitions are looked for again only when the text changed:
  // a frame that scrolls does not walk a long answer's blocks.
  const int tail = st->topLevel();
  const bool changed = reset || st->doc->Source().size() != st->numbered;
  // A reference reads as its note's number once the note is defined, and as
  // written before: runs laid out before a number came, went or moved held
  // text of another length, and count at those heights as estimates now.
  // The flow still measures the runs the last frame laid out, under the old
  // numbers: it marks those stale, to be measured again once laid out.
  st->notesRenumbered = st->numberNotes(changed ? tail : st->doc->Len());
  if (st->notesRenumbered) st->unmeasureRuns();
  st->numbered = st->doc->Source().size();
  const bool moved = st->locate(ctx, col);
  col.Children([&] {
    st->flow(ctx);
    st->footnotes(ctx);
  });
  // Runs were left out by where the column and the runs lay in the last
  // frame; once the column moved, or a run above a left-out one turned out
  // taller or shorter, the next frame builds those the new places show.
  const bool left = st->lastLeftOut >= 0 || st->itemsLeft;
  // So does a frame that built a run for the first time at its estimate
  // with runs after it, left out or built, which its height measured moves
  // into or out of the window: the next one measures it.
  const bool movesLater = st->estimatedBuilt < static_cast<int>(st->chunks.size()) - 1;
  if (more || !st->reveal.marks.empty() || (left && moved) ||
      (st->lastLeftOut >= 0 && st->remeasured < st->lastLeftOut) ||
      (st->itemsLeft && st->itemsRemeasured) || movesLater || st->itemsEstimated)
    ctx.AnimationFrame();
  return col;
}

void viewState::theme(const ui::Context& ctx) {
  // The toolkit's theme is read where it lives, and the caller's override is
  // compared with the copy it was last resolved from: nearly every frame
  // changes neither, and a copy of the one and a resolving of the other for
  // every answer on screen in every frame was a fair part of a still chat.
  static const ui::Theme noTheme{};
  const ui::engine* rt = ctx.usable();
  const ui::Theme& t = rt != nullptr ? rt->passTheme : noTheme;
  const uint64_t version = rt != nullptr ? rt->passThemeVersion : 0;
  const bool known = hasDefault && version == uiThVersion;
  const bool fresh = !known && (!hasDefault || !(t == uiTh));
  if (fresh) {
    uiTh = t;
    def = DefaultTheme(t);
    hasDefault = true;
  }
  uiThVersion = version;
  const Theme* over = o != nullptr ? o->Theme : nullptr;
  const bool sameOver = over == nullptr ? !hasOver : hasOver && *over == overTh;
  if (fresh || !sameOver) {
    hasOver = over != nullptr;
    if (hasOver) overTh = *over;
    Theme resolved = resolve(over, def);
    if (!(resolved == th)) {
      th = std::move(resolved);
      clearParas();
      dropCodeChunks();
      themes++;
    }
  }
  sb.d = doc.get();
  sb.th = &th;
}

float viewState::marginBefore(int i, bool tight, flowStep& f) const {
  const float em = th.FontSize;
  const parser::Kind kind = doc->Block(i).Kind;
  const int level = doc->Block(i).Level;
  float margin = 0;
  if (!f.first) {
    margin = (tight ? th.ItemSpacing : th.BlockSpacing) * em;
    if (f.prevHeading > 0) margin = th.Headings[static_cast<size_t>(f.prevHeading - 1)].Bottom * em;
    if (kind == parser::KindHeading)
      margin = std::max(margin, th.Headings[static_cast<size_t>(level - 1)].Top * em);
  }
  f.first = false;
  f.prevHeading = kind == parser::KindHeading ? level : 0;
  return margin;
}

void viewState::place(const ui::Context& ctx, int i, float margin, const spanStyle& base) {
  const float em = th.FontSize;
  ui::Element e = block(ctx, i, base);
  fadeIn(e, i);
  const float below = doc->Block(i).Kind == parser::KindThematicBreak ? 0.25f * em : 0;
  if (margin > 0) e.Margin({margin, 0, below, 0});
  if (i == scrollTo) {
    e.ScrollIntoView(std::initializer_list<ui::ScrollIntoViewOptions>{});
    scrollTo = -1;
    scrolls++;
  }
}

void viewState::blocks(const ui::Context& ctx, int parent, bool tight, const spanStyle& base) {
  flowStep f;
  const int end = doc->Block(parent).Next;
  for (int i = parent + 1; i < end; i = doc->Block(i).Next) {
    if (doc->Block(i).Kind == parser::KindFootnoteDefinition) continue;
    place(ctx, i, marginBefore(i, tight, f), base);
  }
}

ui::Element viewState::block(const ui::Context& ctx, int i, const spanStyle& base) {
  if (o == nullptr || !o->Block) return defaultBlock(ctx, i, base);
  ui::Element col = ui::Column(ctx);
  col.Children([&] {
    if (!o->Block(ctx, *doc, i)) defaultBlock(ctx, i, base);
  });
  return col;
}

ui::Element viewState::defaultBlock(const ui::Context& ctx, int i, const spanStyle& base) {
  const float em = th.FontSize;
  const parser::Block& b = doc->Block(i);
  switch (b.Kind) {
    case parser::KindParagraph:
      if (imagesOnly(doc->Inlines(i))) return images(ctx, i);
      return paragraph(ctx, i, base);
    case parser::KindHeading: {
      const HeadingStyle& hs = th.Headings[static_cast<size_t>(std::clamp(b.Level, 1, 6) - 1)];
      const int level = b.Level;
      spanStyle style = base;
      style.weight = hs.Weight;
      style.color = hs.Color;
      style.size = hs.Size * em;
      ui::Element e = paragraph(ctx, i, style).Role(ui::RoleHeading).Level(level);
      if (hs.Rule) e.BorderWidth({0, 0, 1, 0}).BorderColor(th.Rule).Padding({0, 0, 0.3f * em, 0});
      return e;
    }
    case parser::KindThematicBreak:
      return ui::Box(ctx)
          .Height(1)
          .Background(th.Rule)
          .AlignSelf(kAlignStretch)
          .Margin({0.25f * em, 0, 0.25f * em, 0});
    case parser::KindCodeBlock:
      return codeBlock(ctx, i);
    case parser::KindHTMLBlock: {
      const std::string html = trimNewlines(doc->Lines(i));
      if (o != nullptr && o->HTML) return ui::Column(ctx).Children([&] { o->HTML(ctx, html); });
      ui::Element e =
          ui::Text(ctx, html).Font(th.CodeFont).FontSize(th.CodeSize * em).TextColor(th.Muted);
      elems.push_back(elemInfo{e.ID(), i, 0});
      return e;
    }
    case parser::KindQuote: {
      spanStyle style = base;
      style.color = th.QuoteText;
      const float padding = 0.85f * em;
      ui::Element quote = ui::Column(ctx)
                              .BorderStartWidth(th.QuoteBarWidth)
                              .BorderColor(th.QuoteBar)
                              .PaddingStart(padding)
                              .TextColor(th.QuoteText);
      return quote.Children([&] {
        if (!longList(i)) {
          blocks(ctx, i, /*tight=*/false, style);
          return;
        }
        // A long quote builds its blocks near the viewport only, in runs as
        // a long list builds its items.
        const std::vector<int>& children = itemsOf(i);
        auto before = [&](size_t k) {
          if (k == 0) return flowStep{};
          const parser::Block& prev = doc->Block(children[k - 1]);
          return flowStep{false, prev.Kind == parser::KindHeading ? prev.Level : 0};
        };
        const float textWidth = width - padding - th.QuoteBarWidth;
        auto estimateChild = [&](size_t k) {
          flowStep f = before(k);
          return estimate(children[k], marginBefore(children[k], /*tight=*/false, f), textWidth);
        };
        auto child = [&](size_t k) {
          const int c = children[k];
          if (doc->Block(c).Kind == parser::KindFootnoteDefinition) return;
          flowStep f = before(k);
          place(ctx, c, marginBefore(c, /*tight=*/false, f), style);
        };
        listItems(ctx, quote, i, itemsTop(ctx, i), children, estimateChild, child);
      });
    }
    case parser::KindList:
      return list(ctx, i, base);
    case parser::KindTable:
      return table(ctx, i, base);
    case parser::KindMathBlock: {
      const std::string tex = trimNewlines(doc->Lines(i));
      if (o != nullptr && o->Math) return ui::Column(ctx).Children([&] { o->Math(ctx, tex); });
      return ui::ScrollHorizontal(ctx).AlignSelf(kAlignStretch).Children([&] {
        const float automatic = std::numeric_limits<float>::infinity();
        ui::Element e = ui::Text(ctx, tex)
                            .Font(th.CodeFont)
                            .FontSize(th.CodeSize * em)
                            .TextColor(th.Muted)
                            .NoWrap()
                            .Margin({0, automatic, 0, automatic});
        elems.push_back(elemInfo{e.ID(), i, 0});
      });
    }
    case parser::KindRoot:
    case parser::KindItem:
    case parser::KindTableRow:
    case parser::KindTableCell:
    case parser::KindFootnoteDefinition:
      break;
  }
  return ui::Box(ctx);
}

ui::Element viewState::paragraph(const ui::Context& ctx, int i, const spanStyle& base) {
  const para& p = paraOf(i, base);
  ui::Element e;
  if (p.pieces.empty()) {
    e = ui::Text(ctx, "");
  } else {
    const bool plainFirst = p.pieces.front().link == kNoLink;
    const std::span<const ui::Span> own =
        plainFirst ? p.spansOf(p.pieces.front()) : std::span<const ui::Span>();
    e = ui::RichTextSpans(ctx, own).Children([&] {
      for (size_t k = plainFirst ? 1 : 0; k < p.pieces.size(); k++)
        pieceElement(ctx, i, p.spansOf(p.pieces[k]), p.pieces[k].link);
    });
  }
  if (!p.objects.empty()) {
    e.DrawObjects([objects = p.objects](ui::Painter& painter, int pos, ui::Rect r) {
      auto it = std::lower_bound(objects.begin(), objects.end(), pos,
                                 [](const mathObject& m, int v) { return m.rune < v; });
      if (it != objects.end() && it->rune == pos && it->draw) it->draw(painter, r);
    });
  }
  elems.push_back(elemInfo{e.ID(), i, -1});
  return e;
}

ui::Element viewState::pieceElement(const ui::Context& ctx, int i, std::span<const ui::Span> spans,
                                    int key) {
  auto runs = [&] { ui::RichTextSpans(ctx, spans); };
  if (key == kNoLink) return ui::RichTextSpans(ctx, spans);
  const std::span<const parser::Inline> in = doc->Inlines(i);
  if (key >= 0) return link(ctx, in[static_cast<size_t>(key)], runs);
  const std::string_view label = in[static_cast<size_t>(-key - 2)].Text;
  ui::Element e = ui::Link(ctx, "", "").TextColor(th.Link).Children(runs);
  if (e.Clicked()) {
    if (std::optional<int> def = doc->Footnote(label)) {
      scrollTo = *def;
      ctx.AnimationFrame();
    }
  }
  return e;
}

ui::Element viewState::link(const ui::Context& ctx, const parser::Inline& in,
                            const std::function<void()>& children) {
  // The document's own bytes, which outlive the frame's build.
  const std::string_view dest = in.Dest;
  ui::Element e;
  if (in.Pending) {
    e = ui::Link(ctx, "", "");
  } else if (o != nullptr && o->OnLink) {
    e = ui::Link(ctx, "", "");
    if (e.Clicked()) o->OnLink(dest);
  } else if (dest.starts_with('#')) {
    e = ui::Link(ctx, "", "");
    if (e.Clicked()) {
      scrollTo = headingNamed(dest.substr(1));
      ctx.AnimationFrame();
    }
  } else if (ui::Router* router = ctx.Router(); router != nullptr &&
                                                !linkAllowed(dest, Routed::No) &&
                                                linkAllowed(dest, Routed::Yes)) {
    // A relative link inside a routed page navigates that page's router.
    e = ui::Link(ctx, "", "");
    if (e.Clicked()) router->Push(dest);
  } else {
    e = ui::Link(ctx, "", linkAllowed(dest, Routed::No) ? dest : std::string_view());
  }
  e.TextColor(th.Link).Children(children);
  const bool describes =
      !in.Title.empty() || (!in.Auto && !in.Pending && !dest.empty() && !dest.starts_with('#'));
  if (describes) e.Tooltip(in.Title.empty() ? dest : in.Title);
  if (o != nullptr && o->LinkMenu && !in.Pending && !dest.empty() && !dest.starts_with('#')) {
    e.ContextMenu([this, &dest](ui::Menu* m) { o->LinkMenu(m, dest); });
  }
  return e;
}

int viewState::headingNamed(std::string_view name) {
  const std::string want = lowerRunes(name);
  for (int i = 1; i < doc->Len(); i++) {
    if (doc->Block(i).Kind != parser::KindHeading) continue;
    if (Slug(parser::PlainText(doc->Inlines(i))) == want) return i;
  }
  return -1;
}

void viewState::fadeIn(ui::Element e, int i) const {
  if (!fade) return;
  const parser::Kind kind = doc->Block(i).Kind;
  if (kind == parser::KindParagraph || kind == parser::KindHeading || kind == parser::KindList)
    return;
  if (const float op = fade(doc->Block(i).Start); op < 1) e.Opacity(op);
}

ui::Element viewState::list(const ui::Context& ctx, int i, const spanStyle& base) {
  const float em = th.FontSize;
  const parser::Block& lb = doc->Block(i);
  const bool ordered = lb.Ordered;
  const bool tight = lb.Tight;
  const int number = lb.Number;
  const int depth = listDepth(*doc, i);
  const bool inRuns = longList(i);
  std::vector<int> few;
  if (!inRuns) {
    for (int item : doc->Children(i)) few.push_back(item);
  }
  const std::vector<int>& items = inRuns ? itemsOf(i) : few;
  float widest = 0;
  if (ordered) {
    // The last item's label, the widest (as widestLabel gives it).
    const std::string label =
        numberLabel(lb, number + std::max(static_cast<int>(items.size()) - 1, 0));
    widest =
        ctx.MeasureText(0, {ui::Span{.Text = label, .Font = th.Font, .Size = th.FontSize}}).first;
  }
  const float width = markerWidth(th, widest);
  const float spacing = (tight ? th.ItemSpacing : th.BlockSpacing) * em;
  auto row = [&](size_t k) {
    const int item = items[k];
    ui::Element r = ui::Row(ctx).Role(ui::RoleListItem).AlignItems(kAlignStart);
    if (k > 0) r.Margin({spacing, 0, 0, 0});
    r.Children([&] {
      std::string label;
      if (doc->Block(item).Task == parser::TaskNone) {
        label = ordered ? numberLabel(doc->Block(i), number + static_cast<int>(k))
                        : std::string(bullet(depth));
      }
      marker(ctx, item, label, width);
      ui::Column(ctx).Grow(1).Shrink(1).MinWidth(0).Children(
          [&] { blocks(ctx, item, tight, base); });
    });
  };
  ui::Element holder = ui::Column(ctx).Role(ui::RoleList);
  return holder.Children([&] {
    if (!inRuns) {
      for (size_t k = 0; k < items.size(); k++) row(k);
      return;
    }
    const float textWidth = this->width - width;
    auto estimateItem = [&](size_t k) {
      return estimate(items[k], k > 0 ? spacing : 0, textWidth);
    };
    listItems(ctx, holder, i, itemsTop(ctx, i), items, estimateItem, row);
  });
}

float viewState::itemsTop(const ui::Context& ctx, int list) const {
  if (list == runBlock) return runTop;
  // Built in the last frame: where its layout put it, in the column's own
  // points.
  auto found = lists.find(list);
  const ui::engine* rt = ctx.alive();
  if (found != lists.end() && found->second.builtFrame + 1 == frames && placed && rt != nullptr) {
    auto laid = rt->states.find(found->second.id);
    if (laid != rt->states.end() && (laid->second->w > 0 || laid->second->h > 0)) {
      const ui::state& s = *laid->second;
      return (s.world.Point(s.x, s.y).Y - placedY) / scale;
    }
  }
  return estimatedTop(list);
}

float viewState::estimatedTop(int i) const {
  return i == runBlock ? runTop : runTop + estimatedOffset(runBlock, i);
}

const std::vector<int>& viewState::itemsOf(int list) {
  listRuns& lr = lists[list];
  const parser::Block& b = doc->Block(list);
  if (lr.itemsEnd == b.End && lr.itemsNext == b.Next) return lr.items;
  // An append reaches only the last two items (the last may grow, and the
  // one before it lend a line): the children are followed again from
  // there.
  size_t keep = lr.items.size() >= 2 ? lr.items.size() - 2 : 0;
  if (keep > 0 && (lr.items[keep - 1] >= b.Next || doc->Block(lr.items[keep - 1]).Parent != list))
    keep = 0;
  lr.items.resize(keep);
  const int end = b.Next;
  lr.itemsEnd = b.End;
  lr.itemsNext = end;
  // The document's own walk, which reads a table's rows without making
  // their blocks.
  parser::ChildRange::iterator it(doc.get(), keep > 0 ? lr.items.back() : list + 1);
  if (keep > 0) ++it;
  for (const parser::ChildRange::iterator last(doc.get(), end); !(it == last); ++it)
    lr.items.push_back(*it);
  return lr.items;
}

void viewState::listItems(const ui::Context& ctx, ui::Element holder, int list, float top,
                          const std::vector<int>& items,
                          const std::function<float(size_t)>& estimateItem,
                          const std::function<void(size_t)>& row) {
  listRuns& lr = lists[list];
  if (&items != &lr.items) lr.items = items;
  // A list inside a run that the last frame did not build finds its top
  // from the run's estimates (itemsTop): once laid out it lies elsewhere,
  // and the runs it left out by the estimate are not those the window
  // reaches there.
  const bool topGuessed = list != runBlock && list != 0 && lr.builtFrame + 1 != frames;
  lr.id = holder.ID();
  lr.builtFrame = frames;
  const size_t count = (items.size() + kChunkBlocks - 1) / kChunkBlocks;
  // An append reaches the last two items the list had when it was last
  // built, which lie in its last two runs then: the runs before those are
  // as they were, though a long append may have put runs after them.
  const size_t untouched = std::min(count, lr.runs.size());
  lr.runs.resize(count);
  // The item holding the block a scroll was asked for.
  int target = -1;
  if (scrollTo >= 0) {
    int x = scrollTo;
    while (x > 0 && doc->Block(x).Parent != list) x = doc->Block(x).Parent;
    auto it = std::lower_bound(items.begin(), items.end(), x);
    if (x > 0 && it != items.end() && *it == x)
      target = static_cast<int>(it - items.begin()) / kChunkBlocks;
  }
  const int last = static_cast<int>(count) - 1;
  // A selection that enters, leaves or crosses the list keeps built every
  // item from where it starts in the list to where it ends. The footnotes
  // section comes after the flow.
  int pinnedFrom = lr.pinFrom, pinnedTo = lr.pinTo;
  const int64_t first = list > 0 ? orderKey(list) : int64_t{1} << 32;
  const int64_t end = list > 0 ? first + (doc->Block(list).Next - list) : int64_t{2} << 32;
  pinAcross(selFrom, selTo, first, end, last, pinnedFrom, pinnedTo);
  float y = top;
  leftOutRuns gap;
  bool estimatedBefore = false, afterEstimate = false, leftHere = false;
  for (size_t c = 0; c < count; c++) {
    const size_t from = c * kChunkBlocks;
    const size_t to = std::min(items.size(), from + kChunkBlocks);
    chunkExtent& ce = lr.runs[c];
    // Runs the appends since then did not reach keep their height without a
    // look at their items.
    auto itemsVersion = [&] {
      uint64_t version = 0xcbf29ce484222325ull;
      auto mixIn = [&version](uint64_t v) { version = (version ^ v) * 0x100000001b3ull; };
      for (size_t k = from; k < to; k++) {
        const parser::Block& b = doc->Block(items[k]);
        mixIn(static_cast<uint64_t>(items[k]));
        mixIn(static_cast<uint64_t>(b.Start));
        mixIn(static_cast<uint64_t>(b.End));
        mixIn(static_cast<uint64_t>(b.Next - items[k]));
        mixIn(static_cast<uint64_t>(b.Task));
      }
      return version;
    };
    const bool settled = ce.known && c + 2 < untouched;
    const uint64_t version = settled ? ce.version : itemsVersion();
    // A run built in the last frame keeps that height while its items grow,
    // as it is laid out again if it shows; left out, it counts at the
    // estimate of its items, as one unknown or changed while left out does.
    auto estimateRun = [&] {
      float h = 0;
      for (size_t k = from; k < to; k++) h += estimateItem(k);
      ce.estimate(h, calibration(), version, width);
    };
    if (!settled && (!ce.known || (ce.version != version && !ce.kept(frames)))) estimateRun();
    const int ci = static_cast<int>(c);
    if (!buildsRun(y, ce.height, viewTop, viewBottom, tailTop, ci, pinnedFrom, pinnedTo, target,
                   last)) {
      if (ce.version != version) estimateRun();
      gap.add(ci, ce.height);
      itemsLeft = leftHere = true;
      afterEstimate = afterEstimate || estimatedBefore;
      if (lr.remeasured.before(c, frames)) itemsRemeasured = true;
      y += ce.height;
      continue;
    }
    gap.close(ctx);
    afterEstimate = afterEstimate || estimatedBefore;
    estimatedBefore = estimatedBefore || ce.firstAtEstimate(frames);
    ui::Context keyed = ctx;
    keyed.Key(ui::Key(ci));
    ui::Element run = ui::Column(keyed);
    ce.id = run.ID();
    // A long list inside these items finds its top from the run's.
    const int outerBlock = std::exchange(runBlock, items[from]);
    const float outerTop = std::exchange(runTop, y);
    run.Children([&] {
      for (size_t k = from; k < to; k++) row(k);
    });
    runBlock = outerBlock;
    runTop = outerTop;
    itemsBuilt += to - from;
    ce.builtFrame = frames;
    ce.builtVersion = version;
    ce.builtWidth = width;
    boundItems.emplace_back(list, c);
    y += ce.measured ? ce.height : ce.raw * calibration();
  }
  gap.close(ctx);
  // Runs after one built at its estimate move into or out of the window
  // once that one is measured, and runs left out by a guessed top may be
  // the ones it shows: the next frame measures them and lays the list out.
  if (afterEstimate || (topGuessed && leftHere)) itemsEstimated = true;
}

void viewState::marker(const ui::Context& ctx, int item, const std::string& label, float width) {
  const float em = th.FontSize;
  const parser::Task task = doc->Block(item).Task;
  const int parent = doc->Block(item).Parent;
  const bool ordered = doc->Block(parent).Ordered;
  ui::Element row = ui::Row(ctx).Width(width).Shrink(0).Unselectable().AlignItems(kAlignStart);
  if (fade) {
    if (const float op = fade(doc->Block(item).Start); op < 1) row.Opacity(op);
  }
  row.Children([&] {
    if (task != parser::TaskNone) {
      const float s = 0.95f * em;
      const float top = std::max(0.0f, (1.2f * th.LineHeight * th.FontSize - s) / 2 - 1);
      ui::Element box = ui::Box(ctx)
                            .Size(s, s)
                            .Radius({std::max(s / 5, 3.0f)})
                            .Margin({top, 0, 0, 0})
                            .Role(ui::RoleCheckbox)
                            .Checked(task == parser::TaskChecked);
      if (task == parser::TaskUnchecked) {
        box.Border(1.5f, th.Muted);
        return;
      }
      box.Background(th.Checkbox).DrawOver([](ui::Painter& p, ui::Rect r) {
        ui::Path mark;
        mark.MoveTo(r.X + 0.25f * r.W, r.Y + 0.52f * r.H)
            .LineTo(r.X + 0.43f * r.W, r.Y + 0.70f * r.H)
            .LineTo(r.X + 0.76f * r.W, r.Y + 0.32f * r.H);
        p.StrokePath(mark, std::max(r.W / 9, 1.5f), ui::RGBA(255, 255, 255, 255));
      });
      return;
    }
    if (!ordered) {
      ui::Text(ctx, label).TextColor(th.Muted).Width(width - 0.5f * em).TextAlign(kAlignCentre);
      return;
    }
    ui::Text(ctx, label)
        .TextColor(th.Muted)
        .Width(width - 0.4f * em)
        .TextAlign(kAlignEnd)
        .FontFeatures({"tnum"});
  });
}

void viewState::footnotes(const ui::Context& ctx) {
  if (notes.empty()) return;
  const float em = th.FontSize;
  const float ruleAbove = 1.2f * em, ruleBelow = 0.6f * em;
  ui::Box(ctx)
      .Height(1)
      .Background(th.Rule)
      .AlignSelf(kAlignStretch)
      .Margin({ruleAbove, 0, ruleBelow, 0});
  spanStyle style;
  style.color = th.Muted;
  style.size = 0.875f * em;
  const float rowMargin = 0.25f * em;
  const float numberWidth = 1.6f * em;
  auto row = [&](size_t k) {
    const int i = noteDefs[k];
    const int number = noteNumber(doc->Block(i).Label());
    ui::Element r = ui::Row(ctx).AlignItems(kAlignStart).Margin({rowMargin, 0, 0, 0});
    if (i == scrollTo) {
      r.ScrollIntoView(std::initializer_list<ui::ScrollIntoViewOptions>{});
      scrollTo = -1;
      scrolls++;
    }
    r.Children([&] {
      ui::Text(ctx, std::to_string(number) + ".")
          .TextColor(th.Muted)
          .FontSize(0.875f * em)
          .Width(numberWidth)
          .Shrink(0)
          .Unselectable();
      ui::Column(ctx).Grow(1).Shrink(1).MinWidth(0).TextColor(th.Muted).Children(
          [&] { blocks(ctx, i, /*tight=*/false, style); });
    });
    notesBuilt++;
  };
  const float textWidth = std::max(1.0f, width - numberWidth);
  auto estimateNote = [&](size_t k) {
    float h = rowMargin;
    const int def = noteDefs[k];
    for (int i = def + 1; i < doc->Block(def).Next; i = doc->Block(i).Next)
      h += 0.875f * estimate(i, 0, textWidth);
    return h;
  };
  // The notes in runs, as a long list's items are; their column keeps
  // their keys apart from the top-level runs'.
  ui::Element section = ui::Column(ctx);
  section.Children([&] {
    listItems(ctx, section, /*list=*/0, flowBottom + ruleAbove + 1 + ruleBelow, noteDefs,
              estimateNote, row);
  });
}

ui::Element viewState::table(const ui::Context& ctx, int i, const spanStyle& base) {
  const float em = th.FontSize;
  const parser::Block& tb = doc->Block(i);
  const bool open = tb.Open;
  const int start = tb.Start;
  const std::vector<parser::Align> aligns(tb.Align.begin(), tb.Align.end());
  const int n = static_cast<int>(aligns.size());
  struct rowInfo {
    int block;
    bool header;
    std::vector<int> cells;
  };
  // The rows' blocks; a row's cells are looked up when it is fitted or
  // built, which for a long table is the few near the viewport.
  const bool inRuns = longList(i);
  std::vector<int> few;
  if (!inRuns) {
    for (int r : doc->Children(i)) few.push_back(r);
  }
  const std::vector<int>& rowBlocks = inRuns ? itemsOf(i) : few;
  auto rowOf = [&](size_t ri) {
    // The header row is the table's first.
    rowInfo info{rowBlocks[ri], ri == 0, {}};
    for (int c : doc->Children(info.block)) {
      if (static_cast<int>(info.cells.size()) >= n) break;
      info.cells.push_back(c);
    }
    return info;
  };
  auto cellStyle = [&](bool header) {
    spanStyle s = base;
    if (header) s.weight = th.StrongWeight;
    return s;
  };

  tableState& ts = tables[start];
  // A cell's text is as wide as its spans' widths added up, each span
  // measured alone (the width ctx.MeasureText gives it, from the text
  // system's shaping alone: no layout of a cell is made or kept); a span met
  // again in this table (the same text in the same style, field for field)
  // takes the width it was measured at. The memos' entries live in one
  // arena, let go of at once: a long table's thousands of distinct texts
  // cost no allocation and no free each.
  std::pmr::monotonic_buffer_resource arena;
  spanWidths measured(&arena);
  ui::engine* rt = ctx.usable();
  auto textWidth = [&](std::span<const ui::Span> spans) {
    float w = 0;
    for (const ui::Span& sp : spans) {
      auto [at, fresh] = measured.try_emplace(sp, 0.0f);
      if (fresh && rt != nullptr) {
        at->second = ui::measureSpansWidth(*rt, rt->passTheme, {&sp, 1});
        spansMeasured++;
      }
      w += at->second;
    }
    cellsMeasured++;
    return w;
  };
  // The rows that stay (keep) fit their cells' kept rich texts, which the
  // frame builds anyway; the rows fitted once (the settled ones of a long
  // table) make their cells' rich texts in the span builder's own lists and
  // keep only the widths, unless a kept one is still good.
  auto cellWidth = [&](int cell, const spanStyle& style, bool keep) {
    if (keep || cachedPara(cell) != nullptr) {
      para& p = paraOf(cell, style);
      if (!p.measured) {
        p.width = textWidth(p.spans);
        p.measured = true;
      }
      return p.width;
    }
    return textWidth(scratchPara(cell, style).spans);
  };
  // A settled body cell whose source bytes an earlier one in this table had
  // takes that cell's width, without its inlines parsed or its rich text
  // made: the same bytes in one table, in one frame, parse to the same
  // inlines and so to the same spans. Not while text fades in, whose runs
  // split where the fade steps. A cell of plain text (one text element of
  // all of it) makes its rich text of its source without a parse.
  // A settled cell that is one plain link (plainLinkText) takes the width of
  // an earlier such link of the same text in this table: its destination is
  // not shown, so the spans are the same, unless a link icon, which the
  // destination chooses, goes in front. A link column's cells, each leading
  // somewhere else, are then parsed once, not once each.
  std::pmr::unordered_map<std::string_view, float> bySource(&arena);
  std::pmr::unordered_map<std::string_view, float> byLinkText(&arena);
  const bool linkIcons = o != nullptr && o->LinkIcon;
  auto settledWidth = [&](int cell, const spanStyle& style) {
    if (doc->LineCount(cell) != 1) return cellWidth(cell, style, /*keep=*/false);
    const parser::SourceLine line = doc->Line(cell, 0);
    const std::string_view text = line.Text();
    auto measure = [&] {
      if (!parser::PlainInlines(text) || cachedPara(cell) != nullptr)
        return cellWidth(cell, style, /*keep=*/false);
      return textWidth(plainPara(cell, text, line.Start(), style).spans);
    };
    if (fade || text.data() != doc->Source().data() + line.Start()) return measure();
    if (const std::string_view linked = linkIcons ? std::string_view() : plainLinkText(text);
        !linked.empty()) {
      auto [at, fresh] = byLinkText.try_emplace(linked, 0.0f);
      if (fresh) at->second = measure();
      return at->second;
    }
    auto [at, fresh] = bySource.try_emplace(text, 0.0f);
    if (fresh) at->second = measure();
    return at->second;
  };
  auto fitRow = [&](std::vector<float>& widths, size_t ri, bool keep) {
    // The header row is the table's first.
    const spanStyle style = cellStyle(ri == 0);
    const bool settled = !keep && ri > 0;
    int j = 0;
    for (int c : doc->Children(rowBlocks[ri])) {
      if (j >= n) break;
      // A column of long texts is soon as wide as a column gets.
      if (!columnFull(widths, j, th))
        fitColumn(widths, j, settled ? settledWidth(c, style) : cellWidth(c, style, keep), th);
      j++;
    }
  };
  std::vector<float> widths = startWidths(ts.widths, open, n);
  size_t from = 0;
  if (inRuns) {
    // A column's width is the widest of its cells': the rows an earlier
    // frame fitted count by the widths they gave.
    const size_t settled = rowBlocks.empty() ? 0 : rowBlocks.size() - 1;
    if (ts.settledTheme != themes || ts.settledRows > settled ||
        ts.settled.size() != static_cast<size_t>(n)) {
      ts.settled = startWidths({}, /*open=*/false, n);
      ts.settledRows = 0;
      ts.settledTheme = themes;
    }
    // Room for a memo entry per cell to fit at once: a long table's first
    // frame would otherwise rehash its memos over and over as they grow.
    if (const size_t cells = (settled - std::min(settled, ts.settledRows)) * aligns.size();
        cells > measured.bucket_count()) {
      measured.reserve(cells);
      bySource.reserve(cells);
    }
    for (size_t r = ts.settledRows; r < settled; r++) fitRow(ts.settled, r, /*keep=*/false);
    ts.settledRows = settled;
    for (size_t j = 0; j < widths.size(); j++) widths[j] = std::max(widths[j], ts.settled[j]);
    from = settled;
  }
  for (size_t r = from; r < rowBlocks.size(); r++) fitRow(widths, r, /*keep=*/true);
  // A long table's row runs keep the heights they were laid out at, with
  // the columns as wide as they were then: once a width changes, those are
  // estimates, and a run built at one asks for the frame that measures it,
  // as one built at its first estimate does.
  if (inRuns && widths != ts.widths) {
    if (auto found = lists.find(i); found != lists.end()) found->second.unmeasure();
  }
  ts.widths = widths;

  const float h = th.TableCellPadding[0] * em;
  const float v = th.TableCellPadding[1] * em;
  return ui::ScrollHorizontal(ctx).AlignSelf(kAlignStretch).Children([&] {
    ui::Element holder = ui::Column(ctx)
                             .Border(1, th.TableBorder)
                             .Radius({0.3f * em})
                             .Clip()
                             .Shrink(0)
                             .Role(ui::RoleTable);
    holder.Children([&] {
      auto rowAt = [&](size_t ri) {
        const rowInfo row = rowOf(ri);
        ui::Element re = ui::Row(ctx).Role(ui::RoleRow).AlignItems(kAlignStretch);
        if (row.header) {
          re.Background(th.TableHeader);
        } else if (ri % 2 == 1 && th.TableStripe.A != 0) {
          re.Background(th.TableStripe);
        }
        if (ri > 0) re.BorderWidth({1, 0, 0, 0}).BorderColor(th.TableBorder);
        if (fade && open) {
          if (const float op = fade(doc->Block(row.block).Start); op < 1) re.Opacity(op);
        }
        re.Children([&] {
          for (size_t j = 0; j < row.cells.size(); j++) {
            ui::Element cell = ui::Column(ctx)
                                   .Width(widths[j])
                                   .Padding({v, h, v, h})
                                   .Role(row.header ? ui::RoleColumnHeader : ui::RoleCell);
            if (j > 0) cell.BorderWidth({0, 0, 0, 1}).BorderColor(th.TableBorder);
            const ui::Align align = aligns[j] == parser::AlignCenter  ? kAlignCentre
                                    : aligns[j] == parser::AlignRight ? kAlignEnd
                                                                      : kAlignStart;
            cell.Children(
                [&] { paragraph(ctx, row.cells[j], cellStyle(row.header)).TextAlign(align); });
          }
        });
      };
      if (!inRuns) {
        for (size_t ri = 0; ri < rowBlocks.size(); ri++) rowAt(ri);
        return;
      }
      // A long table builds its rows near the viewport only, in runs as
      // a long list builds its items; the column widths still fit every
      // cell, whose widths are measured once.
      auto estimateRow = [&](size_t ri) { return estimate(rowBlocks[ri], 0, width); };
      listItems(ctx, holder, i, itemsTop(ctx, i), rowBlocks, estimateRow, rowAt);
    });
  });
}

ui::Element viewState::images(const ui::Context& ctx, int i) {
  const float em = th.FontSize;
  const std::span<const parser::Inline> in = doc->Inlines(i);
  return ui::Row(ctx).Wrap().Gap(0.5f * em).AlignSelf(kAlignStretch).Children([&] {
    for (size_t k = 0; k < in.size(); k = std::max(static_cast<size_t>(in[k].Next), k + 1)) {
      if (in[k].Kind != parser::InlineImage) continue;
      const std::string desc =
          parser::PlainText(in.subspan(k + 1, static_cast<size_t>(in[k].Next) - k - 1));
      const std::optional<ImageSource> src = image(ctx, std::string(in[k].Dest));
      if (src && !in[k].Pending) {
        ui::Element pic = ui::Image(ctx, *src).Radius({0.3f * em}).MaxWidthPercent(100).Label(desc);
        if (const float ratio = aspectRatio(*src); ratio > 0) pic.AspectRatio(ratio);
        if (!in[k].Title.empty()) pic.Tooltip(in[k].Title);
        continue;
      }
      const std::string shown = imagePlaceholder(ctx.Locale(), desc);
      ui::Row(ctx)
          .Padding({0.5f * em, 0.75f * em, 0.5f * em, 0.75f * em})
          .Radius({0.3f * em})
          .Background(th.CodeBackground)
          .Role(ui::RoleImage)
          .Label(desc)
          .Children([&] { ui::Text(ctx, shown).TextColor(th.Muted).FontSize(0.875f * em); });
    }
  });
}

std::optional<ImageSource> viewState::image(const ui::Context& ctx, const std::string& url) {
  if (o == nullptr || !o->LoadImage || url.empty() || o->images == nullptr) return std::nullopt;
  auto [entry, made] = o->images->offer(url);
  if (made) {
    base::Go([load = o->LoadImage, url, entry = entry, services = ctx.Services()] {
      base::Result<ImageSource> got = load(url);
      if (got) {
        std::lock_guard<std::mutex> lock(entry->mu);
        entry->src = std::move(*got);
      }
      services.Invalidate();
    });
  }
  std::lock_guard<std::mutex> lock(entry->mu);
  return entry->src;
}

}  // namespace orvo::markdown
