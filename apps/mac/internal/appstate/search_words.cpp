/*
 * Maps the words of lowered texts to document numbers, with a sorted suffix table that turns a
 * substring search into a range lookup. Adding a text cuts it at white space, gives new words an
 * id, and records the document both in each word's posting list and in docs_, so a removal knows
 * which lists to change. A query collects the words holding each term, draws candidates from the
 * term with the fewest postings, and checks them against the other terms through docs_. Word ids
 * index words_, postings_ and marks_ alike; marks_ is scratch shared by changes and const queries,
 * and must be zero again after each use.
 */
#include "apps/mac/internal/appstate/search_words.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "base/error.h"
#include "base/unicode_case.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::appstate {
namespace {

// Entries the first suffix level may hold. Each further level holds eight times the one before:
// 512, 4096, 32768 and so on.
constexpr size_t kLevelSize = 512;

// UTF-8 bytes after the first of a rune have the form 10xxxxxx: of "é" (C3 A9), C3 masks to C0 and
// is a start, A9 masks to 80 and is not.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The words of a lowered text, in order, repeats kept.
std::vector<std::string_view> wordsOf(std::string_view lower) {
  // These are views into lower, so they last only as long as the caller's text does.
  std::vector<std::string_view> words;
  // npos means no word is open; otherwise start is the byte where the open word began.
  size_t start = std::string::npos;
  for (const base::RuneAt& at : base::Runes(lower)) {
    const bool space = base::IsSpace(at.rune);
    if (space && start != std::string::npos) {
      words.push_back(lower.substr(start, at.offset - start));
      start = std::string::npos;
    } else if (!space && start == std::string::npos) {
      start = at.offset;
    }
  }
  // A word that reaches the end of the text meets no white space to close it.
  if (start != std::string::npos) words.push_back(lower.substr(start));
  return words;
}

// Adds the ASCII bytes of a word to bits.
void addBytes(std::string_view word, std::array<uint64_t, 2>& bits) {
  for (char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of multibyte runes are passed over, which also keeps the index within the two words of
    // bits. 'a' is 97 and sets bit 33 of bits[1].
    if (byte < 0x80) bits[byte / 64] |= uint64_t{1} << (byte % 64);
  }
}

// Sets the bit of each document of a list (ascending, none below lowest).
// Neighbouring documents share a word of bits, which is gathered in a
// register and stored once rather than read back after each store.
void markAll(std::span<const uint32_t> docs, uint32_t lowest, std::vector<uint64_t>& bits) {
  if (docs.empty()) return;
  // With lowest 100, documents 100, 101 and 170 lie at bits 0, 1 and 70: the first two are stored
  // together in bits[0], the last as bit 6 of bits[1].
  size_t held = (docs.front() - lowest) / 64;
  uint64_t word = 0;
  for (uint32_t doc : docs) {
    const size_t at = (doc - lowest) / 64;
    if (at != held) {
      // Or rather than assignment, since the lists of other words may have set bits here already.
      bits[held] |= word;
      held = at;
      word = 0;
    }
    word |= uint64_t{1} << ((doc - lowest) % 64);
  }
  // The loop stores a word of bits only on leaving it, so the last one is still held here.
  bits[held] |= word;
}

}  // namespace

// Cuts as wordsOf does, but copies each term out because the lowered query ends with this call. "
// Fix  LOGIN" gives "fix" and "login"; a query of white space alone gives none.
std::vector<std::string> SearchTerms(std::string_view query) {
  std::vector<std::string> terms;
  const std::string lower = base::LowerCase(query);
  size_t start = std::string::npos;
  for (const base::RuneAt& at : base::Runes(lower)) {
    const bool space = base::IsSpace(at.rune);
    if (space && start != std::string::npos) {
      terms.emplace_back(std::string_view(lower).substr(start, at.offset - start));
      start = std::string::npos;
    } else if (!space && start == std::string::npos) {
      start = at.offset;
    }
  }
  if (start != std::string::npos) terms.emplace_back(std::string_view(lower).substr(start));
  return terms;
}

// The view points into words_, so it holds until the word's text is let go.
std::string_view WordIndex::suffixText(const suffix& s) const {
  return std::string_view(words_[s.word]).substr(s.offset);
}

// Gives the word's id, making one on first sight. Ids are positions in words_ and postings_, so
// both must grow together and neither may lose an entry from its middle.
uint32_t WordIndex::wordID(std::string_view word) {
  if (auto found = ids_.find(word); found != ids_.end()) return found->second;
  const auto id = static_cast<uint32_t>(words_.size());
  words_.emplace_back(word);
  postings_.emplace_back();
  // The key views the copy in words_, not the caller's text, which may be a temporary.
  ids_.emplace(words_.back(), id);
  // A word of exactly 256 bytes still goes into the suffix table; one of 257 is kept for the
  // linear scan in wordsHolding.
  if (word.size() > kLongWord) {
    longWords_.push_back(id);
  } else {
    addSuffixes(id);
  }
  return id;
}

// Keeps the emptied slot, since later ids are positions past it. Words short enough for the suffix
// table stay, because their suffixes refer to the text.
void WordIndex::forgetUnheld(uint32_t word) {
  if (!postings_[word].empty() || words_[word].size() <= kLongWord) return;
  // This must come before the text is freed: the key in ids_ is a view of that very string.
  ids_.erase(words_[word]);
  std::string().swap(words_[word]);
  std::erase(longWords_, word);
}

// Sorts the word's suffixes and merges them into the levels, smallest first. A level that would
// overflow is emptied and its merged content carried on to the next, so a suffix sits in exactly
// one level.
void WordIndex::addSuffixes(uint32_t word) {
  auto less = [this](const suffix& a, const suffix& b) { return suffixText(a) < suffixText(b); };
  std::vector<suffix> fresh;
  const std::string& text = words_[word];
  for (size_t at = 0; at < text.size(); ++at) {
    // A valid term begins at a rune start, so suffixes starting inside a rune could not match one.
    // Offset 0 is kept whatever its byte, so that a word of broken bytes is listed too.
    if (at == 0 || !continuationByte(text[at])) {
      fresh.push_back({word, static_cast<uint32_t>(at)});
    }
  }
  std::sort(fresh.begin(), fresh.end(), less);
  if (levels_.empty()) levels_.emplace_back();
  // The smallest level takes a few suffixes in place: moving its entries
  // costs less than comparing each of them again.
  if (levels_[0].size() + fresh.size() <= kLevelSize) {
    for (const suffix& s : fresh) {
      levels_[0].insert(std::upper_bound(levels_[0].begin(), levels_[0].end(), s, less), s);
    }
    return;
  }
  for (size_t level = 0;; ++level) {
    // The level is made before the reference below is taken, as growing levels_ may move its
    // elements.
    if (level == levels_.size()) levels_.emplace_back();
    std::vector<suffix>& into = levels_[level];
    std::vector<suffix> merged;
    merged.reserve(into.size() + fresh.size());
    std::merge(into.begin(), into.end(), fresh.begin(), fresh.end(), std::back_inserter(merged),
               less);
    // With 510 entries in level 0 and 10 fresh ones, the 520 exceed 512: level 0 is cleared and
    // all 520 are merged into level 1, which takes up to 4096.
    if (merged.size() <= (kLevelSize << (3 * level))) {
      into = std::move(merged);
      return;
    }
    into.clear();
    fresh = std::move(merged);
  }
}

// Clearing the lowest set bit each round visits just the bytes present, not all 128.
void WordIndex::countBytes(const asciiBytes& bytes, int delta) {
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (uint64_t left = bytes[at]; left != 0; left &= left - 1) {
      // A delta of -1 becomes the largest size_t, and adding that wraps round to one less.
      byteDocs_[at * 64 + static_cast<size_t>(std::countr_zero(left))] +=
          static_cast<size_t>(delta);
    }
  }
}

// Appends to held rather than replacing it, so Grow can pass the tail alone. It sets last only if
// a word reaches the end of the text; the caller must have put last at kNoWord beforehand.
void WordIndex::addWords(uint32_t doc, docWords& held, std::string_view lower) {
  const std::vector<std::string_view> words = wordsOf(lower);
  // A text grown at its end holds the bytes it held (a word it extends
  // keeps its ASCII bytes): the new ones are counted.
  const asciiBytes before = held.bytes;
  for (size_t i = 0; i < words.size(); ++i) {
    addBytes(words[i], held.bytes);
    const uint32_t id = wordID(words[i]);
    // Insert also tells whether the word is new to this document, so a repeat is not listed twice
    // in held.words.
    const bool already = !postings_[id].Insert(doc);
    if (!already) held.words.push_back(id);
    // Trailing white space leaves the last word short of the end: it is complete, and later growth
    // cannot extend it.
    const bool endsText = words[i].data() + words[i].size() == lower.data() + lower.size();
    if (i + 1 == words.size() && endsText) {
      held.last = id;
      held.lastAgain = already;
    }
  }
  // Just the bits that were not set before are counted, so a document counts once per byte however
  // often it grows.
  countBytes({held.bytes[0] & ~before[0], held.bytes[1] & ~before[1]}, 1);
}

// Does the work of addWords without touching the posting lists: repeats are told by marks_ instead
// of Insert, and the (word, document) pairs are left for AddAll to file.
WordIndex::docWords WordIndex::wordsOfNew(uint32_t doc, std::string_view text,
                                          std::vector<std::pair<uint32_t, uint32_t>>* pairs) {
  docWords held{.lowered = base::ValidUTF8(text)};
  const std::string lower = base::LowerCase(text);
  const std::vector<std::string_view> words = wordsOf(lower);
  // A mark per word the text has shown already: its first occurrence is
  // the one listed.
  for (size_t i = 0; i < words.size(); ++i) {
    addBytes(words[i], held.bytes);
    const uint32_t id = wordID(words[i]);
    // wordID may just have made this id, so the marks can be shorter than words_.
    if (marks_.size() <= id) marks_.resize(words_.size(), 0);
    const bool already = marks_[id] != 0;
    if (!already) {
      marks_[id] = 1;
      held.words.push_back(id);
      pairs->emplace_back(id, doc);
    }
    const bool endsText = words[i].data() + words[i].size() == lower.data() + lower.size();
    if (i + 1 == words.size() && endsText) {
      held.last = id;
      held.lastAgain = already;
    }
  }
  // held.words lists precisely the marked ids, so this clears the marks without a pass over the
  // whole vocabulary.
  for (uint32_t id : held.words) marks_[id] = 0;
  countBytes(held.bytes, 1);
  return held;
}

void WordIndex::AddAll(std::span<const std::pair<uint32_t, std::string_view>> docs) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // word, document
  for (const auto& [doc, text] : docs) {
    if (docs_.contains(doc)) base::Fatal("appstate: a search document was added twice");
    // Entered at once rather than after the loop, so that a number repeated within docs is caught
    // by the check above as well.
    docs_.emplace(doc, wordsOfNew(doc, text, &pairs));
  }
  // Sorting groups the pairs by word with documents ascending: (5,2), (3,9), (5,1) becomes (3,9),
  // (5,1), (5,2), so word 3 takes {9} and word 5 takes {1, 2} in one change each.
  std::sort(pairs.begin(), pairs.end());
  std::vector<uint32_t> fresh;
  for (size_t from = 0; from < pairs.size();) {
    const uint32_t word = pairs[from].first;
    fresh.clear();
    for (; from < pairs.size() && pairs[from].first == word; ++from) {
      fresh.push_back(pairs[from].second);
    }
    moved_ += postings_[word].Add(fresh);
  }
}

void WordIndex::Add(uint32_t doc, std::string_view text) {
  if (docs_.contains(doc)) base::Fatal("appstate: a search document was added twice");
  // LowerCase leaves a text of broken bytes as it is, so such a text's
  // words are not those of its pieces lowered apart: Grow starts over.
  docWords held{.lowered = base::ValidUTF8(text)};
  // The lowered text is a temporary that lives until this call ends, which suffices because wordID
  // copies the words it keeps.
  addWords(doc, held, base::LowerCase(text));
  docs_.emplace(doc, std::move(held));
}

// Takes back the word the old text ended in and reads on from its start. "fix log" grown to "fix
// login" with kept 7 steps back to byte 4, drops "log" and adds "login"; "fix" is not read again.
void WordIndex::Grow(uint32_t doc, std::string_view text, size_t kept) {
  auto found = docs_.find(doc);
  if (found == docs_.end()) {
    Add(doc, text);
    return;
  }
  docWords& held = found->second;
  // The growth may extend the word the text ended in (a word cut between
  // two chunks), so that word is read again whole. Lowering stops at white
  // space (a final sigma looks no further), so the tail from there lowers
  // as it does within the whole text.
  size_t from = std::min(kept, text.size());
  if (held.last != kNoWord) {
    while (from > 0) {
      const base::DecodedRune r = base::DecodeLastRune(text.substr(0, from));
      if (base::IsSpace(r.rune)) break;
      from -= static_cast<size_t>(r.width);
    }
  }
  const std::string_view tail = text.substr(from);
  if (!held.lowered || !base::ValidUTF8(tail)) {
    // Remove destroys the entry held refers to, so nothing may use held from here on.
    Remove(doc);
    Add(doc, text);
    return;
  }
  // If the word also occurs earlier in the text, the document still holds it and must stay in its
  // list.
  if (held.last != kNoWord && !held.lastAgain) {
    postings_[held.last].Erase(doc);
    // A long word streamed in chunks would leave a longer one per chunk.
    forgetUnheld(held.last);
    auto word = std::find(held.words.begin(), held.words.end(), held.last);
    if (word != held.words.end()) {
      *word = held.words.back();
      // The last entry has filled the gap, so held.words is in no particular order.
      held.words.pop_back();
    }
  }
  // addWords sets these only when the tail ends in a word, so a tail ending in white space would
  // otherwise keep the old word.
  held.last = kNoWord;
  held.lastAgain = false;
  addWords(doc, held, base::LowerCase(tail));
}

void WordIndex::Remove(uint32_t doc) {
  auto found = docs_.find(doc);
  if (found == docs_.end()) return;
  // The document's own word list names every posting list it is in, so no other list is searched.
  // The words themselves stay, perhaps with empty lists, which queries have to allow for.
  for (uint32_t id : found->second.words) postings_[id].Erase(doc, &moved_);
  countBytes(found->second.bytes, -1);
  docs_.erase(found);
}

void WordIndex::RemoveAll(std::vector<uint32_t> docs) {
  // Every touched list is handed this same ascending list without repeats, including documents
  // that the word does not name.
  std::sort(docs.begin(), docs.end());
  docs.erase(std::unique(docs.begin(), docs.end()), docs.end());
  // Each word the documents hold, once (marks_ is all false between calls).
  std::vector<uint32_t> touched;
  if (marks_.size() < words_.size()) marks_.resize(words_.size(), 0);
  for (uint32_t doc : docs) {
    auto found = docs_.find(doc);
    if (found == docs_.end()) continue;
    for (uint32_t id : found->second.words) {
      // A word shared by several of the documents is noted once, so its list is passed over once.
      if (marks_[id] != 0) continue;
      marks_[id] = 1;
      touched.push_back(id);
    }
    countBytes(found->second.bytes, -1);
    docs_.erase(found);
  }
  for (uint32_t id : touched) {
    marks_[id] = 0;
    moved_ += postings_[id].EraseAll(docs);
  }
}

// Starts word ids again from 0 and sets Moved back to 0 too.
void WordIndex::Clear() { *this = WordIndex(); }

// Relies on holdingAll having sized marks_ to the words. The count it gives adds up list lengths,
// so a document holding two of the words counts twice.
std::vector<uint32_t> WordIndex::wordsHolding(std::string_view term, size_t* postings) const {
  std::vector<uint32_t> out;
  *postings = 0;
  for (const std::vector<suffix>& level : levels_) {
    // In byte order, the suffixes beginning with term follow one another from the first that is
    // not less than it. For "login" the order is gin, in, login, n, ogin, and "og" lands on ogin.
    auto at =
        std::lower_bound(level.begin(), level.end(), term,
                         [this](const suffix& s, std::string_view t) { return suffixText(s) < t; });
    for (; at != level.end() && suffixText(*at).starts_with(term); ++at) {
      // A word can hold the term at several places, as "letter" holds "t", and has a suffix in the
      // range for each.
      if (marks_[at->word] != 0) continue;
      marks_[at->word] = 1;
      out.push_back(at->word);
      *postings += postings_[at->word].size();
    }
  }
  for (uint32_t word : longWords_) {
    if (marks_[word] != 0 || words_[word].find(term) == std::string::npos) continue;
    marks_[word] = 1;
    out.push_back(word);
    *postings += postings_[word].size();
  }
  for (uint32_t word : out) marks_[word] = 0;
  return out;
}

// A bit per word for each term but one: the words holding it.
class WordIndex::termMarks {
 public:
  // Each term gets a row of stride_ words of bits, one bit per word id. A skip equal to the number
  // of terms leaves none out.
  termMarks(size_t words, const std::vector<std::vector<uint32_t>>& holding, size_t skip)
      : stride_(words / 64 + 1) {
    for (size_t t = 0; t < holding.size(); ++t) {
      if (t == skip) continue;
      bits_.resize(bits_.size() + stride_, 0);
      uint64_t* marks = bits_.data() + bits_.size() - stride_;
      for (uint32_t word : holding[t]) marks[word / 64] |= uint64_t{1} << (word % 64);
    }
  }
  bool empty() const { return bits_.empty(); }
  // Whether the words hold one of each marked term's.
  bool holdsAll(const std::vector<uint32_t>& words) const {
    for (size_t from = 0; from < bits_.size(); from += stride_) {
      const uint64_t* marks = bits_.data() + from;
      if (std::none_of(words.begin(), words.end(), [marks](uint32_t word) {
            return (marks[word / 64] >> (word % 64) & 1) != 0;
          })) {
        return false;
      }
    }
    return true;
  }

 private:
  size_t stride_;
  std::vector<uint64_t> bits_;  // stride_ words a term
};

// Rarest means the smallest sum of list lengths, with the earlier term winning a tie. A term no
// word holds has sum 0, so the query then has no candidates.
size_t WordIndex::holdingAll(const std::vector<std::string>& terms,
                             std::vector<std::vector<uint32_t>>* holding) const {
  marks_.resize(words_.size(), 0);
  holding->assign(terms.size(), {});
  size_t rarest = 0;
  size_t fewest = 0;
  for (size_t t = 0; t < terms.size(); ++t) {
    size_t postings = 0;
    (*holding)[t] = wordsHolding(terms[t], &postings);
    if (t == 0 || postings < fewest) {
      rarest = t;
      fewest = postings;
    }
  }
  return rarest;
}

std::vector<uint32_t> WordIndex::Find(const std::vector<std::string>& terms,
                                      size_t* visited) const {
  if (terms.empty()) return {};
  std::vector<std::vector<uint32_t>> holding;
  const size_t rarest = holdingAll(terms, &holding);
  std::vector<uint32_t> docs;
  const std::vector<uint32_t>& words = holding[rarest];
  size_t fewest = 0;
  uint32_t lowest = UINT32_MAX;
  uint32_t highest = 0;
  for (uint32_t word : words) {
    const PostingList& list = postings_[word];
    fewest += list.size();
    // A word outlives its documents, and an empty list has no first or last entry to read.
    if (list.empty()) continue;
    lowest = std::min(lowest, list.front());
    highest = std::max(highest, list.back());
  }
  // The documents lie between the lowest and the highest named.
  const size_t span = lowest <= highest ? size_t{highest - lowest} + 1 : 0;
  // The words' lists overlap: a broad term's documents are far fewer than
  // its postings, and never more than the span.
  const bool dense = fewest > span / 16;
  docs.reserve(dense ? std::min(fewest, span) : fewest);
  // One list is already ascending and free of repeats, so it needs neither bitmap nor sort.
  if (words.size() == 1) {
    for (std::span<const uint32_t> run : postings_[words.front()].Runs()) {
      docs.insert(docs.end(), run.begin(), run.end());
    }
  } else if (dense) {
    // A term in most documents (a short one, the first key of a query):
    // a bit per document unites its words' lists at less than a sort.
    std::vector<uint64_t> bits(span / 64 + 1, 0);
    for (uint32_t word : words) {
      for (std::span<const uint32_t> run : postings_[word].Runs()) markAll(run, lowest, bits);
    }
    for (size_t at = 0; at < bits.size(); ++at) {
      for (uint64_t left = bits[at]; left != 0; left &= left - 1) {
        // Words and bits are both read upwards, so the result comes out sorted. With lowest 100,
        // bit 3 of bits[1] is document 167.
        docs.push_back(lowest + static_cast<uint32_t>(at * 64 + std::countr_zero(left)));
      }
    }
  } else {
    for (uint32_t word : words) {
      for (std::span<const uint32_t> run : postings_[word].Runs()) {
        docs.insert(docs.end(), run.begin(), run.end());
      }
    }
    std::sort(docs.begin(), docs.end());
    docs.erase(std::unique(docs.begin(), docs.end()), docs.end());
  }
  // Counted before the other terms thin the candidates out.
  if (visited != nullptr) *visited += docs.size();
  for (size_t t = 0; t < terms.size() && !docs.empty(); ++t) {
    if (t == rarest) continue;
    // The marks stand for one term at a time and are cleared before the next, so a document
    // survives only if it holds a word for every term.
    for (uint32_t word : holding[t]) marks_[word] = 1;
    std::erase_if(docs, [this](uint32_t doc) {
      const std::vector<uint32_t>& words = docs_.at(doc).words;
      return std::none_of(words.begin(), words.end(),
                          [this](uint32_t word) { return marks_[word] != 0; });
    });
    for (uint32_t word : holding[t]) marks_[word] = 0;
  }
  return docs;
}

// Picks candidates as Find does but keeps only a tally. Documents in without are first counted
// like the others and then taken off if they match.
size_t WordIndex::Count(const std::vector<std::string>& terms, std::span<const uint32_t> without,
                        size_t* read) const {
  if (terms.empty()) return 0;
  if (terms.size() == 1 && terms[0].size() == 1 && static_cast<unsigned char>(terms[0][0]) < 0x80) {
    const auto byte = static_cast<unsigned char>(terms[0][0]);
    // A word holds a one-byte term exactly when it holds that byte, so byteDocs_ already has the
    // answer for all documents.
    size_t count = byteDocs_[byte];
    for (uint32_t doc : without) {
      auto found = docs_.find(doc);
      if (found != docs_.end() && (found->second.bytes[byte / 64] >> (byte % 64) & 1) != 0) --count;
    }
    return count;
  }
  std::vector<std::vector<uint32_t>> holding;
  const size_t rarest = holdingAll(terms, &holding);
  const std::vector<uint32_t>& words = holding[rarest];
  const termMarks others(words_.size(), holding, rarest);
  auto holds = [&](uint32_t doc) { return others.empty() || others.holdsAll(docs_.at(doc).words); };
  size_t count = 0;
  if (words.size() == 1) {
    const PostingList& docs = postings_[words.front()];
    // With a single term and a single word, the length of the list is the count and no entry is
    // read.
    count = docs.size();
    if (!others.empty()) {
      count = 0;
      for (std::span<const uint32_t> run : docs.Runs()) {
        count += static_cast<size_t>(std::count_if(run.begin(), run.end(), holds));
      }
      if (read != nullptr) *read += docs.size();
    }
  } else if (!words.empty()) {
    uint32_t lowest = UINT32_MAX;
    uint32_t highest = 0;
    size_t postings = 0;
    for (uint32_t word : words) {
      const PostingList& docs = postings_[word];
      postings += docs.size();
      if (docs.empty()) continue;
      lowest = std::min(lowest, docs.front());
      highest = std::max(highest, docs.back());
    }
    const size_t span = lowest <= highest ? size_t{highest - lowest} + 1 : 0;
    if (read != nullptr) *read += postings;
    if (postings > span / 16) {
      // As Find unites the lists of a term in most documents: a bit per
      // document, here only counted.
      std::vector<uint64_t> bits(span / 64 + 1, 0);
      for (uint32_t word : words) {
        for (std::span<const uint32_t> run : postings_[word].Runs()) markAll(run, lowest, bits);
      }
      for (size_t at = 0; at < bits.size(); ++at) {
        if (others.empty()) {
          // With no other term to check, each set bit is one matching document.
          count += static_cast<size_t>(std::popcount(bits[at]));
          continue;
        }
        for (uint64_t left = bits[at]; left != 0; left &= left - 1) {
          count += holds(lowest + static_cast<uint32_t>(at * 64 + std::countr_zero(left))) ? 1 : 0;
        }
      }
    } else {
      std::vector<uint32_t> docs;
      docs.reserve(postings);
      for (uint32_t word : words) {
        for (std::span<const uint32_t> run : postings_[word].Runs()) {
          docs.insert(docs.end(), run.begin(), run.end());
        }
      }
      std::sort(docs.begin(), docs.end());
      docs.erase(std::unique(docs.begin(), docs.end()), docs.end());
      count = static_cast<size_t>(std::count_if(docs.begin(), docs.end(), holds));
    }
  }
  if (!without.empty() && count > 0) {
    // Nothing is skipped here: these documents do not come from the rarest term's lists, so that
    // term must be checked too.
    const termMarks all(words_.size(), holding, terms.size());
    for (uint32_t doc : without) {
      auto found = docs_.find(doc);
      if (found != docs_.end() && all.holdsAll(found->second.words)) --count;
    }
  }
  return count;
}

// Puts a cursor on the last, highest entry of each of the rarest term's lists. Without terms the
// heap stays empty and Next gives nothing.
WordIndex::Newest::Newest(const WordIndex& index, const std::vector<std::string>& terms)
    : index_(index) {
  if (terms.empty()) return;
  std::vector<std::vector<uint32_t>> holding;
  const size_t rarest = index.holdingAll(terms, &holding);
  for (uint32_t word : holding[rarest]) {
    const PostingList& docs = index.postings_[word];
    postings_ += docs.size();
    if (!docs.empty()) heap_.push_back({docs.back(), word, docs.size() - 1});
  }
  std::make_heap(heap_.begin(), heap_.end());
  // With one term others_ stays null, and Next takes each document unchecked.
  if (terms.size() > 1) {
    others_ = std::make_unique<termMarks>(index.words_.size(), holding, rarest);
  }
}

// Defined here because destroying others_ needs the whole of termMarks, which the header only
// declares.
WordIndex::Newest::~Newest() = default;

// Takes the highest document off the heap and moves on every list naming it. With lists {3, 9} and
// {9}, the first step reads both 9s, drops the second list and leaves the first at 3: two entries
// read, one document visited.
bool WordIndex::Newest::Next(uint32_t* doc) {
  while (!heap_.empty()) {
    const uint32_t next = heap_.front().doc;
    // Tested before any cursor moves, so a stop consumes nothing. Running out of entries instead
    // leaves stopped_ false.
    if (read_ >= most_) {
      stopped_ = true;
      return false;
    }
    // Every list that names it moves past it.
    while (!heap_.empty() && heap_.front().doc == next) {
      std::pop_heap(heap_.begin(), heap_.end());
      // pop_heap has moved the top cursor to the back, outside the heap, where it can be changed
      // or dropped without upsetting the order.
      cursor& c = heap_.back();
      ++read_;
      // The entry just read was the first of its list, so nothing lower remains in it.
      if (c.at == 0) {
        heap_.pop_back();
        continue;
      }
      c.doc = index_.postings_[c.word][--c.at];
      std::push_heap(heap_.begin(), heap_.end());
    }
    ++visited_;
    // A document the other terms rule out still counts as visited, and the loop goes on to the
    // next one down.
    if (others_ && !others_->holdsAll(index_.docs_.at(next).words)) continue;
    *doc = next;
    return true;
  }
  return false;
}

}  // namespace kuvo::appstate
