// The highlights page's side of the state: its reads, the one-second window
// that merges bursts of stale notices, and dismissing items.

#include <chrono>
#include <utility>

#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"

namespace kuvo::appstate {
namespace {

constexpr base::Duration kHighlightsWindow = std::chrono::seconds(1);

// An error that did not come from the engine, such as a failed connection, matches no status.
bool engineStatus(const base::Error& err, int status) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  return engine != nullptr && engine->Status == status;
}

}  // namespace

namespace detail {

void HighlightsFeed::Fill(appstate::Snapshot& s) const {
  s.Highlights = view;
  // The stored view keeps its errors in their deferred form; they are put into words in the
  // snapshot's copy, afresh for each Fill.
  s.Highlights.Err = Localized(view.Err);
  s.Highlights.DismissErr = Localized(view.DismissErr);
}

}  // namespace detail

void State::OpenHighlights(const base::Context& ctx) {
  {
    std::lock_guard lock(mu_);
    // Set before the read begins, because highlightsStale ignores notices until then and one
    // arriving during the read would be lost.
    highlightsFeed_.watched = true;
  }
  RefreshHighlights(ctx);
}

void State::RefreshHighlights(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  ReviewCaller* review = api == nullptr ? nullptr : api->reviewCaller();
  if (review == nullptr) return;
  uint64_t mine = 0;
  {
    std::lock_guard lock(mu_);
    mine = ++highlightsFeed_.seq;
  }
  base::Result<zibapi::Highlights> data = review->Highlights(ctx);
  // A cancelled read leaves the view alone, even if data arrived.
  if (ctx.Done()) return;
  {
    std::lock_guard lock(mu_);
    // Of overlapping reads, the one started last decides: if read 2 began while read 1 was out,
    // read 1 finds 2 here and leaves.
    if (highlightsFeed_.seq != mine) return;
    HighlightsView& view = highlightsFeed_.view;
    if (data) {
      // A new object replaces the old one, so snapshots that share the earlier data keep it
      // unchanged.
      view.Data = std::make_shared<const zibapi::Highlights>(std::move(*data));
      view.Ready = true;
      view.Old = false;
      view.Err.clear();
    } else if (engineStatus(data.error(), 404)) {
      // An engine from before highlights: the page says so instead of failing.
      view.Data = std::make_shared<const zibapi::Highlights>();
      view.Ready = true;
      view.Old = true;
      view.Err.clear();
    } else {
      // Data, Ready and Old are not touched, so highlights read earlier stay beside the error.
      view.Err = locales::Message("highlightsReadFailed", KeepError(kDescribe, data.error()));
    }
  }
  changed();
}

// Reads at once on the first notice, then at most once more when the window closes. Notices at 0,
// 0.2 and 0.7 seconds give a read at 0 and one at 1, which opens a new window.
void State::highlightsStale(const base::Context* given) {
  base::Context ctx;
  uint64_t generation = 0;
  std::shared_ptr<detail::WindowGuard> guard;
  {
    std::lock_guard lock(mu_);
    detail::HighlightsFeed& feed = highlightsFeed_;
    if (!feed.watched) return;
    if (feed.window) {
      feed.again = true;
      return;
    }
    feed.window = true;
    generation = feed.generation;
    guard = feed.guard;
    if (given != nullptr) {
      ctx = *given;
    } else {
      ctx = linkArea_.hasBase ? linkArea_.base : base::Background();
    }
  }
  // Started after mu_ is released, since RefreshHighlights takes it too.
  spawn("highlights", [this, ctx] { RefreshHighlights(ctx); });
  std::shared_ptr<base::Timer> timer =
      deps_.Clock->AfterFunc(kHighlightsWindow, [this, guard, generation, ctx] {
        // Checked before the state is touched, and held until closeHighlightsWindow returns, so
        // closing the guard under the same mutex waits for a callback in progress.
        std::lock_guard alive(guard->mu);
        if (!guard->open) return;
        closeHighlightsWindow(generation, ctx);
      });
  std::lock_guard lock(mu_);
  // The lock was free while the timer was made. If a reset came in between, this timer belongs to
  // a closed window and must not be stored in the new generation.
  if (highlightsFeed_.generation == generation) highlightsFeed_.timer = std::move(timer);
}

void State::closeHighlightsWindow(uint64_t generation, base::Context ctx) {
  bool again = false;
  {
    std::lock_guard lock(mu_);
    detail::HighlightsFeed& feed = highlightsFeed_;
    // A reset since the window opened has closed it already.
    if (feed.generation != generation) return;
    again = feed.again;
    feed.again = false;
    // Cleared before the call below; with the window still open, highlightsStale would just set
    // again and no read would follow.
    feed.window = false;
    feed.timer = nullptr;
  }
  if (again && !ctx.Done()) highlightsStale(&ctx);
}

void State::DismissHighlight(const base::Context& ctx, const zibapi::HighlightItem& item) {
  std::shared_ptr<API> api = currentAPI();
  ReviewCaller* review = api == nullptr ? nullptr : api->reviewCaller();
  if (review == nullptr) return;
  // Taken before the request and used to find the item afterwards, because a refresh may have
  // replaced the list meanwhile.
  const std::string key = item.Key();
  {
    std::lock_guard lock(mu_);
    HighlightsView& view = highlightsFeed_.view;
    view.Dismissing = key;
    view.DismissErr.clear();
    view.DismissFailed.clear();
  }
  changed();
  base::Result<void> done = review->DismissHighlight(ctx, item);
  {
    std::lock_guard lock(mu_);
    HighlightsView& view = highlightsFeed_.view;
    view.Dismissing.clear();
    // 404: the engine no longer has it, which is what dismissing wanted.
    if (done || engineStatus(done.error(), 404)) {
      // Snapshots may share the current data, so a copy is edited and published. It is copied
      // after the request, so a refresh that landed meanwhile is kept.
      zibapi::Highlights data = *view.Data;
      if (data.Pending.Alerts) {
        std::erase_if(*data.Pending.Alerts,
                      [&](const zibapi::HighlightItem& other) { return other.Key() == key; });
      }
      view.Data = std::make_shared<const zibapi::Highlights>(std::move(data));
    } else {
      view.DismissErr =
          locales::Message("highlightsDismissFailed", KeepError(kDescribe, done.error()));
      // Keeps the key beside the error, so the failure can be tied to its item after Dismissing is
      // cleared.
      view.DismissFailed = key;
    }
  }
  changed();
}

}  // namespace kuvo::appstate
