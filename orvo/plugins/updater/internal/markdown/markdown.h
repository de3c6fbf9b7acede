#pragma once

// The updater's reader of release notes: a small markdown subset parsed into
// blocks and inline runs, written as HTML for the web update window, with the
// rule for which link targets may be opened. Paragraphs, ATX headings, fenced
// code, quotes, bullet and numbered lists and rules; inline code, emphasis,
// strong emphasis, links, images (shown as links to the image), angle-bracket
// and bare web links and backslash escapes. Anything else is plain text and
// raw HTML never passes through.
//
//   std::vector<Block> notes = Parse("## Fixes\n- Faster *start*");
//   std::string html = HTML(notes);  // "<h2>Fixes</h2><ul><li>Faster <em>start</em></li></ul>"
//
// Thread contract: pure functions, safe anywhere. Parsing never fails, takes
// time in proportion to the text, and nests blocks and inline runs at most 32
// levels deep (deeper markers read as text), so notes from an unsigned
// manifest cannot exhaust a thread's stack.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::updater::markdown {

enum class InlineKind : uint8_t { Text = 0, Code = 1, Emphasis = 2, Strong = 3, Link = 4 };

struct Inline {
  InlineKind Kind = InlineKind::Text;
  std::string Text;              // text and code
  std::vector<Inline> Children;  // emphasis, strong and link
  std::string URL;               // link

  bool operator==(const Inline&) const = default;
};

enum class BlockKind : uint8_t {
  Paragraph = 0,
  Heading = 1,
  List = 2,
  Quote = 3,
  Code = 4,
  Rule = 5
};

struct Block {
  BlockKind Kind = BlockKind::Paragraph;
  int Level = 0;                          // heading: 1 to 6
  std::vector<Inline> Inlines;            // paragraph, heading
  std::string Text;                       // code: its lines joined with line feeds
  bool Ordered = false;                   // list: numbered
  std::vector<std::vector<Block>> Items;  // list: the blocks of each item
  std::vector<Block> Blocks;              // quote: its content

  bool operator==(const Block&) const = default;
};

std::vector<Block> Parse(std::string_view markdown);
// The blocks as HTML, every text and URL escaped, without line breaks.
std::string HTML(std::span<const Block> blocks);
// Whether a link target may be opened: http, https and mailto only.
bool SafeURL(std::string_view url);
// Whether the notes are written right to left: the first strong letter
// decides, in document order; notes without one are left to right.
bool rightToLeft(std::span<const Block> blocks);

}  // namespace orvo::updater::markdown
