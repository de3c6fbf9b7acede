#pragma once

// The caller's settings of the markdown view and the object it places in the
// flow of text. A missing Options behaves as a zero Options value. Every
// callback runs on the UI thread during the view's build pass.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/markdown/code_block.h"
#include "orvo/ui/markdown/images.h"
#include "orvo/ui/markdown/parser/block.h"
#include "orvo/ui/markdown/reveal.h"
#include "orvo/ui/markdown/theme.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/widgets/menu.h"

namespace orvo::markdown {

// An object placed in the flow of text (a link icon, a typeset formula): a
// box of Width by Height above the baseline and Depth below it, painted by
// Draw into the rectangle the text layout gives it.
struct InlineObject {
  float Width = 0;
  float Height = 0;
  float Depth = 0;
  std::function<void(ui::Painter&, ui::Rect)> Draw;
};

struct Options {
  // Partial theme; every zero field takes the default's value. Null: the
  // default theme derived from the window's toolkit theme.
  const markdown::Theme* Theme = nullptr;
  // Parser extensions; 0 means 63. A change makes a new document.
  parser::Extensions Extensions = 0;
  // When set, a click on a link that is not pending calls it instead of the
  // default handling (in-document anchors included).
  std::function<void(std::string_view)> OnLink;
  // Adds items to the context menu of a link that is not pending and leads
  // somewhere outside the answer, given its destination.
  std::function<void(ui::Menu*, std::string_view)> LinkMenu;
  // An icon drawn in front of a link's text, given its destination and the
  // font size; false: none.
  std::function<std::pair<InlineObject, bool>(std::string_view, float)> LinkIcon;
  // Heading to scroll to, as its slug with or without one leading "#"; a new
  // AnchorVersion scrolls to it again.
  std::string Anchor;
  uint64_t AnchorVersion = 0;
  // Draws every code block instead of the standard box; tried after Code.
  CodeRenderer CodeBlock;
  // Code block renderers by language name (the info string's first word, as
  // written; the empty name for blocks without one), tried first.
  std::map<std::string, CodeRenderer, std::less<>> Code;
  // Long code lines wrap instead of scrolling sideways.
  bool WrapCode = false;
  // Draws a math block, given its TeX source, as the children of a column.
  std::function<void(const ui::Context&, std::string_view)> Math;
  // Loads the picture of a URL; runs on a background task, once per URL for
  // the life of this Options value. None: every image shows its placeholder.
  std::function<base::Result<ImageSource>(std::string_view)> LoadImage;
  // Typesets inline math, given the TeX source and the font size; false:
  // the source is drawn in the code font.
  std::function<std::pair<InlineObject, bool>(std::string_view, float)> InlineMath;
  // Draws an HTML block, given its raw HTML, as the children of a column.
  std::function<void(const ui::Context&, std::string_view)> HTML;
  // A renderer tried for every block, building into a column; false asks
  // for the default element, built into the same column.
  std::function<bool(const ui::Context&, parser::Document&, int)> Block;
  // Streaming reveal settings; null means all defaults.
  const markdown::Reveal* Reveal = nullptr;
  // The view's text joins the selection of an enclosing selectable element:
  // no selection scope, copy data, context menu or copy shortcut of its own.
  bool ShareSelection = false;

  // The image cache, shared with the loads in flight; it lives as long as
  // this value (and its copies), so keep one Options value for as long as
  // the view shows the same images.
  std::shared_ptr<imageCache> images = std::make_shared<imageCache>();
};

}  // namespace orvo::markdown
