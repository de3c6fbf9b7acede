#pragma once

// The search's text functions and the pieces its views share: a query into
// terms, whether a text holds them, snippet windows, highlighted runs, the
// speakers of a task timeline and a session transcript, merging result
// lists, and how a result row is titled and what entries it holds.
//
//   std::vector<std::string> terms = findTerms(app.findText);
//   if (findMatches(text, terms)) hits.push_back({.snippet = findSnippet(text, terms)});
//
// Lower-casing is Unicode full case mapping in the root locale and white
// space is Unicode White_Space, both from ICU. A text whose lowering changes
// its number of runes is windowed case-sensitively and gets no marks.
//
// Thread contract: pure functions, called on the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/search/find_records.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/textbuf/span.h"

namespace kuvo::zibapi {
struct Event;
struct OwnerSession;
struct Task;
struct TaskDetail;
struct TaskTimelineEntry;
}  // namespace kuvo::zibapi

namespace kuvo::appstate {
template <class T>
class PersistentList;
using EventList = PersistentList<zibapi::Event>;
}  // namespace kuvo::appstate

namespace kuvo::mac {

// text in lower case (full case mapping, root locale).
std::string findLower(std::string_view text);
// The lowered text split at runs of white space; none for a blank text.
std::vector<std::string> findTerms(std::string_view text);
// Every term occurs in the lowered text; false without terms.
bool findMatches(std::string_view text, const std::vector<std::string>& terms);
// The white-space-collapsed text from `before` runes ahead of the first
// match, `length` runes long, with "…" where it was cut.
std::string findWindow(std::string_view text, const std::vector<std::string>& terms, int before,
                       int length);
// The text as the user reads it where it is shown: markdown without its
// marks (heading and quote marks, emphasis, code fences, table pipes and
// rules), its blocks and table cells separated by spaces.
std::string findReadable(std::string_view text);
// findWindow of the readable text with 30 and 140, and with 120 and 600.
std::string findSnippet(std::string_view text, const std::vector<std::string>& terms);
std::string findLong(std::string_view text, const std::vector<std::string>& terms);
// Sets the hit's snippet and longText to findSnippet and findLong of text,
// reading and lowering the text once for both.
void fillSnippets(findHit& hit, std::string_view text, const std::vector<std::string>& terms);
// The text (not collapsed) as runs, the terms' matches marked; none for an
// empty text.
std::vector<orvo::ui::Span> findSpans(std::string_view text, const std::vector<std::string>& terms,
                                      const palette& p);

// The speaker of a task timeline entry's kind, and of a session transcript
// message's role given the session's agent name.
std::string timelineWho(std::string_view kind);
std::string sessionWho(std::string_view role, std::string_view agent);

// A session as the search names it: its title, else the agent's name, " #"
// and the first four bytes of its id.
std::string findSessionLabel(const zibapi::OwnerSession& session);

// The records that hold every term of a query: the state model's index
// answers when the snapshot has one, otherwise every text is scanned. The
// records are those of the lists the answer came from, which `keep` holds;
// each list is in its own order, oldest first.
//
// The main chat's matches are a scan's messages, or the index's places in
// its event list, each turned into its message only when read: a query that
// nearly every message matches pays for the few messages shown. Asked for
// only the newest, the index gives those places and the number of matches
// in all (when asked for it too), so the rest are never listed.
class findChatMatches {
 public:
  // The matches held: every one, or the newest.
  size_t size() const { return list_ != nullptr ? places_->size() : events_.size(); }
  bool empty() const { return size() == 0; }
  // The matches in all, held or not; nullopt when only the newest are held
  // and their total was not asked for.
  std::optional<size_t> total() const { return list_ != nullptr ? total_ : size(); }
  // The i-th match held, oldest first; i below size().
  const zibapi::Event* operator[](size_t i) const;
  // Adds a message found by a scan; not once places are set.
  void push_back(const zibapi::Event* event) { events_.push_back(event); }
  // The matches held are list's messages at places (ascending), of total
  // in all; both stay valid as long as the findLocal's `keep`.
  void SetPlaces(const std::vector<size_t>* places, const appstate::EventList* list,
                 std::optional<size_t> total) {
    places_ = places;
    list_ = list;
    total_ = total;
  }

 private:
  std::vector<const zibapi::Event*> events_;
  const std::vector<size_t>* places_ = nullptr;
  const appstate::EventList* list_ = nullptr;
  std::optional<size_t> total_;
};

struct findLocal {
  findChatMatches chat;  // the main chat's messages
  std::vector<const zibapi::Task*> titles;
  std::vector<const zibapi::OwnerSession*> sessions;
  // The open task's timeline entries, when the snapshot holds its detail.
  std::vector<const zibapi::TaskTimelineEntry*> timeline;
  size_t visited = 0;  // records the answer examined
  // The chat's messages are in time order: read backwards, newest first.
  // Only the index says so; a scan, the search's reference, never does.
  bool chatByTime = false;
  std::shared_ptr<const void> keep;
};

// Runs the fill of each hit and of the hits in its `more`.
void fillHits(std::vector<findHit>& hits);

// first then second, a non-empty key seen earlier dropped, newest first
// (stable).
std::vector<findHit> mergeHits(std::vector<findHit> first, std::vector<findHit> second);

// How a result row is titled: a prefix ("#12"), the title and an extra line.
struct findTitle {
  std::string prefix;
  std::string title;
  std::string extra;
};
findTitle findRowTitle(const findHit& hit);
// The hit and its merged task-message hits ("task:" keys), newest first
// (stable); the hit alone when none is left.
std::vector<const findHit*> findEntries(const findHit& hit);
// The places of findEntries(hit) in order, from what its other hits are
// made of: findShown::kHead for the hit, else an index into members.
std::vector<size_t> findEntryOrder(const findHit& hit,
                                   const std::vector<findMore::member>& members);
// What each of hits is made of, known by no record.
std::vector<findMore::member> findMembers(const std::vector<findHit>& hits);
// findEntries(hit).size(), from the counts: the hits of `more` stay unmade.
size_t findEntryCount(const findHit& hit);

// The modal's controls. A segmented control of labels, one selected;
// each modifier is applied to every segment (index, element) after its
// styling; the index clicked in this frame, or -1.
using findSegment = std::function<orvo::ui::Element(int index, orvo::ui::Element segment)>;
int findSegments(const orvo::ui::Context& ctx, const std::vector<std::string>& labels, int selected,
                 const std::vector<findSegment>& modifiers, const palette& p);
// A toggle chip with a mark, returned for its tooltip and click.
orvo::ui::Element findToggle(const orvo::ui::Context& ctx, std::string_view label, bool on,
                             const palette& p);
// One key hint: the key in a small box, then its label.
void keyHint(const orvo::ui::Context& ctx, std::string_view key, std::string_view label,
             const palette& p);

}  // namespace kuvo::mac
