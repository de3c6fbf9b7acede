// The markdown parser in each way text reaches it: parsed whole, appended in
// pieces (streamed or not), and edited; under the extension set the first
// byte chooses. Appending and editing must end where a parse of the final
// text at once ends.

#include <fmt/format.h>

#include <algorithm>

#include "orvo/ui/markdown/parser/document.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {

namespace {

namespace md = orvo::markdown::parser;

// Everything a reader of the document asks for, as one text.
std::string everything(md::Document& doc) {
  std::string out = doc.HTML();
  for (int i = 0; i < doc.Len(); ++i) {
    const md::Block& b = doc.Block(i);
    out += fmt::format(" {}:{}@{}-{}#{}", static_cast<int>(b.Kind), b.Parent, b.Start, b.End,
                       b.Number);
    out += fmt::format("/{}", doc.Inlines(i).size());
  }
  return out;
}

std::string parsedAtOnce(md::Extensions ext, std::string_view text) {
  md::Document doc(ext);
  if (!doc.Set(text)) return "";
  return everything(doc);
}

}  // namespace

// Byte 0: the extension bits. Byte 1: the mode (whole, appended, appended
// while streaming, edited) and, for appending, the piece length. For an
// edit the text is "before\0after": the document holds before, then is set
// to after.
std::string markdownParser(std::string_view input) {
  if (input.size() < 2) return "";
  const auto ext = static_cast<md::Extensions>(static_cast<unsigned char>(input[0]) & 0x7F);
  const auto control = static_cast<unsigned char>(input[1]);
  const std::string_view text = input.substr(2);
  switch (control % 4) {
    case 0: {
      md::Document doc(ext);
      if (doc.Set(text)) (void)everything(doc);
      return "";
    }
    case 1:
    case 2: {
      const bool streaming = control % 4 == 2;
      // At most 256 pieces: a streamed document is read after every piece.
      const size_t step = std::max<size_t>(1 + control / 4, text.size() / 256 + 1);
      md::Document doc(ext);
      doc.SetStreaming(streaming);
      for (size_t at = 0; at < text.size(); at += step) {
        if (!doc.Append(text.substr(at, step))) return "";
        if (streaming) (void)everything(doc);
      }
      doc.SetStreaming(false);
      if (everything(doc) != parsedAtOnce(ext, text))
        return streaming ? "streamed appends differ from a parse at once"
                         : "appends differ from a parse at once";
      return "";
    }
    default: {
      const size_t cut = text.find('\0');
      if (cut == std::string_view::npos) return "";
      md::Document doc(ext);
      if (!doc.Set(text.substr(0, cut))) return "";
      (void)everything(doc);
      const std::string_view after = text.substr(cut + 1);
      if (!doc.Set(after)) return "";
      if (everything(doc) != parsedAtOnce(ext, after))
        return "an edit differs from a parse at once";
      return "";
    }
  }
}

}  // namespace kuvo::fuzz::detail
