// A text field or a text area in a headless window (the test text engine, a
// clock of its own), edited as outside parties edit it: the surface's typed
// text and compositions with their replacement ranges, the input method's
// client with its UTF-16 ranges, assistive clients' actions, pasted text,
// keys and clicks, and the caller setting the bound string between frames.
// None of it may crash the field, leave its bound string apart from what it
// shows, or hand the input method a range outside the text; and every edit
// made by typing, however it came, is undone by Command-Z.
//
// Two control bytes come first: byte 0 bit 0 a text area (else a field),
// 1 a password field, 2 a length limit (byte 1, 1 to 64 runes), 3 read-only,
// 4 a narrow field that wraps or scrolls. The rest is a list of operations,
// each an op byte and what it reads after it.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/utf8.h"
#include "orvo/internal/platform/access.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/platform/text_input.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/window/window_test_support.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

namespace platform = orvo::platform;
namespace ui = orvo::ui;

constexpr size_t kControlBytes = 2;
// More operations add time per input, not reach; fewer than the undo
// history holds, so that every step stays undoable.
constexpr int kMaxOps = 96;
constexpr size_t kMaxPiece = 24;
// Pasting what was copied doubles the text: past this many runes each
// operation takes longer, without reaching further.
constexpr int kMaxRunes = 8192;
constexpr auto kFrameTime = std::chrono::milliseconds(16);
constexpr platform::Key kKeys[] = {
    platform::KeyArrowLeft, platform::KeyArrowRight, platform::KeyArrowUp,   platform::KeyArrowDown,
    platform::KeyHome,      platform::KeyEnd,        platform::KeyBackspace, platform::KeyDelete,
    platform::KeyEnter,     platform::KeyTab,        platform::KeyPageUp,    platform::KeyPageDown,
    platform::KeyA,         platform::KeyZ,          platform::KeyX,         platform::KeyC,
    platform::KeyV,         platform::KeySpace,      platform::KeyEscape,    platform::KeyK};

// The field alone in a window.
struct fieldWindow {
  fieldWindow(bool area, bool password, int limit, bool readOnly, bool narrow)
      : sys(orvo::text::detail::newSystem(
            [] { return std::make_unique<orvo::text::testengine::Engine>(); })) {
    host.windowSize = {400, 300, 1};
    host.clipboard.clear();
    rt = ui::newRuntime(
        [=, this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          ui::Element f = area ? ui::TextArea(ctx, &value).Lines(1, 4) : ui::TextInput(ctx, &value);
          f.FontSize(20).Width(narrow ? 60 : 300);
          if (password) f.Password();
          if (limit > 0) f.MaxLength(limit);
          if (readOnly) f.ReadOnly(true);
          id = f.ID();
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
    frame();
    focus();
  }
  ~fieldWindow() { rt.reset(); }
  fieldWindow(const fieldWindow&) = delete;
  fieldWindow& operator=(const fieldWindow&) = delete;

  void frame() {
    clock.Advance(kFrameTime);
    rt->changed();
    rt->runFrame();
  }
  void focus() {
    rt->focused = id;
    frame();
  }
  void blur() {
    rt->focused = 0;
    frame();
  }
  // The client the window publishes now: another after a frame may replace it.
  platform::TextInputClient* client() const { return rt->ime.Client; }
  const ui::state* own() const {
    auto found = rt->states.find(id);
    return found == rt->states.end() ? nullptr : found->second.get();
  }
  void send(platform::SurfaceEvent ev) { rt->routeEvent(ev); }
  void key(platform::Key k, platform::Modifiers mods) {
    ui::testing::sendSurfaceEvent(*rt, platform::EventKeyDown, mods, k, 0, 0);
    ui::testing::sendSurfaceEvent(*rt, platform::EventKeyUp, mods, k, 0, 0);
  }

  // What the input method is handed, against the text it sees: the whole
  // text's range, the selection and the composition inside it. "" when all
  // hold.
  std::string clientBroken() {
    platform::TextInputClient* c = client();
    if (c == nullptr) return "";
    auto [text, covered] = c->TextForRange({0, INT_MAX});
    if (!base::ValidUTF8(text)) return "the input method was handed invalid UTF-8";
    const int units = static_cast<int>(base::UTF16Count(text));
    if (covered.Start != 0 || covered.End != units) {
      return "the whole text of " + std::to_string(units) + " units was said to cover " +
             std::to_string(covered.Start) + " to " + std::to_string(covered.End);
    }
    const platform::TextRange sel = c->Selection().Range;
    if (sel.Start < 0 || sel.Start > sel.End || sel.End > units) {
      return "the selection " + std::to_string(sel.Start) + " to " + std::to_string(sel.End) +
             " in a text of " + std::to_string(units) + " units";
    }
    if (std::optional<platform::TextRange> marked = c->MarkedRange()) {
      if (marked->Start < 0 || marked->Start > marked->End || marked->End > units) {
        return "the composition " + std::to_string(marked->Start) + " to " +
               std::to_string(marked->End) + " in a text of " + std::to_string(units) + " units";
      }
    }
    return "";
  }

  base::FakeClock clock;  // outlives the runtime that asks it the time
  std::unique_ptr<orvo::text::System> sys;
  ui::testing::RecordingHost host;
  std::unique_ptr<ui::engine> rt;
  std::string value;
  uint64_t id = 0;
};

// Reads the operations' arguments, as zeros past the end.
struct reader {
  std::string_view in;
  size_t at = 0;
  bool done() const { return at >= in.size(); }
  unsigned char byte() { return at < in.size() ? static_cast<unsigned char>(in[at++]) : 0; }
  // A small signed offset, with the extremes an input method may send.
  int offset() {
    const unsigned char b = byte();
    if (b == 0xff) return INT_MAX;
    if (b == 0xfe) return INT_MIN;
    return static_cast<signed char>(b);
  }
  std::string text() {
    const size_t n =
        std::min<size_t>(byte() % (kMaxPiece + 1), in.size() - std::min(at, in.size()));
    std::string s(in.substr(at, n));
    at += n;
    return s;
  }
  platform::TextRange range() {
    const int a = offset();
    return {a, offset()};
  }
};

}  // namespace

std::string textEditing(std::string_view input) {
  if (input.size() < kControlBytes) return "";
  const auto flags = static_cast<unsigned char>(input[0]);
  const bool readOnly = (flags & 8) != 0;
  const int limit = (flags & 4) != 0 ? 1 + static_cast<unsigned char>(input[1]) % 64 : 0;
  fieldWindow w((flags & 1) != 0, (flags & 2) != 0, limit, readOnly, (flags & 16) != 0);
  reader r{input.substr(kControlBytes)};

  std::string broken;
  auto check = [&] {
    if (broken.empty()) broken = w.clientBroken();
  };
  // What Command-Z must bring back: the bound string as the caller last set
  // it with no edit to undo. A string set after edits joins the last edit's
  // step, which gives back the user's text before it.
  std::string base = w.value;
  // The same as the caller gave it: the field holds a string with invalid
  // bytes as text, with U+FFFD in their place, and the bound string keeps
  // the caller's bytes until an edit.
  std::string given = base;
  // What the caller's strings may bring that the field itself never makes.
  bool callerInvalid = false;
  size_t callerRunes = 0;
  auto tooLong = [&] {
    const ui::state* st = w.own();
    return st != nullptr && st->editor != nullptr && st->editor->buf.n > kMaxRunes;
  };
  for (int op = 0; op < kMaxOps && !r.done() && broken.empty() && !tooLong(); op++) {
    platform::SurfaceEvent ev;
    switch (r.byte() % 14) {
      case 0:  // typed text
        ev.Kind = platform::EventInsertText;
        ev.Text = r.text();
        w.send(ev);
        break;
      case 1:  // typed text replacing a range of runes
        ev.Kind = platform::EventInsertText;
        ev.Replace = true;
        ev.From = r.offset();
        ev.To = r.offset();
        ev.Text = r.text();
        w.send(ev);
        break;
      case 2:  // a composition through the surface
        ev.Kind = platform::EventComposition;
        ev.Caret = r.offset();
        ev.Replace = (r.byte() & 1) != 0;
        ev.From = r.offset();
        ev.To = r.offset();
        ev.Text = r.text();
        w.send(ev);
        break;
      case 3:  // the input method replaces text
        if (platform::TextInputClient* c = w.client()) {
          const bool ranged = (r.byte() & 1) != 0;
          const platform::TextRange range = r.range();
          c->ReplaceText(ranged ? &range : nullptr, r.text());
        }
        break;
      case 4:  // the input method marks text
        if (platform::TextInputClient* c = w.client()) {
          const bool ranged = (r.byte() & 1) != 0;
          const platform::TextRange range = r.range();
          const platform::TextRange selected = r.range();
          c->SetMarkedText(ranged ? &range : nullptr, r.text(), selected);
        }
        break;
      case 5:
        if (platform::TextInputClient* c = w.client()) c->UnmarkText();
        break;
      case 6: {  // a key with modifiers
        const platform::Key k = kKeys[r.byte() % std::size(kKeys)];
        w.key(k, static_cast<platform::Modifiers>(r.byte() & 15));
        break;
      }
      case 7:  // the input method's questions
        if (platform::TextInputClient* c = w.client()) {
          const platform::TextRange range = r.range();
          auto [text, covered] = c->TextForRange(range);
          if (!base::ValidUTF8(text)) broken = "a range's text is invalid UTF-8";
          (void)c->BoundsForRange(range);
          const double x = r.offset() * 4.0;
          (void)c->IndexForPoint(x, r.offset() * 2.0);
        }
        break;
      case 8:
        w.frame();
        check();
        break;
      case 9:  // a press, a click or a drag over the field
        if (const ui::state* st = w.own()) {
          const auto at = st->world.Point(st->x, st->y);
          ev.X = at.X + r.byte();
          ev.Y = at.Y + r.byte() % 64;
          ev.Clicks = 1 + r.byte() % 3;
          ev.Mods = (r.byte() & 1) != 0 ? platform::ModShift : platform::ModNone;
          ev.Kind = platform::EventPointerDown;
          w.send(ev);
          ev.X += r.offset();
          ev.Kind = platform::EventPointerMove;
          w.send(ev);
          ev.Kind = platform::EventPointerUp;
          w.send(ev);
        }
        break;
      case 10:  // focus goes and comes back, which ends a composition
        w.blur();
        w.focus();
        check();
        break;
      case 11:  // an assistive client's action
        ev.Kind = platform::EventAccessAction;
        ev.ID = w.id;
        switch (r.byte() % 3) {
          case 0:
            ev.Action = platform::AccessActionKind::SetSelection;
            ev.From = r.offset();
            ev.To = r.offset();
            break;
          case 1:
            ev.Action = platform::AccessActionKind::SetValue;
            ev.Text = r.text();
            break;
          default:
            ev.Action = platform::AccessActionKind::InsertText;
            ev.Text = r.text();
            break;
        }
        w.send(ev);
        break;
      case 12:  // what a paste will bring
        w.host.clipboard = r.text();
        break;
      case 13: {  // the caller sets the bound string between frames
        w.frame();
        const ui::state* st = w.own();
        const bool fresh = st != nullptr && st->editor != nullptr && st->editor->undo.empty();
        w.value = r.text();
        callerInvalid = callerInvalid || !base::ValidUTF8(w.value);
        callerRunes = std::max(callerRunes, base::RuneCount(w.value));
        if (fresh) {
          given = w.value;
          base = ui::asText(given);
        }
        w.frame();
        check();
        break;
      }
    }
  }
  if (!broken.empty()) return broken;
  w.frame();
  if (std::string b = w.clientBroken(); !b.empty()) return b;

  // Focus leaves: any composition is committed, and the bound string holds
  // what the field shows, in valid UTF-8 unless the caller set it otherwise.
  w.blur();
  w.frame();
  const ui::state* st = w.own();
  if (st == nullptr || st->editor == nullptr) return "the field has no editor";
  if (!st->editor->compose.empty()) return "a composition outlived the focus";
  if (!callerInvalid && !base::ValidUTF8(w.value)) return "the field wrote invalid UTF-8";
  if (limit > 0 && callerRunes <= static_cast<size_t>(limit) &&
      base::RuneCount(w.value) > static_cast<size_t>(limit)) {
    return "the field holds " + std::to_string(base::RuneCount(w.value)) +
           " runes over a limit of " + std::to_string(limit);
  }
  if (readOnly && w.value != given) return "a read-only field changed";

  // Every edit since the caller last set the string is undone, one step at
  // a time.
  w.focus();
  for (int i = 0; i <= 2 * kMaxOps && w.value != base && w.value != given; i++) {
    w.key(platform::KeyZ, platform::ModSuper);
    w.frame();
  }
  if (w.value != base && w.value != given) {
    return "undoing every edit left " + std::to_string(w.value.size()) + " bytes where " +
           std::to_string(base.size()) + " were";
  }
  return "";
}

}  // namespace kuvo::fuzz::detail
