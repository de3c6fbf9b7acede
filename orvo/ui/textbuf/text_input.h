#pragma once

// The text-input client of an element: how the system's input methods
// (dead keys, Chinese and Japanese input, dictation, the character viewer)
// read and edit the text of an element that takes text with
// HandleTextInput. Text fields come with their own client.
//
// Ranges are UTF-16 code units of the text the client presents (the input
// methods' unit); points and rectangles are in the element's coordinates.
// The toolkit calls a client only while its element is focused, enabled and
// in a focused window; a call can come between frames.
//
// Thread contract: the client is called on the UI thread only.

#include <string>
#include <string_view>
#include <utility>

#include "orvo/internal/platform/text_input.h"
#include "orvo/internal/scene/geometry.h"

namespace orvo::ui {

// Where a range is drawn: the rectangle, the range it actually covers, and
// whether the rectangle shows.
struct TextInputBounds {
  scene::Rect Rect;
  platform::TextRange Covered;
  bool Shows = false;
};

class TextInputClient {
 public:
  virtual ~TextInputClient() = default;

  virtual TextInputBounds BoundsForRange(platform::TextRange range) = 0;
  // The UTF-16 offset at the point, and whether there is one.
  virtual std::pair<int, bool> IndexForPoint(float x, float y) = 0;
  // The composition's range, and whether there is a composition.
  virtual std::pair<platform::TextRange, bool> MarkedRange() = 0;
  // Commits text over the range; a null range means the composition, else
  // the selection.
  virtual void ReplaceText(const platform::TextRange* range, std::string_view text) = 0;
  virtual platform::TextSelection Selection() = 0;
  // Makes text the composition over the range (null: the composition, else
  // the selection), with `selected` the selection inside it.
  virtual void SetMarkedText(const platform::TextRange* range, std::string_view text,
                             platform::TextRange selected) = 0;
  // The text of a range and the range actually returned.
  virtual std::pair<std::string, platform::TextRange> TextForRange(platform::TextRange range) = 0;
  // Ends the composition, keeping its text.
  virtual void UnmarkText() = 0;
};

}  // namespace orvo::ui
