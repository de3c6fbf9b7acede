#pragma once

// Inline elements of a paragraph, heading or table cell. Document::Inlines
// hands out a block's inlines as one flat list in pre-order: the descendants
// of the element at index i are i+1 .. Next-1, its first child (if any) is at
// i+1, and the sibling after any element is at that element's Next.
//
// Text, Dest and Title view storage owned by the Document; they stay valid
// until the next call that parses (Set, Append, Edit, SetStreaming) or until
// the document is destroyed. Copy them to keep them longer.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::markdown::parser {

// What an inline element is. The numbering is part of the interface.
enum InlineKind : std::uint8_t {
  InlineText = 0,           // Text: the literal text
  InlineSoftBreak = 1,      // a line end inside a paragraph
  InlineLineBreak = 2,      // a hard line break
  InlineCode = 3,           // Text: the code, line ends as spaces, one outer space stripped
  InlineEmphasis = 4,       // children: the emphasized inlines
  InlineStrong = 5,         // children: the inlines
  InlineStrikethrough = 6,  // children: the inlines
  InlineLink = 7,           // children: the link text; Dest, Title, Auto, Pending
  InlineImage = 8,          // children: the description; Dest, Title, Pending
  InlineHTML = 9,           // Text: the raw HTML as written
  InlineMath = 10,          // Text: the TeX between the delimiters, untrimmed; Display
  InlineFootnoteRef = 11,   // Text: the label as written after "^"
};

// The name of a kind ("text", "soft break", ...); "unknown" above 11.
std::string_view String(InlineKind kind);

// The one-byte fields sit after the others so that an Inline, made at least
// once per table cell, has no padding but at its end.
struct Inline {
  std::string_view Text;   // the element's own text (see InlineKind)
  std::string_view Dest;   // link destination or image source, escapes decoded
  std::string_view Title;  // link or image title, escapes decoded; empty when none
  int Start = 0;           // source offset where the element begins, markers included
  int End = 0;             // source offset just past the element, markers included
  int Next = 0;            // index just past this element's last descendant
  parser::InlineKind Kind = InlineText;
  bool Auto = false;     // an autolink (angle brackets, "www.", URL or e-mail)
  bool Display = false;  // display math
  bool Pending = false;  // a streaming link or image whose closing is not visible yet
};

// Link reference and footnote labels are compared after this normalization:
// runs of white space collapse to one space, the ends are trimmed, and the
// text is case folded.
std::string NormalizeLabel(std::string_view label);

// Whether text, the content of a table cell or a one-line paragraph, parses
// to one text element that is all of it, whatever the extensions and the
// document's definitions: no byte that can start an inline construct (a line
// end, `\`, a backtick, `*`, `_`, a bracket, `!`, `<`, `&`, `~`, `$`, `:`), no
// autolink ("www." or "@"), no other control byte, and no white space at
// either end. A reader that needs only such a text's inlines can skip the
// parse.
bool PlainInlines(std::string_view text);

}  // namespace orvo::markdown::parser
