#pragma once

// Code blocks of the markdown view: a framed box with the language, a copy
// button and the highlighted code. The view hands a CodeBlockView to the
// caller's renderer (Options::CodeBlock, or Options::Code per language),
// which may draw a box of its own and still reuse the pieces:
//
//   opts.Code["ruby"] = [](const ui::Context& ctx, const markdown::CodeBlockView& v) {
//     ui::Text(ctx, v.Language);
//     v.Body(ctx);
//   };
//
// Highlighting is incremental: each block keeps its lines, the tokens and
// state word after every line and its drawn text in chunks of 32 lines, so
// that a frame re-tokenizes only from the first changed line and rebuilds
// only the chunks from the one holding it. A chunk is drawn only where it
// shows, as the view's runs of blocks are: a long block's chunks far from
// the viewport are one box of their height, and of their width when the
// code scrolls sideways.
//
// Main (UI) thread only, inside the view's build pass; a CodeBlockView is
// valid only during the call it is handed to.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/editor/token.h"
#include "orvo/ui/markdown/runs.h"
#include "orvo/ui/textbuf/span.h"

namespace orvo::markdown {

struct viewState;
struct CodeBlockView;

// The lines a chunk of drawn code holds at most.
inline constexpr int kCodeChunkLines = 32;

// The drawn text of up to 32 lines of a block.
struct codeChunk {
  std::vector<ui::Span> spans;
  int n = 0;        // lines in the chunk
  bool ok = false;  // the spans are up to date; built when the chunk shows
  // Times the spans were built, for tests and benchmarks that check how
  // much a frame rebuilds.
  uint64_t builds = 0;
  // The version of its lines in the view's theme, changed with either: the
  // extent's height and the laid-out width belong to one.
  uint64_t rev = 0;
  int columns = 0;  // the columns of its widest line
  chunkExtent extent;
  // The width of its widest line as last laid out without wrapping, at rev;
  // until then the columns estimate it.
  float width = 0;
  bool widthLaid = false;
};

// What the view keeps of one code block between frames, under its start.
struct codeState {
  std::string lang;                        // the language the state was made for
  const editor::Tokenizer* tok = nullptr;  // none: the lines have no tokens
  std::vector<std::string> lines;          // as last tokenized
  uint64_t edits = 0;                      // the document's Edits() then
  std::vector<uint64_t> ends;              // the state word after each line
  std::vector<std::vector<editor::Token>> toks;
  std::vector<codeChunk> chunks;
  base::TimePoint copiedAt;  // the last click of the copy button; zero: never
  // The lines' column and the view's flow (viewState::frames) that last
  // built it: its layout places the chunks in the next frame.
  uint64_t linesId = 0;
  uint64_t linesFrame = 0;
  // The chunks a selection holds, kept built; -1 for none.
  int pinFrom = -1, pinTo = -1;
  remeasuredRuns remeasured;
};

// A renderer of code blocks: builds the children of a column.
using CodeRenderer = std::function<void(const ui::Context&, const CodeBlockView&)>;

struct CodeBlockView {
  std::string Language;     // the info string's first word; empty when none
  std::string Info;         // the whole info string
  bool Open = false;        // the closing fence has not arrived yet
  int Index = 0;            // the block's index in the document
  viewState* st = nullptr;  // the view's state; private to the view

  // The highlighted code, updated to the block's current lines.
  ui::Element Body(const ui::Context& ctx) const;
  // The copy button: disabled while the block is open; "Copied" for two
  // seconds after a click, which puts Code on the clipboard.
  ui::Element CopyButton(const ui::Context& ctx) const;
  // The block's text, every line followed by a line feed.
  std::string Code() const;
};

// The standard box: a header with the language and the copy button, then
// the body.
ui::Element DefaultCodeBlock(const ui::Context& ctx, const CodeBlockView& v);

}  // namespace orvo::markdown
