// The search's words (apps/mac/internal/appstate/search_words.h) over texts
// the engine sends: task titles, chat messages and reports that grow chunk
// by chunk. The input is a script of changes and queries; after each query
// the index must answer as a scan of the lowered texts would (every term a
// substring), through Find, Count and Newest alike. Texts are spelled from
// the input with fragments that lower in ways a byte-wise reading gets
// wrong: a capital sigma, whose lower case depends on what follows; a dotted
// capital I, which lowers to two runes; a sharp s; a ligature; white space
// beyond ASCII; and broken bytes, which leave a text unlowered.

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/search_words.h"
#include "base/unicode_case.h"
#include "base/utf8.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

using appstate::WordIndex;

constexpr std::array<std::string_view, 16> kFragments = {
    "\xCE\xA3",      // capital sigma
    "\xC4\xB0",      // capital I with a dot
    "\xC3\x9F",      // sharp s
    "\xE1\xBA\x9E",  // capital sharp s
    "\xEF\xAC\x81",  // the fi ligature
    "\xE3\x80\x80",  // ideographic space
    "\xC2\xA0",      // no-break space
    "\xE2\x80\xA8",  // line separator
    "\xFF",          // never a byte of UTF-8
    "\xE3\x80",      // a rune cut short
    "\x80",          // a lone continuation byte
    "\xC3\x89",      // capital e acute
    "\xCC\x81",      // combining acute
    "\xE5\xAD\x97",  // a CJK ideograph
    "'",             // case-ignorable between letters
    "\t",
};

// Reads the script: each step takes what it needs from the front.
struct script {
  std::string_view in;

  bool done() const { return in.empty(); }
  uint8_t byte() {
    if (in.empty()) return 0;
    const auto b = static_cast<uint8_t>(in.front());
    in.remove_prefix(1);
    return b;
  }
  // A short text: a length byte, then a byte per piece. Most bytes stand
  // for a few letters (so that words repeat across texts), some for a space
  // or a fragment above, and a few are taken as they are.
  std::string text() {
    const size_t n = byte() % 24;
    std::string out;
    for (size_t i = 0; i < n && !in.empty(); ++i) {
      const uint8_t b = byte();
      if (b < 96) {
        out.push_back(static_cast<char>("abcdeABCDE"[b % 10]));
      } else if (b < 128) {
        out.push_back(' ');
      } else if (b < 224) {
        out += kFragments[b % kFragments.size()];
      } else if (b < 240) {
        // A word past the suffix table's length, which queries read through.
        out.append(257 + b % 8, static_cast<char>('a' + b % 3));
      } else {
        out.push_back(static_cast<char>(byte()));
      }
    }
    return out;
  }
};

// The documents whose lowered text holds every term: what the modal's scan
// finds.
std::vector<uint32_t> scan(const std::map<uint32_t, std::string>& texts,
                           const std::vector<std::string>& terms) {
  std::vector<uint32_t> found;
  if (terms.empty()) return found;
  for (const auto& [doc, text] : texts) {
    const std::string lower = base::LowerCase(text);
    if (std::ranges::all_of(terms, [&](const std::string& t) { return lower.contains(t); })) {
      found.push_back(doc);
    }
  }
  return found;
}

// The terms, each cut to a readable length.
std::string describe(const std::vector<std::string>& terms) {
  std::string out;
  for (const std::string& t : terms) out += "[" + t.substr(0, 40) + "]";
  return out;
}

std::string query(const WordIndex& index, const std::map<uint32_t, std::string>& texts,
                  const std::vector<std::string>& terms, uint8_t leaveOut) {
  // A term of broken bytes could match across a word's edge: the search
  // scans for such a query instead.
  if (!std::ranges::all_of(terms, [](const std::string& t) { return base::ValidUTF8(t); })) {
    return "";
  }
  const std::vector<uint32_t> want = scan(texts, terms);
  if (index.Find(terms) != want) return "Find differs from a scan for " + describe(terms);
  std::vector<uint32_t> newest;
  WordIndex::Newest reader(index, terms);
  for (uint32_t doc = 0; reader.Next(&doc);) newest.push_back(doc);
  if (!std::ranges::equal(newest, want | std::views::reverse)) {
    return "Newest differs from Find for " + describe(terms);
  }
  // Count, leaving out every few documents found (each named once).
  std::vector<uint32_t> without;
  const size_t step = 1 + leaveOut % 4;
  for (size_t i = 0; i < want.size(); i += step) without.push_back(want[i]);
  if (index.Count(terms, without) != want.size() - without.size()) {
    return "Count differs from Find for " + describe(terms);
  }
  return "";
}

}  // namespace

std::string searchWords(std::string_view input) {
  WordIndex index;
  std::map<uint32_t, std::string> texts;  // what each document holds now
  uint32_t next = 0;
  script s{input};
  // A document held, picked by a byte; none when there are none.
  const auto pick = [&](uint8_t b) -> std::map<uint32_t, std::string>::iterator {
    if (texts.empty()) return texts.end();
    return std::next(texts.begin(), static_cast<std::ptrdiff_t>(b % texts.size()));
  };
  for (int steps = 0; !s.done() && steps < 200; ++steps) {
    switch (s.byte() % 7) {
      case 0: {
        std::string text = s.text();
        index.Add(next, text);
        texts[next++] = std::move(text);
        break;
      }
      case 1: {
        // A message growing by a chunk: the text held, and more.
        auto doc = pick(s.byte());
        if (doc == texts.end()) break;
        const size_t kept = doc->second.size();
        doc->second += s.text();
        index.Grow(doc->first, doc->second, kept);
        break;
      }
      case 2: {
        auto doc = pick(s.byte());
        if (doc == texts.end()) break;
        index.Remove(doc->first);
        texts.erase(doc);
        break;
      }
      case 3: {
        // Several at once, in any order, with one not held among them.
        std::vector<uint32_t> gone{next + 5};
        const size_t n = s.byte() % 4;
        for (size_t i = 0; i < n; ++i) {
          auto doc = pick(s.byte());
          if (doc == texts.end()) break;
          gone.insert(gone.begin(), doc->first);
          texts.erase(doc);
        }
        index.RemoveAll(gone);
        break;
      }
      case 4: {
        // A page of documents, numbered after those held.
        std::vector<std::string> page;
        const size_t n = 1 + s.byte() % 4;
        for (size_t i = 0; i < n; ++i) page.push_back(s.text());
        std::vector<std::pair<uint32_t, std::string_view>> docs;
        for (size_t i = 0; i < page.size(); ++i) docs.emplace_back(next + i, page[i]);
        index.AddAll(docs);
        for (std::string& text : page) texts[next++] = std::move(text);
        break;
      }
      case 5:
        if (s.byte() % 8 != 0) break;
        index.Clear();
        texts.clear();
        break;
      case 6: {
        const std::vector<std::string> terms = appstate::SearchTerms(s.text());
        if (std::string broken = query(index, texts, terms, s.byte()); !broken.empty()) {
          return broken;
        }
        break;
      }
    }
    if (index.Size() != texts.size()) return "the index holds another number of documents";
  }
  return "";
}

}  // namespace kuvo::fuzz::detail
