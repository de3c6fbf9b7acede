#pragma once

// The search's records that App keeps or hands between its steps: one
// result with the other results of its task, and one folder chip. Kept
// apart from find.h so that app.h needs no toolkit header.
//
// Thread contract: plain values, touched on the UI thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/views/wording.h"

namespace kuvo::mac {

struct findHit;

// A result's other hits of its task, made when they are first read (the
// preview reads them): the open task with a long timeline has thousands,
// and a keystroke shows a few results and previews one. What the row and
// the preview count is known before any is made.
class findMore {
 public:
  // What one hit is made from, known before it is made.
  struct member {
    // Its record, the same one for the same hit while `keep` holds it;
    // null when not known, a hit never the same as another frame's.
    const void* record = nullptr;
    int64_t at = 0;
    bool tasked = false;  // it has a "task:" key
  };
  using oneMaker = std::function<findHit(size_t)>;
  findMore() = default;
  // Hits made already.
  explicit findMore(std::vector<findHit> hits);
  // The hits of members, the i-th made by one(i) alone when read; keep
  // holds what the records are in.
  findMore(std::vector<member> members, oneMaker one, std::shared_ptr<const void> keep);
  size_t size() const;
  bool empty() const { return size() == 0; }
  // The hits with a "task:" key: the task's messages, not a title hit of
  // it listed again.
  size_t tasked() const;
  // The hits, made on the first call.
  const std::vector<findHit>& hits() const;
  std::vector<findHit>& hits();
  // What makes the i-th hit (i below size()) alone, the others left
  // unmade; it outlives this.
  oneMaker makerOfOne() const;
  // What each hit is made from; empty unless given.
  const std::vector<member>& members() const { return members_; }
  const std::shared_ptr<const void>& keep() const { return keep_; }

 private:
  mutable std::vector<findHit> hits_;
  // Until the hits are made: their counts.
  size_t size_ = 0;
  size_t tasked_ = 0;
  std::vector<member> members_;
  mutable oneMaker one_;
  std::shared_ptr<const void> keep_;
};

// One search result.
struct findHit {
  // Identity for dropping duplicates: "chat:" + event id, or "task:" + task
  // id + ":" + time + ":" + kind, the same whether the entry was found here
  // or by the engine; empty for title, session and session-message hits,
  // which are never duplicates.
  std::string key;
  // Where the hit is: the main chat, a task's title or number, a session's
  // repository line or label, a title hit's folder when only the folder
  // matched; empty for a hit in the task that is open.
  std::string place;
  std::string who;  // who wrote the matched text
  int64_t at = 0;   // ms since the Unix epoch; 0 or less: unknown
  std::string snippet;
  bool closed = false;  // of a closed task other than the open one
  bool shut = false;    // its task is closed, the open one included
  std::string dir;      // the task's folder; empty when unknown
  int64_t task = 0;     // 0: no task
  std::function<void()> open;
  std::string longText;  // the preview pane's longer window; empty for title hits
  findMore more;         // the task's other hits, set by the grouping
  // The costly rest of the hit (its snippets; a title hit's place), made by
  // fillHits once the hit is among those shown: empty in every hit a search
  // step returns, but for those in a result's `more`, whose fill (holding
  // what it reads) runs when the preview shows them.
  std::function<void(findHit&)> fill;
};

// The preview's entries of one result, kept between frames while the
// result, its other hits' records and the query stay: each is made and
// filled once, when its card is first shown, and their order is found once.
struct findShown {
  std::vector<std::string> terms;
  std::string key;  // the result's key and task
  int64_t task = 0;
  std::vector<findMore::member> members;  // its other hits'
  std::shared_ptr<const void> keep;       // holds the members' records
  // The result itself, without its other hits, as this frame has it.
  std::shared_ptr<const findHit> head;
  // The entries, newest first: kHead for the result, else a member.
  static constexpr size_t kHead = SIZE_MAX;
  std::vector<size_t> order;
  std::vector<std::shared_ptr<const findHit>> made;  // by member, once shown
  findMore::oneMaker one;                            // makes a member, from this frame's records
};

// The engine's hits of the latest search as a frame made them, kept while
// what they are made of stays (the search's answer, the query, the open
// page, the lists they look tasks up in and the wording): the preview knows
// its entries again by their place, so hits made anew each frame would have
// it make and fill its cards every frame.
struct findEngineMade {
  uint64_t seq = 0;
  std::string query;                   // the answer's
  std::shared_ptr<const void> answer;  // its hits, as they were
  std::string text;                    // the field's
  std::string sel;
  int64_t open = 0;
  // The index and the task list read, held so that their places are not
  // taken by later lists while they are compared by place.
  std::shared_ptr<const void> search, tasks;
  wording words;
  std::shared_ptr<const std::vector<findHit>> here, all;
};

// What a hit's fill reads besides its record's text, held by the fill so
// that a hit whose snippets are made later (one in another's `more`, made
// when the preview shows it) still has it: the query's terms and the lists
// the records are in.
struct findSource {
  std::shared_ptr<const std::vector<std::string>> terms;
  std::shared_ptr<const void> keep;
};

// What this Mac holds that matches a query, found once per search step
// (find.h).
struct findLocal;

// One folder chip.
struct findFolder {
  std::string dir;    // the full path
  std::string label;  // what the chip shows
  int64_t open = 0;   // the count beside the label
};

}  // namespace kuvo::mac
