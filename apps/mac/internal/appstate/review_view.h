#pragma once

// What the state model keeps of the review section (to-dos, work records,
// projects, research, GitHub picks, toolkit, outputs) and of the highlights
// page. The views are handed out whole by Snapshot with their errors worded;
// inside the state the error fields hold deferred texts (deferred_errors.h).
//
// Thread contract: plain values; the areas are guarded by State's mu_.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/state_areas.h"
#include "apps/mac/internal/zibapi/records/records_outputs.h"
#include "apps/mac/internal/zibapi/records/records_review.h"
#include "apps/mac/internal/zibapi/records/records_toolkit.h"
#include "base/clock.h"

namespace kuvo::appstate {

struct Snapshot;

// The review section. A list is null until its first good answer.
struct ReviewView {
  bool Hidden = false;  // the engine refused the section: nothing is shown or asked
  bool Ready = false;   // the to-dos were read at least once
  SharedList<zibapi::Todo> Todos;
  std::string TodosErr;
  // The review pages the engine offers, sent with the to-dos; none: it named none.
  std::optional<std::vector<std::string>> Pages;
  zibapi::ReviewInfo Info;
  // Never null; shared, as a snapshot is taken every frame.
  std::shared_ptr<const zibapi::ReviewSearch> Search =
      std::make_shared<const zibapi::ReviewSearch>();
  std::string Searched;  // the query of Search
  bool Searching = false;
  std::string SearchErr;
  std::shared_ptr<const zibapi::ReviewSearch> Recent =
      std::make_shared<const zibapi::ReviewSearch>();
  int RecentDays = 0;
  bool RecentReady = false;
  std::string RecentErr;
  SharedList<zibapi::Project> Projects;
  std::string ProjectsQuery;
  bool ProjectsReady = false;
  std::string ProjectsErr;
  SharedList<zibapi::ResearchReport> Research;
  bool ResearchReady = false;
  std::string ResearchErr;
  SharedList<zibapi::GitHubDay> GitHub;
  bool GitHubReady = false;
  std::string GitHubErr;
  std::shared_ptr<const zibapi::Toolkit> Toolkit;
  bool ToolkitReady = false;
  std::string ToolkitErr;
  SharedList<zibapi::Output> Outputs;
  bool OutputsReady = false;
  std::string OutputsErr;

  // True for every name when the engine gave no page list.
  bool HasPage(std::string_view page) const;
  // Only when the page list names "outputs".
  bool HasOutputs() const;
  // The to-dos not closed yet.
  int OpenTodos() const;
};

// The highlights page.
struct HighlightsView {
  bool Ready = false;  // an answer has been stored
  bool Old = false;    // the engine has no highlights (it answered 404)
  std::string Err;
  std::shared_ptr<const zibapi::Highlights> Data = std::make_shared<const zibapi::Highlights>();
  std::string Dismissing;  // the key of the item being dismissed
  std::string DismissErr;
  std::string DismissFailed;  // the key whose dismissal failed
};

namespace detail {

// The review view with one sequence number per sequenced list: of reads of
// one list that overlap, only the last one started stores its answer.
struct ReviewArea {
  ReviewView view;
  uint64_t searchSeq = 0;
  uint64_t recentSeq = 0;
  uint64_t projectsSeq = 0;
  uint64_t researchSeq = 0;
  uint64_t githubSeq = 0;
  uint64_t toolkitSeq = 0;
  uint64_t outputsSeq = 0;

  void Fill(appstate::Snapshot& s) const;
};

// Lets a window's timer act only while the state lives: the state closes it
// first thing when it is destroyed, and a timer runs its step holding mu.
struct WindowGuard {
  std::mutex mu;
  bool open = true;
};

// The highlights view and its staleness window: the first stale notice
// reads at once and opens a one-second window; notices within it fold into
// one more read when it closes.
struct HighlightsFeed {
  HighlightsView view;
  uint64_t seq = 0;
  bool watched = false;  // the highlights page has been opened
  bool window = false;
  bool again = false;
  uint64_t generation = 0;  // grows at every reset, so an old window's timer does nothing
  std::shared_ptr<base::Timer> timer;
  std::shared_ptr<WindowGuard> guard = std::make_shared<WindowGuard>();

  void Fill(appstate::Snapshot& s) const;
};

}  // namespace detail
}  // namespace kuvo::appstate
