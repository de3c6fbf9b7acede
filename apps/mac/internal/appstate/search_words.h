#pragma once

// WordIndex finds the documents whose lower-case text holds every term of a
// query, the way the search modal matches a text (a plain substring of the
// lowered text per term). A term never holds white space, so it occurs in a
// text exactly when it occurs inside one of the text's words: the maximal
// runs of the lowered text without Unicode white space. The index keeps each
// document's distinct words, a list of documents per word, and a table of the
// words' suffixes (one per rune start) in byte order, in which the words that
// hold a term are one range. A query takes the term whose words name the
// fewest documents and checks each of those documents against the other
// terms' words, so its work follows the matches rather than the number of
// documents.
//
//   WordIndex words;
//   words.Add(7, "Fix the login page");
//   words.Find({"log", "fix"});  // {7}
//
// A term that is not valid UTF-8 could match across a word's edge; callers
// check terms with base::ValidUTF8 and scan the texts for such a query.
//
// Thread contract: not synchronised; the owner serialises every call.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kuvo::appstate {

// The terms of a query as the search matches them: the query lowered and cut
// at Unicode white space, in order, none empty.
std::vector<std::string> SearchTerms(std::string_view query);

class WordIndex {
 public:
  // Adds document `doc` with its text (not yet lowered). A number given
  // before and not removed since stops the program.
  void Add(uint32_t doc, std::string_view text);
  // Document `doc`, added with text.substr(0, kept) or grown to it, now
  // holds text: its words become those of text, at the cost of the words
  // past the last white space before `kept` rather than of the whole text.
  // A document not held is added.
  void Grow(uint32_t doc, std::string_view text, size_t kept);
  // Forgets document `doc`; nothing for one not added.
  void Remove(uint32_t doc);
  // Forgets every document and word.
  void Clear();
  // The documents whose text holds every term, ascending; none without
  // terms. Terms are lower case and hold no white space (findTerms). When
  // `visited` is given, the number of documents the query examined is added
  // to it.
  std::vector<uint32_t> Find(const std::vector<std::string>& terms,
                             size_t* visited = nullptr) const;
  // Documents held.
  size_t Size() const { return docs_.size(); }

 private:
  // A suffix: the word and the byte where it starts.
  struct suffix {
    uint32_t word = 0;
    uint32_t offset = 0;
  };
  std::string_view suffixText(const suffix& s) const;
  uint32_t wordID(std::string_view word);
  void addSuffixes(uint32_t word);
  // The words holding term, each once, and how many documents they name.
  std::vector<uint32_t> wordsHolding(std::string_view term, size_t* postings) const;

  std::deque<std::string> words_;  // by word id; a deque keeps the views below valid
  std::unordered_map<std::string_view, uint32_t> ids_;
  std::vector<std::vector<uint32_t>> postings_;  // by word id: documents, ascending
  // A document's distinct words, and what a text grown at its end needs: the
  // word it ends in (one the growth may extend) unless it ends in white
  // space, whether that word occurs earlier in it as well, and whether it
  // was valid UTF-8 (lowered) at all.
  struct docWords {
    std::vector<uint32_t> words;
    uint32_t last = kNoWord;
    bool lastAgain = false;
    bool lowered = true;
  };
  static constexpr uint32_t kNoWord = UINT32_MAX;
  // Adds the words of a lowered text to doc's, from scratch or past where
  // it was cut.
  void addWords(uint32_t doc, docWords& held, std::string_view lower);
  std::unordered_map<uint32_t, docWords> docs_;
  // The suffix table in levels, each sorted; level i holds at most
  // kLevelSize << (3 * i) entries before it is merged into the next, so a
  // new word costs a merge into a small level and big merges are rare.
  std::vector<std::vector<suffix>> levels_;
  // Scratch of Find: a mark per word id, left all false between calls.
  mutable std::vector<uint8_t> marks_;
};

}  // namespace kuvo::appstate
