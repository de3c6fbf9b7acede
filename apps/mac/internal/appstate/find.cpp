// The search modal's state, bringing a found event into view, and the task
// menu's pin and "later" marks.

#include <utility>

#include "apps/mac/internal/appstate/action_support.h"
#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/unicode_space.h"

namespace kuvo::appstate {
namespace {

// Enough pages for any history worth paging through, and a bound for an
// engine that keeps answering with the same page.
constexpr int kMaxThroughPages = 200;

// The result of a pin or "later" mark, worded; `actionKey` names the mark.
base::Result<void> markResult(const base::Result<void>& marked, std::string_view actionKey) {
  // Success passes through unchanged. A failure that carries no engine error, such as a lost
  // connection, leaves the pointer null and gets the general wording.
  if (marked) return base::Ok();
  const zibapi::Error* engine = base::As<zibapi::Error>(marked.error());
  if (engine != nullptr && engine->Status == 404 && engine->Code == "not-found") {
    return base::Fail(detail::Refusal("pinsUnsupported", locales::Message(actionKey)));
  }
  return base::Fail(base::Error::New(Describe(kDescribe, marked.error())));
}

}  // namespace

void State::Find(const base::Context& ctx, std::string_view query) {
  const std::string trimmed(base::TrimSpace(query));
  std::shared_ptr<API> api;
  uint64_t seq = 0;
  {
    std::lock_guard lock(mu_);
    // A blank query or a missing link returns before a number is taken, so a search already
    // running still shows its result.
    if (linkArea_.api == nullptr || trimmed.empty()) return;
    api = linkArea_.api;
    // Number and Busy change under one lock. With alpha as search 1 and beta as search 2, alpha
    // returns to find 2, leaves, and does not clear the Busy that belongs to beta.
    seq = ++findArea_.find.seq;
    findArea_.find.Busy = true;
  }
  changed();
  base::Result<zibapi::AppSearch> result = api->Search(ctx, trimmed);
  {
    std::lock_guard lock(mu_);
    if (findArea_.find.seq != seq) return;  // a later search shows its own result
    findArea_.find.Busy = false;
    // A search that fails with its context done takes neither branch: Busy is cleared, and the
    // previous query, hits and error stay.
    if (result) {
      findArea_.find.Query = trimmed;
      findArea_.find.Hits = result->Hits.value_or(std::vector<zibapi::SearchHit>{});
      findArea_.find.Total = result->Total;
      findArea_.find.Err.clear();
    } else if (!ctx.Done()) {
      findArea_.find.Query = trimmed;
      findArea_.find.Hits.clear();
      findArea_.find.Total = 0;
      findArea_.find.Err = Describe(kDescribe, result.error());
    }
  }
  changed();
}

void State::ShowTaskFrom(int64_t task, int64_t from) {
  std::lock_guard lock(mu_);
  taskArea_.taskFromID = task;
  taskArea_.taskFrom = from;
}

// Pages back until the first loaded event is at or before the wanted one. From 71 with pages of
// 50, event 30 needs one page, which starts at 21.
void State::LoadThrough(const base::Context& ctx, int64_t eventID) {
  for (int page = 0; page < kMaxThroughPages; ++page) {
    int64_t first = 0;
    {
      std::lock_guard lock(mu_);
      const bool more = chatArea_.hasOlder && !chatArea_.events.List()->empty() &&
                        eventID < chatArea_.events.List()->front().ID;
      if (!more) return;
      // Kept to measure progress: if the first id is unchanged after LoadOlder, another round
      // would ask the same thing again.
      first = chatArea_.events.List()->front().ID;
    }
    if (ctx.Done()) return;
    LoadOlder(ctx);
    std::lock_guard lock(mu_);
    if (chatArea_.events.List()->empty() || chatArea_.events.List()->front().ID == first)
      return;  // nothing older came
  }
}

base::Result<void> State::PinTask(const base::Context& ctx, int64_t task, bool on) {
  std::shared_ptr<API> api = currentAPI();
  auto* pinner = api ? api->taskPinner() : nullptr;
  // A missing link and an engine that offers no pins give the same refusal.
  if (pinner == nullptr) return base::Fail(detail::NotConnected());
  base::Result<void> marked = markResult(pinner->PinTask(ctx, task, on), "pinsPin");
  // The list is read again after a successful mark so that it shows there. A failed refresh does
  // not change the result returned.
  if (marked) RefreshTasks(ctx);
  return marked;
}

base::Result<void> State::LaterTask(const base::Context& ctx, int64_t task, bool on) {
  std::shared_ptr<API> api = currentAPI();
  auto* laterer = api ? api->taskLaterer() : nullptr;
  if (laterer == nullptr) return base::Fail(detail::NotConnected());
  base::Result<void> marked = markResult(laterer->LaterTask(ctx, task, on), "pinsLater");
  if (marked) RefreshTasks(ctx);
  return marked;
}

}  // namespace kuvo::appstate
