#pragma once

// The text-input contract between the toolkit and the system's input methods.
// The toolkit tells a surface where text goes with SetTextInput(TextInputState);
// with a TextInputClient in the state, the surface answers the input methods'
// questions through the client and commits through it; without one, it
// reports committed text and compositions as surface events (kinds 13 and 14).
//
// Offsets: ranges exchanged with a TextInputClient are UTF-16 code units of
// the client's text (the input methods' unit); positions in TextInputState and
// in surface events are runes. UTF16ByteOffset converts at that edge.
//
// Thread contract: main thread only; the helpers are pure.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "orvo/internal/platform/geometry.h"

namespace orvo::platform {

class TextInputClient;

struct TextRange {
  int Start = 0;
  int End = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct TextSelection {
  TextRange Range;        // Start <= End
  bool Reversed = false;  // the caret is at Start

  int Caret() const { return Reversed ? Range.Start : Range.End; }
};

// The current text-input target of a surface.
struct TextInputState {
  // A text target has keyboard focus.
  bool Active = false;
  // Caret rectangle in surface points; input methods place their candidate window by it.
  RectF Caret;
  // The target's text and selection in runes, for targets without a client
  // (the toolkit leaves them empty).
  std::string Text;
  int Start = 0;
  int End = 0;
  // Null: the surface reports text as surface events. Borrowed; valid until
  // the next SetTextInput.
  TextInputClient* Client = nullptr;
  // Typed characters go in directly, without input methods (password fields).
  bool NoInputMethod = false;
};

// Implemented by the toolkit's text fields. Ranges are UTF-16 code units of
// the client's text; a surface clamps every range it passes to at most 2^31.
class TextInputClient {
 public:
  struct Bounds {
    RectF Rect;         // in surface points
    TextRange Covered;  // the range actually covered
  };

  virtual ~TextInputClient() = default;

  // The rectangle of a range; nullopt when there is none.
  virtual std::optional<Bounds> BoundsForRange(TextRange range) = 0;
  // The text position at a surface point; nullopt when there is none.
  virtual std::optional<int> IndexForPoint(double x, double y) = 0;
  // The composition's range; nullopt without a composition.
  virtual std::optional<TextRange> MarkedRange() = 0;
  // Commits text over the range; null range: over the composition, else the selection.
  virtual void ReplaceText(const TextRange* range, const std::string& text) = 0;
  virtual TextSelection Selection() = 0;
  // Sets the composition text over the range (null: over the current
  // composition or selection), with `selection` inside the composition.
  virtual void SetMarkedText(const TextRange* range, const std::string& text,
                             TextRange selection) = 0;
  // The text of a range and the range actually returned.
  virtual std::pair<std::string, TextRange> TextForRange(TextRange range) = 0;
  // Ends the composition, keeping its text.
  virtual void UnmarkText() = 0;
};

// The byte offset in the UTF-8 text of the rune in which `units` UTF-16 code
// units end: runes from U+10000 count two units, others one (an invalid byte
// counts as U+FFFD, one unit). A count that ends inside a surrogate pair gives
// the start of that rune; a count past the end gives the text's length.
int UTF16ByteOffset(std::string_view text, int units);

}  // namespace orvo::platform
