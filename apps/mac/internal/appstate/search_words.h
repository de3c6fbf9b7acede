#pragma once

// WordIndex finds the documents whose lower-case text holds every term of a
// query, the way the search modal matches a text (a plain substring of the
// lowered text per term). A term never holds white space, so it occurs in a
// text exactly when it occurs inside one of the text's words: the maximal
// runs of the lowered text without Unicode white space. The index keeps each
// document's distinct words, a list of documents per word, and a table of the
// words' suffixes (one per rune start) in byte order, in which the words that
// hold a term are one range. A word longer than kLongWord bytes (a pasted
// blob, a run of one letter) stays out of the table, whose sort would
// compare its suffixes byte by byte over their whole length, and is read
// through by each query. A query takes the term whose words name the
// fewest documents and checks each of those documents against the other
// terms' words, so its work follows the matches rather than the number of
// documents.
//
//   WordIndex words;
//   words.Add(7, "Fix the login page");
//   words.Find({"log", "fix"});  // {7}
//
// A broad term (the first key of a query) names most documents through many
// words. Find merges all their lists; Newest reads them from the highest
// document down and stops where the caller does, so that taking the newest
// few costs the few, and Count tells how many there are without listing
// them.
//
//   WordIndex::Newest newest(words, {"e"});
//   for (uint32_t doc; shown.size() < 60 && newest.Next(&doc);) shown.push_back(doc);
//   size_t all = words.Count({"e"});
//
// A term that is not valid UTF-8 could match across a word's edge; callers
// check terms with base::ValidUTF8 and scan the texts for such a query.
//
// Thread contract: not synchronised; the owner serialises every call.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/posting_list.h"

namespace kuvo::appstate {

// The terms of a query as the search matches them: the query lowered and cut
// at Unicode white space, in order, none empty.
std::vector<std::string> SearchTerms(std::string_view query);

class WordIndex {
  struct docWords;
  class termMarks;

 public:
  // Adds document `doc` with its text (not yet lowered). A number given
  // before and not removed since stops the program.
  void Add(uint32_t doc, std::string_view text);
  // Adds each document with its text, as Add does one by one, at the cost
  // of one change to each word's list: a page of documents numbered below
  // those held costs the page, not the lists it goes in front of.
  void AddAll(std::span<const std::pair<uint32_t, std::string_view>> docs);
  // Document `doc`, added with text.substr(0, kept) or grown to it, now
  // holds text: its words become those of text, at the cost of the words
  // past the last white space before `kept` rather than of the whole text.
  // A document not held is added.
  void Grow(uint32_t doc, std::string_view text, size_t kept);
  // Forgets document `doc`; nothing for one not added.
  void Remove(uint32_t doc);
  // Forgets each of docs (any order; those not added are passed over), at
  // the cost of one pass over each of their words' lists rather than one
  // per document: a long timeline let go costs its entries, not their
  // number times the lists they are in.
  void RemoveAll(std::vector<uint32_t> docs);
  // Forgets every document and word.
  void Clear();
  // The documents whose text holds every term, ascending; none without
  // terms. Terms are lower case and hold no white space (findTerms). When
  // `visited` is given, the number of documents the query examined is added
  // to it.
  std::vector<uint32_t> Find(const std::vector<std::string>& terms,
                             size_t* visited = nullptr) const;
  // How many documents Find would give, leaving out those of `without`
  // (each named once), without listing them. A query of one ASCII byte (the
  // first key typed) is counted as the documents are added, and reads no
  // list. When `read` is given, the entries of the words' lists the count
  // read are added to it.
  size_t Count(const std::vector<std::string>& terms, std::span<const uint32_t> without = {},
               size_t* read = nullptr) const;
  // Documents held.
  size_t Size() const { return docs_.size(); }
  // Entries the words' lists have written or moved to take pages (AddAll)
  // and to let documents go (Remove, RemoveAll): a page put in front of the
  // documents held costs the page, however many are held.
  size_t Moved() const { return moved_; }

  // The documents Find gives, highest first, each found when it is asked
  // for: the lists of the rarest term's words are merged from their ends
  // only as far as the documents taken, and each is checked against the
  // other terms. It reads the index it was made from, which must neither
  // change nor go while it is in use.
  class Newest {
   public:
    Newest(const WordIndex& index, const std::vector<std::string>& terms);
    ~Newest();
    Newest(const Newest&) = delete;
    Newest& operator=(const Newest&) = delete;
    // Sets doc to the next document; false when none is left, or when the
    // next would read more entries than StopAfter allows (Stopped).
    bool Next(uint32_t* doc);
    // The most entries of the lists Next may read in all, and whether it
    // stopped there. A caller that finds the few it wants among many
    // entries the other terms rule out lets Find have the rest.
    void StopAfter(size_t read) { most_ = read; }
    bool Stopped() const { return stopped_; }
    // The entries of the rarest term's words' lists, all of which Find
    // would read.
    size_t Postings() const { return postings_; }
    // Entries of the words' lists read so far, and the documents examined
    // (each once): they follow the documents taken, not the index.
    size_t Read() const { return read_; }
    size_t Visited() const { return visited_; }

   private:
    // A word's list read from its end: the entry at `at` is next.
    struct cursor {
      uint32_t doc = 0;
      uint32_t word = 0;
      size_t at = 0;
      bool operator<(const cursor& other) const { return doc < other.doc; }
    };
    const WordIndex& index_;
    std::vector<cursor> heap_;  // a max-heap by document
    std::unique_ptr<termMarks> others_;
    size_t postings_ = 0;
    size_t most_ = SIZE_MAX;
    bool stopped_ = false;
    size_t read_ = 0;
    size_t visited_ = 0;
  };

 private:
  // A suffix: the word and the byte where it starts.
  struct suffix {
    uint32_t word = 0;
    uint32_t offset = 0;
  };
  // The longest word the suffix table takes, in bytes.
  static constexpr size_t kLongWord = 256;
  std::string_view suffixText(const suffix& s) const;
  uint32_t wordID(std::string_view word);
  void addSuffixes(uint32_t word);
  // Lets a long word no document holds go, text and all.
  void forgetUnheld(uint32_t word);
  // The words holding term, each once, and how many documents they name.
  std::vector<uint32_t> wordsHolding(std::string_view term, size_t* postings) const;
  // The words holding each term, and the term whose words name the fewest
  // documents.
  size_t holdingAll(const std::vector<std::string>& terms,
                    std::vector<std::vector<uint32_t>>* holding) const;

  std::deque<std::string> words_;  // by word id; a deque keeps the views below valid
  std::unordered_map<std::string_view, uint32_t> ids_;
  std::vector<PostingList> postings_;  // by word id: documents, ascending
  size_t moved_ = 0;
  // A document's distinct words, and what a text grown at its end needs: the
  // word it ends in (one the growth may extend) unless it ends in white
  // space, whether that word occurs earlier in it as well, and whether it
  // was valid UTF-8 (lowered) at all.
  // The ASCII bytes a document's words hold, a bit each.
  using asciiBytes = std::array<uint64_t, 2>;
  struct docWords {
    std::vector<uint32_t> words;
    asciiBytes bytes{};
    uint32_t last = kNoWord;
    bool lastAgain = false;
    bool lowered = true;
  };
  static constexpr uint32_t kNoWord = UINT32_MAX;
  // Counts the documents of bytes in byteDocs_, up (1) or down (-1).
  void countBytes(const asciiBytes& bytes, int delta);
  // Adds the words of a lowered text to doc's, from scratch or past where
  // it was cut.
  void addWords(uint32_t doc, docWords& held, std::string_view lower);
  // The docWords of a document's text, its words added to `pairs` (word,
  // document) rather than to their lists.
  docWords wordsOfNew(uint32_t doc, std::string_view text,
                      std::vector<std::pair<uint32_t, uint32_t>>* pairs);
  std::unordered_map<uint32_t, docWords> docs_;
  // By ASCII byte: the documents whose words hold it.
  std::array<size_t, 128> byteDocs_{};
  // The suffix table in levels, each sorted; level i holds at most
  // kLevelSize << (3 * i) entries before it is merged into the next, so a
  // new word costs a merge into a small level and big merges are rare.
  std::vector<std::vector<suffix>> levels_;
  // The words longer than kLongWord, which the levels leave out.
  std::vector<uint32_t> longWords_;
  // Scratch of Find: a mark per word id, left all false between calls.
  mutable std::vector<uint8_t> marks_;
};

}  // namespace kuvo::appstate
