#pragma once

// Text fields: TextInput (one line) and TextArea (wrapping, scrolling), the
// elements that put an editor (editor.h) on screen. A field is bound to the
// caller's string: edits typed while a frame was on screen are applied as
// the constructor returns, judged by the options that frame had, and written
// back to the string; a string changed by the caller is loaded into the
// editor. Options are given anew every build.
//
// A single-line field shapes its shown text (the composition at the caret,
// or bullets for a password) as one layout, centres it vertically, aligns a
// short text and scrolls a long one sideways to keep the caret in view; a
// text area hands its paragraphs to its area (text_area.h).
//
// Thread contract: UI thread only, inside the frame.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "orvo/ui/style/color.h"
#include "orvo/ui/text/text_ranges.h"

namespace orvo::text {
struct Params;
}

namespace orvo::ui {

class engine;
class Painter;
class context;
struct editor;
struct node;
struct layoutHooks;
struct paintStages;
class TextKey;
class TextLines;

// Builds a field over value (null: an empty field nothing is written to).
node* buildTextField(context& c, std::string* value, bool multiline);

// Fills the layout hooks and the paint stage of the input kind.
void installTextFields(layoutHooks& hooks);

// The engine closes: what was typed since the last frame, still in the
// fields' queues or their input method's edits, goes into the bound strings
// as that frame would have put it, so that a window closed at once after
// typing (a quit) does not lose it. The application's paste handler does
// not run then, and nothing is submitted.
void keepTypedText(engine& rt);

// The shown text: the composition at the caret, bullets for a password.
std::string displayText(const editor& ed);
// Layout and painting of an element of the input kind.
float inputHeight(node& e, float innerW);
void layoutInput(node& e, float innerW, float innerH);
std::optional<float> inputBaseline(node& e);
void paintInput(Painter& p, node& e);

// The field's editor, null without one; inputOnly also refuses an editor
// that is not a text field's (selectable text).
editor* fieldEditor(node& n, bool inputOnly);

// The option setters and selection queries of the public interface.
void setPlaceholder(node& n, std::string_view text);
void setPlaceholderColor(node& n, Color color);
void setPassword(node& n);
void setMaxLength(node& n, int length);
void setReadOnly(node& n, bool on);
void setCaretWidth(node& n, float width);
void setLines(node& n, int minimum, int maximum);
void setOnPaste(node& n, std::function<bool(std::string_view)> fn);
void setOnTextKey(node& n, std::function<bool(const TextKey&)> fn);
void setTextRanges(node& n, std::initializer_list<TextRange> ranges);
void trackLines(node& n, TextLines* lines);
void setTextSelection(node& n, int anchor, int caret);
std::pair<int, int> textSelection(node& n);
std::pair<int, int> textAnchorCaret(node& n);
bool composing(node& n);

}  // namespace orvo::ui
