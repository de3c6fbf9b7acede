// The markdown view (orvo/ui/markdown) over an agent's answer in a scrolled
// window, on the real layout with the test text engine, frame by frame: the
// view keeps indexes into the document between frames (the runs of top-level
// blocks, the items of long lists, the chunks of long code blocks, the
// footnote numbers), and an answer that arrives in any pieces, is edited, is
// scrolled through and is selected must neither break them nor crash it.
//
// Eight control bytes come first; the rest is the answer:
//   0  the window's height, 100 to 1000 points
//   1  bit 0 code wraps, 1 a shared selection, 2 streaming, 3 the caller
//      keeps a version of its text, 4-5 how the text arrives (whole; in
//      pieces; in pieces, then edited and given whole again), 6-7 the
//      reveal's unit
//   2  the size of a piece
//   3  where the edit cuts or changes the text
//   4-6  three scroll moves: 0 the top, 255 far past the end, else a share
//      of the answer's height
//   7  bits 0-1 when everything is selected and copied (never, after the
//      text arrived, after the first scroll, after the last), 2-7 the
//      heading an anchor names (0: none)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/markdown/anchors.h"
#include "orvo/ui/markdown/parser/html.h"
#include "orvo/ui/markdown/parser/inline.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/markdown/view.h"
#include "orvo/ui/scroll/scroll.h"
#include "orvo/ui/window/window_test_support.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

namespace markdown = orvo::markdown;
namespace parser = orvo::markdown::parser;
namespace ui = orvo::ui;

constexpr size_t kControlBytes = 8;
// Longer answers add time per input, not reach.
constexpr size_t kMaxText = 64 * 1024;
constexpr size_t kMaxPieces = 32;
// After the text ends, the reveal shows what it held back at a pace set
// each frame from what is left (a share of it, or 240 bytes a second), and
// each stretch it shows fades over 300 ms: at 16 ms a frame, the longest
// answer is shown and faded in well within this many.
constexpr int kSettleFrames = 256;
constexpr auto kFrameTime = std::chrono::milliseconds(16);
constexpr markdown::RevealUnit kUnits[] = {
    markdown::RevealUnit::Word, markdown::RevealUnit::Sentence, markdown::RevealUnit::Line,
    markdown::RevealUnit::Paragraph};

// A window showing the answer in a scroller as tall as the window, as the
// markdown package's flow tests build it, on a clock of its own so that the
// reveal's pace does not depend on the machine.
struct answerWindow {
  explicit answerWindow(float h)
      : sys(orvo::text::detail::newSystem(
            [] { return std::make_unique<orvo::text::testengine::Engine>(); })),
        height(h) {
    host.windowSize = {400, height, 1};
    rt = ui::newRuntime(
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          ui::Scroll(ctx).Height(height).TrackScroll(&scroll).Children([&] {
            auto answer = [&] {
              ui::Element col = markdown::build(ctx, source, &opts, streaming, version);
              column = col.ID();
              st = markdown::stateOf(col);
            };
            if (opts.ShareSelection) {
              ui::Column(ctx).Selectable().Children(answer);
            } else {
              answer();
            }
          });
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  ~answerWindow() { rt.reset(); }
  answerWindow(const answerWindow&) = delete;
  answerWindow& operator=(const answerWindow&) = delete;

  void frame() {
    clock.Advance(kFrameTime);
    rt->changed();
    rt->runFrame();
  }
  // Frames until one asks for no frame after it; false when none did.
  bool settle() {
    for (int i = 0; i < kSettleFrames; i++) {
      frame();
      if (!rt->animating) return true;
    }
    return false;
  }
  void give(std::string text) {
    source = std::move(text);
    if (versioned) version++;
  }
  void send(orvo::platform::SurfaceEventKind kind, orvo::platform::Modifiers mods,
            orvo::platform::Key k, float x, float y) {
    ui::testing::sendSurfaceEvent(*rt, kind, mods, k, x, y);
  }
  // A click on the first text drawn (when there is one), then Command-A and
  // Command-C, a frame after each.
  void selectAllAndCopy() {
    if (st != nullptr && !st->elems.empty()) {
      auto found = rt->states.find(st->elems.front().id);
      if (found != rt->states.end()) {
        const ui::state& first = *found->second;
        const float x = first.world.Point(first.x, first.y).X + 2;
        const float y = first.world.Point(first.x, first.y).Y + 2;
        send(orvo::platform::EventPointerDown, orvo::platform::Modifiers{}, orvo::platform::Key{},
             x, y);
        send(orvo::platform::EventPointerUp, orvo::platform::Modifiers{}, orvo::platform::Key{}, x,
             y);
        frame();
      }
    }
    send(orvo::platform::EventKeyDown, orvo::platform::ModSuper, orvo::platform::KeyA, 0, 0);
    frame();
    send(orvo::platform::EventKeyDown, orvo::platform::ModSuper, orvo::platform::KeyC, 0, 0);
    frame();
  }
  // To 0, far past the end, or a share of the answer's height.
  void scrollTo(unsigned char at) {
    if (at == 255) {
      scroll.Y = 1e9f;
    } else {
      scroll.Y = (scroll.MaxY + height) * static_cast<float>(at) / 254;
    }
    frame();
  }

  // What the view keeps about the document after a frame, against the
  // document itself: the chain of top-level blocks, the footnote numbers in
  // the order of their first definitions, and the items of the long lists
  // it built in this frame. "" when all hold.
  std::string broken() const {
    if (st == nullptr || st->doc == nullptr) return "the view keeps no state";
    parser::Document& doc = *st->doc;
    std::vector<int> tops;
    for (int i = 1; i < doc.Len(); i = doc.Block(i).Next) {
      if (doc.Block(i).Next <= i) return "block " + std::to_string(i) + " is followed by itself";
      tops.push_back(i);
    }
    if (st->tops != tops) {
      return "the top-level blocks: " + std::to_string(st->tops.size()) + " kept, " +
             std::to_string(tops.size()) + " in the document";
    }
    std::map<std::string, int> notes;
    std::vector<int> defs;
    for (int i = 1; i < doc.Len(); i++) {
      const parser::Block& b = doc.Block(i);
      // A table's rows hold no definitions, and reading them as blocks makes
      // them, which the view avoids.
      if (b.Kind == parser::KindTable) {
        i = b.Next - 1;
        continue;
      }
      if (b.Kind != parser::KindFootnoteDefinition) continue;
      notes.try_emplace(parser::NormalizeLabel(b.Label()), static_cast<int>(notes.size()) + 1);
      defs.push_back(i);
    }
    if (st->notes != notes || st->noteDefs != defs) {
      return "the footnotes: " + std::to_string(st->noteDefs.size()) + " numbered, " +
             std::to_string(defs.size()) + " in the document";
    }
    for (const auto& [list, lr] : st->lists) {
      if (list == 0 || lr.itemsNext < 0 || lr.builtFrame != st->frames) continue;
      if (list >= doc.Len()) return "long list " + std::to_string(list) + " past the document";
      std::vector<int> items;
      for (int item : st->doc->Children(list)) items.push_back(item);
      if (lr.items != items) {
        return "long list " + std::to_string(list) + ": " + std::to_string(lr.items.size()) +
               " items kept, " + std::to_string(items.size()) + " in the document";
      }
    }
    auto found = rt->states.find(column);
    if (found != rt->states.end()) {
      const float h = found->second->h;
      if (!std::isfinite(h) || h < 0) return "the column's height is " + std::to_string(h);
    }
    return "";
  }
  // The slug of the nth heading, cycling; "" when there is none.
  std::string headingSlug(int n) const {
    std::vector<int> headings;
    for (int i = 1; i < st->doc->Len(); i++) {
      const parser::Block& b = st->doc->Block(i);
      if (b.Kind == parser::KindTable) {
        i = b.Next - 1;
        continue;
      }
      if (b.Kind == parser::KindHeading) headings.push_back(i);
    }
    if (headings.empty()) return "";
    const int h = headings[static_cast<size_t>(n) % headings.size()];
    return markdown::Slug(parser::PlainText(st->doc->Inlines(h)));
  }

  base::FakeClock clock;  // outlives the runtime that asks it the time
  std::unique_ptr<orvo::text::System> sys;
  ui::testing::RecordingHost host;
  std::unique_ptr<ui::engine> rt;
  float height;
  std::string source;
  bool streaming = false;
  bool versioned = false;
  uint64_t version = 0;
  markdown::Options opts;
  markdown::Reveal reveal;
  ui::ScrollState scroll;
  uint64_t column = 0;
  markdown::viewState* st = nullptr;
};

}  // namespace

std::string markdownView(std::string_view input) {
  if (input.size() < kControlBytes) return "";
  auto byte = [&](size_t i) { return static_cast<unsigned char>(input[i]); };
  const std::string text(input.substr(kControlBytes, kMaxText));
  const unsigned char flags = byte(1);
  const int arrival = flags >> 4 & 3;
  const unsigned char selectAt = byte(7) & 3;
  const int anchor = byte(7) >> 2;

  answerWindow w(100 + 900.0f * byte(0) / 255);
  w.opts.WrapCode = (flags & 1) != 0;
  w.opts.ShareSelection = (flags & 2) != 0;
  w.streaming = (flags & 4) != 0;
  w.versioned = (flags & 8) != 0;
  w.reveal.Unit = kUnits[flags >> 6];
  w.opts.Reveal = &w.reveal;

  std::string broken;
  auto frame = [&] {
    w.frame();
    if (broken.empty()) broken = w.broken();
  };
  auto selectIf = [&](unsigned char when) {
    if (selectAt != when) return;
    w.selectAllAndCopy();
    if (broken.empty()) broken = w.broken();
  };

  // In pieces, a frame after each; the first scroll move halfway through.
  size_t piece = text.size();
  if (arrival != 0) {
    piece = std::max<size_t>(1 + size_t{byte(2)} * 4, (text.size() + kMaxPieces - 1) / kMaxPieces);
  }
  bool scrolled = false;
  for (size_t n = 0; n < text.size();) {
    n = std::min(text.size(), n + std::max<size_t>(piece, 1));
    w.give(text.substr(0, n));
    frame();
    if (!scrolled && n >= text.size() / 2 && n < text.size()) {
      w.scrollTo(byte(4));
      scrolled = true;
    }
  }
  if (text.empty()) frame();
  // An edit that is no append (a cut, or one byte changed) starts the view
  // over; then the whole text again, which starts it over once more.
  if (arrival == 3 && !text.empty()) {
    const size_t at = size_t{byte(3)} * text.size() / 256;
    std::string edited = text;
    if (byte(3) % 2 == 1) {
      edited.resize(at);
    } else {
      edited[at] = static_cast<char>(edited[at] ^ 0x20);
    }
    w.give(edited);
    frame();
    w.give(text);
    frame();
  }
  selectIf(1);
  if (anchor != 0) {
    w.opts.Anchor = w.headingSlug(anchor - 1);
    w.opts.AnchorVersion++;
    frame();
  }
  if (!scrolled) w.scrollTo(byte(4));
  selectIf(2);
  w.scrollTo(byte(5));
  w.scrollTo(byte(6));
  selectIf(3);
  if (!broken.empty()) return broken;

  // The answer ends: once the reveal has shown it all and its fade is over,
  // the view holds the whole text and a frame asks for no more, nor does
  // the still frame after it: a frame that built runs at their estimates
  // above runs it left out asks for the one that measures them.
  w.streaming = false;
  if (!w.settle()) return "frames asked for without end";
  w.frame();
  if (w.rt->animating) return "a still frame after the view came to rest asked for another";
  if (std::string still = w.broken(); !still.empty()) return still;
  if (w.st->doc->Source() != text) {
    return "the document holds " + std::to_string(w.st->doc->Source().size()) + " of " +
           std::to_string(text.size()) + " bytes";
  }
  return "";
}

}  // namespace kuvo::fuzz::detail
