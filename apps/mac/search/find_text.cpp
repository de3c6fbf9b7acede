// The search's text functions: terms, matching, snippet windows, marked
// runs, the speakers' labels, merging, and the row titles and entries the
// modal and its preview share.

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/search_words.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/search/find.h"
#include "apps/mac/views/formatting.h"
#include "base/unicode_case.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/html.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// Prepares message text for the result rows and the preview, and merges and orders the hits. A
// text loses its Markdown in findReadable, is collapsed and searched by windowSourceOf and is cut
// by windowOf, after which findSpans can mark the terms in it. Positions are counted in runes, and
// one found in lowered text is applied to the original only if both have the same number of runes.
// For grouped hits, findMore can build its list on first use, while the entry functions work from
// times and flags alone.
constexpr std::string_view kEllipsis = "…";

std::vector<char32_t> runesOf(std::string_view text) {
  std::vector<char32_t> out;
  // A rune takes at least one byte, so the byte count is room enough.
  out.reserve(text.size());
  for (const base::RuneAt& at : base::Runes(text)) out.push_back(at.rune);
  return out;
}

// The first position at which needle occurs in hay at or after from; npos
// for an empty needle or none.
size_t runeIndex(const std::vector<char32_t>& hay, const std::vector<char32_t>& needle,
                 size_t from = 0) {
  // An empty needle must not match: std::search would find it at once, and the loop in findSpans,
  // which advances by the needle's length, would never end.
  if (needle.empty() || hay.size() < needle.size()) return std::string::npos;
  auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(std::min(from, hay.size())),
                        hay.end(), needle.begin(), needle.end());
  return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}

// Takes the half-open range from..to, empty if from is not below to. The caller keeps to within
// the vector.
std::string encodeRunes(const std::vector<char32_t>& runes, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) base::AppendRune(out, runes[i]);
  return out;
}

// True for a key such as task:5:1:zib. A main-chat key or an empty one doesn't count as a task's
// entry.
bool taskKey(const findHit& hit) { return hit.key.starts_with("task:"); }

}  // namespace

std::string findLower(std::string_view text) { return base::LowerCase(text); }

std::vector<std::string> findTerms(std::string_view text) { return appstate::SearchTerms(text); }

bool findMatches(std::string_view text, const std::vector<std::string>& terms) {
  // Without this an empty list would match everything, since all_of is true for no elements. The
  // terms themselves are not lowered here, so they must arrive in lower case.
  if (terms.empty()) return false;
  const std::string lower = findLower(text);
  return std::all_of(terms.begin(), terms.end(), [&](const std::string& term) {
    return lower.find(term) != std::string::npos;
  });
}

namespace {

// A collapsed text and the rune its first match starts at (npos for none),
// ready to be cut into windows of any size.
struct windowSource {
  std::string collapsed;
  size_t runes = 0;  // runes in collapsed
  size_t first = std::string::npos;
  // Windows are cut at byte offsets; false for a text or term that is not
  // valid UTF-8, which is cut rune by rune as decoded.
  bool bytes = false;
};

windowSource windowSourceOf(std::string_view text, const std::vector<std::string>& terms) {
  windowSource src;
  src.collapsed = collapsedLine(text);
  const std::string& collapsed = src.collapsed;
  src.bytes = base::ValidUTF8(collapsed) &&
              std::all_of(terms.begin(), terms.end(),
                          [](const std::string& term) { return base::ValidUTF8(term); });
  if (!src.bytes) {
    const std::vector<char32_t> runes = runesOf(collapsed);
    std::vector<char32_t> lower = runesOf(findLower(collapsed));
    // When lowering changes the number of runes, positions in the lowered text no longer fit the
    // original. The text as written is searched instead, where a term is found only in its own
    // case.
    const std::vector<char32_t>& hay = lower.size() == runes.size() ? lower : runes;
    for (const std::string& term : terms) {
      // npos is the largest size_t, so min keeps the earliest match and leaves npos when no term
      // is found.
      src.first = std::min(src.first, runeIndex(hay, runesOf(term)));
    }
    src.runes = runes.size();
    return src;
  }
  // In valid UTF-8 a valid term found byte by byte starts on a rune, the
  // rune where a search rune by rune finds it.
  src.runes = base::RuneCount(collapsed);
  const std::string lower = findLower(collapsed);
  const std::string& hay = base::RuneCount(lower) == src.runes ? lower : collapsed;
  size_t firstByte = std::string::npos;
  for (const std::string& term : terms) {
    // An empty term would be found at byte 0 and pull the window to the start of the text;
    // runeIndex skips it on the other path too.
    if (!term.empty()) firstByte = std::min(firstByte, hay.find(term));
  }
  // Converted within hay, since a lowered rune may take a different number of bytes than the
  // original. The rune number that results fits both texts.
  if (firstByte != std::string::npos) src.first = base::RuneOffsetOfByte(hay, firstByte);
  return src;
}

std::string windowOf(const windowSource& src, int before, int length) {
  const size_t lead = static_cast<size_t>(std::max(before, 0));
  // With 30 runes of lead, a match at rune 50 starts the window at 20, and one at 30 or earlier
  // starts it at 0 with no ellipsis. Comparing first keeps the unsigned subtraction from wrapping.
  const size_t start = src.first != std::string::npos && src.first > lead ? src.first - lead : 0;
  // The window isn't moved back near the end of the text: of 200 runes with a match at 195, a lead
  // of 30 and a length of 140, it shows the last 35. The ellipses come on top of the length.
  const size_t end = std::min(start + static_cast<size_t>(std::max(length, 0)), src.runes);
  std::string out;
  if (start > 0) out += kEllipsis;
  if (src.bytes) {
    const size_t from = base::ByteOffsetOfRune(src.collapsed, start);
    // Counts from the start already found, so the text before the window is not walked twice.
    const size_t to = from + base::ByteOffsetOfRune(std::string_view(src.collapsed).substr(from),
                                                    std::max(start, end) - start);
    out.append(src.collapsed, from, to - from);
  } else {
    out += encodeRunes(runesOf(src.collapsed), start, std::max(start, end));
  }
  if (end < src.runes) out += kEllipsis;
  return out;
}

}  // namespace

std::string findWindow(std::string_view text, const std::vector<std::string>& terms, int before,
                       int length) {
  return windowOf(windowSourceOf(text, terms), before, length);
}

// Runs before the window is cut, so match positions refer to the readable text. A term that occurs
// only in dropped markup has no position, and the window then begins at the start. Text the parser
// refuses is returned as it is.
std::string findReadable(std::string_view text) {
  namespace md = orvo::markdown::parser;
  md::Document doc(md::ExtTables | md::ExtTaskItems | md::ExtStrikethrough | md::ExtAutolinks |
                   md::ExtFootnotes | md::ExtMath);
  if (!doc.Set(text)) return std::string(text);
  std::string out;
  auto add = [&out](std::string_view part) {
    if (part.empty()) return;
    if (!out.empty()) out += ' ';
    out += part;
  };
  // Goes down from block 0 in document order. Blocks that hold text are added and not entered;
  // other kinds, apart from thematic breaks, are searched for blocks inside them.
  std::function<void(int)> walk = [&](int block) {
    for (int child : doc.Children(block)) {
      switch (doc.Block(child).Kind) {
        case md::KindParagraph:
        case md::KindHeading:
        case md::KindTableCell:
          add(md::PlainText(doc.Inlines(child)));
          break;
        case md::KindCodeBlock:
        case md::KindMathBlock:
        case md::KindHTMLBlock:
          add(doc.Lines(child));
          break;
        case md::KindThematicBreak:
          break;
        default:
          walk(child);
      }
    }
  };
  walk(0);
  return out;
}

std::string findSnippet(std::string_view text, const std::vector<std::string>& terms) {
  return findWindow(findReadable(text), terms, 30, 140);
}

std::string findLong(std::string_view text, const std::vector<std::string>& terms) {
  return findWindow(findReadable(text), terms, 120, 600);
}

// Parses and searches the text once for both sizes. The numbers must stay equal to those in
// findSnippet and findLong, or the same text would be cut differently depending on the route.
void fillSnippets(findHit& hit, std::string_view text, const std::vector<std::string>& terms) {
  const windowSource src = windowSourceOf(findReadable(text), terms);
  hit.snippet = windowOf(src, 30, 140);
  hit.longText = windowOf(src, 120, 600);
}

std::vector<ui::Span> findSpans(std::string_view text, const std::vector<std::string>& terms,
                                const palette& p) {
  std::vector<ui::Span> spans;
  if (text.empty()) return spans;
  const std::vector<char32_t> runes = runesOf(text);
  const std::vector<char32_t> lower = runesOf(findLower(text));
  std::vector<bool> marked(runes.size(), false);
  // If lowering changed the number of runes the marks would land on the wrong letters, so the text
  // is returned with nothing marked.
  if (lower.size() == runes.size()) {
    for (const std::string& term : terms) {
      const std::vector<char32_t> needle = runesOf(term);
      // Resumes after the match, so "aa" in "aaa" marks the first two letters. Terms that overlap
      // simply set the same flags: "rel" and "lease" together mark "release" as one run.
      for (size_t at = runeIndex(lower, needle); at != std::string::npos;
           at = runeIndex(lower, needle, at + needle.size())) {
        std::fill(marked.begin() + static_cast<std::ptrdiff_t>(at),
                  marked.begin() + static_cast<std::ptrdiff_t>(at + needle.size()), true);
      }
    }
  }
  const Color markBack = p.dark ? p.accent.Alpha(0.26f) : p.accentSoft;
  // Cuts the text into the longest runs of equal marking: "fix login" searched for "login" gives
  // "fix " and "login". The rune at from equals itself, so each pass advances by at least one.
  for (size_t from = 0; from < runes.size();) {
    size_t to = from;
    while (to < runes.size() && marked[to] == marked[from]) ++to;
    ui::Span span;
    span.Text = encodeRunes(runes, from, to);
    span.Size = 13;
    span.Color = p.ink;
    if (marked[from]) {
      span.Color = p.inkStrong;
      span.Weight = 600;
      span.Background = markBack;
      span.Radius = 3;
    }
    spans.push_back(std::move(span));
    from = to;
  }
  return spans;
}

// A kind not listed here is shown under its own name, so a new one still gets a label.
std::string timelineWho(std::string_view kind) {
  if (kind == "zib") return "Kuvo";
  if (kind == "owner") return locales::FindLocalYou();
  if (kind == "report") return locales::FindLocalReport();
  if (kind == "review") return locales::FindLocalReview();
  return std::string(kind);
}

std::string sessionWho(std::string_view role, std::string_view agent) {
  // The agent's name is returned as passed in, with no capital added; a caller that wants a
  // display name must supply it.
  if (role == "agent") return agent.empty() ? locales::FindLocalAgent() : std::string(agent);
  if (role == "owner") return locales::FindLocalYou();
  if (role == "command") return locales::FindLocalCommand();
  if (role == "note") return locales::FindLocalNote();
  return std::string(role);
}

std::vector<findHit> mergeHits(std::vector<findHit> first, std::vector<findHit> second) {
  // Chosen and ordered through pointers, so each hit moves once however
  // long the lists; the keys seen are views of the hits, which stay put
  // until then.
  std::vector<findHit*> kept;
  kept.reserve(first.size() + second.size());
  std::unordered_set<std::string_view> seen;
  for (std::vector<findHit>* list : {&first, &second}) {
    for (findHit& hit : *list) {
      // The first list is walked first, so its hit wins over one with the same key in the second.
      // Hits without a key are never taken for duplicates.
      if (!hit.key.empty() && !seen.insert(hit.key).second) continue;
      kept.push_back(&hit);
    }
  }
  // Newest first. Being stable, the sort leaves hits of equal time in the order they were
  // collected, the first list's ahead of the second's.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const findHit* a, const findHit* b) { return a->at > b->at; });
  std::vector<findHit> out;
  out.reserve(kept.size());
  for (findHit* hit : kept) out.push_back(std::move(*hit));
  return out;
}

findTitle findRowTitle(const findHit& hit) {
  if (hit.task == 0) return {"", hit.place.empty() ? hit.who : hit.place, ""};
  const std::string number = "#" + std::to_string(hit.task);
  // A hit with a key is a message, so the title is the place it was found in, such as #4 with
  // "Open one". Without a key the snippet is the title, and a place, if set, is shown as a folder
  // path.
  if (!hit.key.empty()) {
    if (!hit.place.empty()) return {number, hit.place, ""};
    return {"", locales::FindTaskNumber(std::to_string(hit.task)), ""};
  }
  if (!hit.place.empty()) return {number, hit.snippet, locales::FindModalFolderPath(hit.place)};
  return {number, hit.snippet, ""};
}

findMore::findMore(std::vector<findHit> hits) : hits_(std::move(hits)) {}

// Takes times and flags now and the hits later, through one(i). keep is held so that what the
// maker reads can stay alive. Both counts read members before it is moved from; fields are
// initialized in the order the class declares them, so size_ and tasked_ must be declared ahead of
// members_.
findMore::findMore(std::vector<member> members, oneMaker one, std::shared_ptr<const void> keep)
    : size_(members.size()),
      tasked_(static_cast<size_t>(
          std::count_if(members.begin(), members.end(), [](const member& m) { return m.tasked; }))),
      members_(std::move(members)),
      one_(std::move(one)),
      keep_(std::move(keep)) {}

// A set one_ means that the hits are not built yet. The count comes from size_ then, so asking for
// it builds nothing.
size_t findMore::size() const { return one_ ? size_ : hits_.size(); }

size_t findMore::tasked() const {
  if (one_) return tasked_;
  return static_cast<size_t>(std::count_if(hits_.begin(), hits_.end(), taskKey));
}

const std::vector<findHit>& findMore::hits() const {
  if (one_) {
    hits_.reserve(size_);
    for (size_t i = 0; i < size_; ++i) hits_.push_back(one_(i));
    // Marks the list as built, so size() and tasked() count hits_ from here on. Left set, it would
    // make a second call append the same hits again.
    one_ = nullptr;
  }
  return hits_;
}

std::vector<findHit>& findMore::hits() {
  // Builds the list through the const overload; without as_const this would call itself. Changes
  // the caller makes to the result afterwards show in size().
  std::as_const(*this).hits();
  return hits_;
}

findMore::oneMaker findMore::makerOfOne() const {
  if (one_) return one_;
  // The function returned owns a copy of the hits, so it doesn't depend on this object. The index
  // isn't checked and must be below size().
  return [made = hits()](size_t i) { return made[i]; };
}

size_t findEntryCount(const findHit& hit) {
  // A title with three messages counts 3, a message with two more also 3, and a title alone 1.
  // This has to equal the length of what findEntryOrder returns for the same hit.
  return std::max<size_t>((taskKey(hit) ? 1 : 0) + hit.more.tasked(), 1);
}

// Returns indexes into members, with kHead for the hit itself. A message at 30 with members at 20
// and 40 gives 1, kHead, 0. The head goes in first, so the stable sort keeps it ahead of members
// of the same time.
std::vector<size_t> findEntryOrder(const findHit& hit,
                                   const std::vector<findMore::member>& members) {
  std::vector<size_t> out;
  if (taskKey(hit)) out.push_back(findShown::kHead);
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].tasked) out.push_back(i);
  }
  auto at = [&](size_t i) { return i == findShown::kHead ? hit.at : members[i].at; };
  std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) { return at(a) > at(b); });
  // A title with no messages stands for itself, so the result is never empty.
  if (out.empty()) out.push_back(findShown::kHead);
  return out;
}

// Member i describes hit i; findEntries relies on that when it turns the indexes back into hits.
std::vector<findMore::member> findMembers(const std::vector<findHit>& hits) {
  std::vector<findMore::member> out;
  out.reserve(hits.size());
  for (const findHit& m : hits) out.push_back({.at = m.at, .tasked = taskKey(m)});
  return out;
}

// Builds the grouped hits if that hasn't happened yet. The pointers lead into hit and its list, so
// they hold as long as hit lives and the list isn't changed.
std::vector<const findHit*> findEntries(const findHit& hit) {
  const std::vector<findHit>& hits = hit.more.hits();
  std::vector<const findHit*> out;
  for (size_t i : findEntryOrder(hit, findMembers(hits))) {
    out.push_back(i == findShown::kHead ? &hit : &hits[i]);
  }
  return out;
}

}  // namespace kuvo::mac
