#pragma once

// A text field's input-method client and the adapter that presents an
// element's client to the platform.
//
// The input method sees the editor's text with the composition inserted at
// the caret ("virtual" text); its UTF-16 offsets are converted to runes of
// that text and back. The field's client edits the editor at once, between
// frames, through the editor's own operations, so undo and the length limit
// hold as for typed text; the next build writes the result to the bound
// string.
//
// The adapter is what the platform holds. It checks on every call that its
// element is still the focused, enabled owner of the client in a focused
// window, and answers neutrally otherwise, so that a call arriving after
// the element lost focus, was disabled, rebuilt or dropped is harmless.
//
// Thread contract: UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "orvo/internal/platform/text_input.h"
#include "orvo/ui/textbuf/text_input.h"

namespace orvo::text {
struct Layout;
}

namespace orvo::ui {

class engine;
struct editor;
struct node;
struct state;

class widgetTextInput : public TextInputClient {
 public:
  widgetTextInput(editor* ed, engine* rt, uint64_t id) : ed(ed), rt(rt), id(id) {}

  TextInputBounds BoundsForRange(platform::TextRange range) override;
  std::pair<int, bool> IndexForPoint(float x, float y) override;
  std::pair<platform::TextRange, bool> MarkedRange() override;
  void ReplaceText(const platform::TextRange* range, std::string_view text) override;
  platform::TextSelection Selection() override;
  void SetMarkedText(const platform::TextRange* range, std::string_view marked,
                     platform::TextRange selected) override;
  std::pair<std::string, platform::TextRange> TextForRange(platform::TextRange range) override;
  void UnmarkText() override;

  // The editor is going away: every later call answers neutrally.
  void detach() { ed = nullptr; }

  // Runes of the shown text (the composition at the caret) at a UTF-16
  // offset of it, rounded down to a whole rune, and back.
  int virtualRune(int units) const;
  int virtualUnits(int rune) const;

 private:
  // Applies events queued before the call, so the answer includes them.
  void prepare();
  // Tells the bound string that the editor moved on; the next build writes it.
  void publish();
  state* owner() const;
  // The single-line layout, shaped again when the text, the composition or
  // the text system moved on since the last frame; null in a text area.
  const text::Layout* freshLayout();

  editor* ed;
  engine* rt;
  uint64_t id;
  bool processing = false;
};

class textInputAdapter : public platform::TextInputClient {
 public:
  textInputAdapter(engine* rt, uint64_t id, std::weak_ptr<ui::TextInputClient> client)
      : rt(rt), id(id), client(std::move(client)) {}

  std::optional<Bounds> BoundsForRange(platform::TextRange range) override;
  std::optional<int> IndexForPoint(double x, double y) override;
  std::optional<platform::TextRange> MarkedRange() override;
  void ReplaceText(const platform::TextRange* range, const std::string& text) override;
  platform::TextSelection Selection() override;
  void SetMarkedText(const platform::TextRange* range, const std::string& text,
                     platform::TextRange selection) override;
  std::pair<std::string, platform::TextRange> TextForRange(platform::TextRange range) override;
  void UnmarkText() override;

  // The platform stops using the adapter: a pending composition of the
  // element's client ends, keeping its text.
  void release();
  uint64_t element() const { return id; }

 private:
  // The element's client when the adapter may use it now, else null; where
  // gets the element's state.
  ui::TextInputClient* live(state** where) const;
  // After a change: a frame, and the text-input state published again.
  void changed();

  engine* rt;
  uint64_t id;
  // For release, which may come as the element's state goes away.
  std::weak_ptr<ui::TextInputClient> client;
  bool released = false;
};

// HandleTextInput: the element's own client; null removes it.
void setTextInputClient(node& n, std::shared_ptr<TextInputClient> client);
// Commits the element's client to its state, replacing the adapter when the
// client changed.
void commitTextClient(state& st, const node& n);
// Drops a state's adapter (the state is going away).
void dropTextClient(state& st);
// FocusTakesText: the focused element takes typed text now.
bool focusTakesText(const engine& rt);

}  // namespace orvo::ui
