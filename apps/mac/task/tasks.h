#pragma once

// One task's page (App::taskDetail): the header, one virtualised list of the
// task's timeline, its messages on their way and the loading, empty and
// "decide" rows, then the footer. The timeline's part of the rows is made
// once per change of the task's detail or queue and drawn only where the
// list shows it; their keys keep the list's positions and heights apart
// across frames and tasks.
//
//   auto [took, turnStart] = turnTimes(detail.Timeline.value_or({}));
//   if (askedToDecide(&detail, queued)) ...
//
// Thread contract: the functions here are pure (any thread); the page is a
// UI-thread view that starts engine work only through App::run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/chat/chat_rows.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"

namespace kuvo::appstate {
struct Snapshot;
}
namespace orvo::ui {
class Context;
}

namespace kuvo::mac {

// A row of the task's list: its identity across frames and what it draws.
// The list may build a row after the page's build returned, so draw keeps
// what it shows and takes the row's context.
struct taskRow {
  std::string key;
  std::function<void(const orvo::ui::Context&)> draw;
};

// The frame the page's list gives a timeline entry: the space around it,
// which its own column or row adds to its padding, and whether a search hit
// rings it.
struct entryFrame {
  float padY = 0;
  float padX = 0;
  bool ringed = false;
};

// How long reports took, by timeline index, in the order of the timeline.
using tookTimes = std::vector<std::pair<size_t, int64_t>>;

// Where the pass over a timeline stood before an entry: a later revision
// that keeps the entries before it goes on from there.
struct taskMark {
  int64_t pending = 0;   // turnTimes' earliest message still waiting
  int64_t answered = 0;  // and the earliest the next report answers
  int64_t report = 0;    // and the last report
  size_t replyAt = 0;
  size_t took = 0;        // reports timed so far
  size_t pics = 0;        // pictures so far
  size_t hidden = 0;      // entries in the queue bar so far
  bool reported = false;  // and whether a report came among them

  bool operator==(const taskMark&) const = default;
};

// What the page's list shows of a task's timeline, made once per change of
// the task's detail or of its queue, never per frame: the entries shown (a
// queued message stands in the queue bar instead), how long each report
// took and the page's pictures. The rows' keys are worded as the list asks
// for them (taskRows::key). A revision of a long timeline goes on from the
// last one and reads only the entries after those it keeps; what it derives
// equals what a pass over the whole timeline gives, and the lists it does
// not change are shared with the last one.
struct taskEntries {
  // A mark stands before every this many entries: a revision reads fewer
  // than this many of the entries it keeps.
  static constexpr size_t kMarkEvery = 32;

  std::shared_ptr<const zibapi::TaskDetail> detail;
  std::vector<int64_t> queued;  // the queue's ids it was made with, in order
  std::vector<size_t> hidden;   // timeline indices in the queue bar, in order
  std::shared_ptr<const tookTimes> took;
  int64_t turnStart = 0;  // turnTimes' second half
  bool reported = false;  // the timeline holds a report
  std::shared_ptr<const std::vector<galleryPic>> pics;
  size_t replyAt = 0;  // the entries from here on may be answered inline
  std::shared_ptr<const std::vector<taskMark>> marks;  // before entry 0, kMarkEvery, ...
  // How many times an index was made and how many entries the last making
  // read, for the tests that count work.
  int64_t made = 0;
  size_t read = 0;

  // The entries shown, and the timeline index of the row-th of them.
  size_t size() const;
  size_t at(size_t row) const;
};

// The entries of detail's timeline shown with the queue's ids queued. With
// was, made for an earlier detail whose first same entries this one keeps
// (and for the same queue), it reads only the entries from the last mark
// before them on.
std::shared_ptr<const taskEntries> makeTaskEntries(std::shared_ptr<const zibapi::TaskDetail> detail,
                                                   std::vector<int64_t> queued,
                                                   const taskEntries* was, size_t same);

// The rows of one frame: the timeline's entries, drawn on demand, then the
// few rows after them (messages on their way, the empty and "decide" rows,
// or only the loading row); and the row a search hit rings (-1: none).
struct taskRows {
  std::shared_ptr<const taskEntries> entries;  // none before the detail
  std::function<void(const orvo::ui::Context&, size_t shown, const entryFrame&)> entry;
  std::vector<taskRow> after;
  int ringed = -1;

  size_t size() const { return (entries ? entries->size() : 0) + after.size(); }
  std::string key(size_t row) const;
  // Row `row` as the page's list draws it: an entry in its frame, a row
  // after them in a column with the same space around it.
  void draw(const orvo::ui::Context& ctx, size_t row) const;
};

// Whether a timeline entry of the kind is the agent's report or review.
bool reportKind(std::string_view kind);

// The task's queue view in the snapshot: its entry, or an empty view.
zibapi::QueueView taskQueueView(const appstate::Snapshot& snap, int64_t taskID);
// How many of the task's messages wait in its queue.
int64_t queuedItems(const appstate::Snapshot& snap, int64_t taskID);

// Whether an idle task's last report or review leaves a decision to the
// user ("要你定" and the other six phrases), with nothing queued for it.
bool askedToDecide(const zibapi::TaskDetail* detail, int64_t queued);

// How long each report took, by timeline index, and when the current turn
// began (Unix milliseconds; 0 when no message of the user waits).
std::pair<tookTimes, int64_t> turnTimes(const std::vector<zibapi::TaskTimelineEntry>& timeline);
// How long the report at timeline index i took; 0 when not known.
int64_t tookAt(const tookTimes& took, size_t i);

}  // namespace kuvo::mac
