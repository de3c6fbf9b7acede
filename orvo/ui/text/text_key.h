#pragma once

// TextKey: a key chord a focused text field offers to its OnTextKey
// function before handling it itself (Enter to send, Up to recall a draft).
// It is valid only while that call runs: Text and SetText stop the program
// when a key kept from an earlier call is used.
//
// Thread contract: UI thread only, inside the OnTextKey call.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

struct editor;
class engine;

class TextKey {
 public:
  platform::Key Key = platform::KeyNone;
  platform::Modifiers Mods = platform::ModNone;

  // The field's current text.
  std::string Text() const;
  // Replaces the field's text as the application would (undo gives back
  // the user's text) and writes it to the bound string.
  void SetText(std::string_view text) const;

  // Made by the toolkit when it offers a key; seq is set by the offer.
  TextKey(std::weak_ptr<editor> ed, engine* rt, platform::Key key, platform::Modifiers mods)
      : Key(key), Mods(mods), ed_(std::move(ed)), rt_(rt) {}

 private:
  friend struct editor;
  // The editor, stopping the program unless this key is the one its
  // running OnTextKey call received.
  editor& live() const;

  std::weak_ptr<editor> ed_;
  engine* rt_ = nullptr;
  uint64_t seq_ = 0;
};

// Key order, before the editor's own chords: offers the chord to the focused
// field's OnTextKey unless it is a typing key, when the field wants it or no
// shortcut claims it. True when the function took the key (the blink
// restarts and a frame is asked for).
struct state;
bool offerTextKey(engine& rt, state& focused, platform::Modifiers mods, platform::Key key,
                  bool repeat);

}  // namespace orvo::ui
