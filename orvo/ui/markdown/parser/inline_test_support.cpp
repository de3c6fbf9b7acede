/*
 * Parses a text, finds one block and writes its flat inline list as a nested string, so that a
 * test can compare a whole tree at once.
 */
#include "orvo/ui/markdown/parser/inline_test_support.h"

namespace orvo::markdown::parser::testing {

namespace {

// Renders the siblings in [from, to). Children directly follow their parent, and Next is the index
// after the last descendant: a parent at 1 with Next 3 has its one child at 2. The loop moves by
// Next alone, so Next must exceed k.
std::string render(std::span<const Inline> list, int from, int to) {
  std::string out;
  for (int k = from; k < to;) {
    const Inline& in = list[static_cast<size_t>(k)];
    if (!out.empty()) out += ",";
    out += std::string(String(in.Kind));
    if (!in.Text.empty()) out += "(" + std::string(in.Text) + ")";
    if (!in.Dest.empty()) out += "->" + std::string(in.Dest);
    if (!in.Title.empty()) out += " \"" + std::string(in.Title) + "\"";
    if (in.Auto) out += " auto";
    if (in.Pending) out += " pending";
    if (in.Display) out += " display";
    if (in.Next > k + 1) out += "[" + render(list, k + 1, in.Next) + "]";
    k = in.Next;
  }
  return out;
}

}  // namespace

std::string InlineTree(Document& d, int i) {
  auto list = d.Inlines(i);
  return render(list, 0, static_cast<int>(list.size()));
}

std::string ParseInlines(std::string_view text, Extensions ext, bool streaming) {
  Document d(ext);
  d.SetStreaming(streaming);
  // Block 0 is the root, so fewer than two blocks means that the text produced none.
  if (!d.Set(text).has_value() || d.Len() < 2) return "<no block>";
  int first = 1;
  // Steps over containers such as quotes to the first block of these two kinds.
  while (first < d.Len() && d.Block(first).Kind != KindParagraph &&
         d.Block(first).Kind != KindHeading) {
    first++;
  }
  if (first >= d.Len()) return "<no paragraph>";
  return InlineTree(d, first);
}

}  // namespace orvo::markdown::parser::testing
