// The review section's side of the state: to-dos, the work records and their
// search, projects, research reports, GitHub picks, the toolkit and the
// outputs list, with the section's refusal and the sequenced reads.

#include <algorithm>
#include <utility>

#include "apps/mac/internal/appstate/action_support.h"
#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"
#include "base/unicode_space.h"

namespace kuvo::appstate {
namespace {

bool engineCode(const base::Error& err, std::string_view code) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  return engine != nullptr && engine->Code == code;
}

std::string reviewText(const base::Error& err) { return Describe(kDescribeReview, err); }

std::string researchText(const base::Error& err) { return Describe(kDescribeResearch, err); }

std::string notConnectedText() { return locales::Text(locales::Message("researchNotConnected")); }

// Only the warning "commit" has a text; any other one, or none, gives an empty string, the same as
// plain success.
std::string commitWarning(std::string_view warning, std::string_view key) {
  return warning == "commit" ? locales::Text(locales::Message(key)) : std::string();
}

// Decides whether RefreshTodos announces a change, so a field left out here could change in the
// list without a notice.
bool sameTodo(const zibapi::Todo& a, const zibapi::Todo& b) {
  return a.ID == b.ID && a.Title == b.Title && a.Detail == b.Detail && a.Origin == b.Origin &&
         a.CreatedAt == b.CreatedAt && a.UpdatedAt == b.UpdatedAt && a.ClosedAt == b.ClosedAt &&
         a.CloseNote == b.CloseNote;
}

// A missing list equals only another missing list, not an empty one. Order counts too: the same
// to-dos in another order are a difference.
bool sameTodos(const SharedList<zibapi::Todo>& a, const SharedList<zibapi::Todo>& b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::ranges::equal(*a, *b, sameTodo);
}

// An absent list becomes an empty one, so the result is not null and a null pointer in the view
// can keep meaning that nothing was stored.
template <class T>
SharedList<T> shareList(std::optional<std::vector<T>> list) {
  return std::make_shared<const std::vector<T>>(std::move(list).value_or(std::vector<T>{}));
}

// The shared vector is const because copies of the view point at the same one; a change builds a
// new vector and swaps the pointer.
template <class T>
SharedList<T> shareList(std::vector<T> list) {
  return std::make_shared<const std::vector<T>>(std::move(list));
}

std::string trimmed(std::string_view s) { return std::string(base::TrimSpace(s)); }

}  // namespace

// Without a page list the answer is yes, so a page is held back only once the engine has sent a
// list that lacks it.
bool ReviewView::HasPage(std::string_view page) const {
  return !Pages || std::ranges::find(*Pages, page) != Pages->end();
}

// The opposite default to HasPage: without a page list there are no outputs.
bool ReviewView::HasOutputs() const {
  return Pages && std::ranges::find(*Pages, "outputs") != Pages->end();
}

// A ClosedAt of 0 marks an open to-do: closing times 0, 0 and 1700 give 2. A list not read yet
// counts as 0.
int ReviewView::OpenTodos() const {
  if (Todos == nullptr) return 0;
  return static_cast<int>(
      std::ranges::count_if(*Todos, [](const zibapi::Todo& t) { return t.ClosedAt == 0; }));
}

namespace detail {

// Works on the snapshot's copy, so the view keeps its errors in their stored form and each
// snapshot puts them into words afresh. An error field missing from this list would reach the
// snapshot unconverted.
void ReviewArea::Fill(appstate::Snapshot& s) const {
  s.Review = view;
  for (std::string* err :
       {&s.Review.TodosErr, &s.Review.SearchErr, &s.Review.RecentErr, &s.Review.ProjectsErr,
        &s.Review.ResearchErr, &s.Review.GitHubErr, &s.Review.ToolkitErr, &s.Review.OutputsErr}) {
    *err = Localized(*err);
  }
}

}  // namespace detail

// Takes no lock itself: the caller must hold mu_. Puts in a fresh view, which also clears Hidden,
// so the section can be asked for again after an engine had refused it.
void State::resetReviewLocked() {
  reviewArea_.view = ReviewView{};
  highlightsFeed_.view = HighlightsView{};
  highlightsFeed_.watched = false;
  highlightsFeed_.window = false;
  highlightsFeed_.again = false;
  ++highlightsFeed_.generation;
  if (highlightsFeed_.timer != nullptr) highlightsFeed_.timer->Stop();
  highlightsFeed_.timer = nullptr;
}

// The returned pointer comes from the API object, so hold must live as long as the pointer is
// used. Null means that the section is hidden, no API is there, or the API offers no review calls.
ReviewCaller* State::reviewAPI(std::shared_ptr<API>& hold) const {
  {
    std::lock_guard lock(mu_);
    if (reviewArea_.view.Hidden) return nullptr;
  }
  hold = currentAPI();
  return hold == nullptr ? nullptr : hold->reviewCaller();
}

// Recognises one refusal, status 403 with code "local-only", and answers it by hiding the section:
// the whole view is replaced, lists and errors included, and reviewAPI returns null until
// resetReviewLocked. True tells the caller to stop without an error text. A 403 with another code
// gives false. It takes mu_, so call it unlocked.
bool State::reviewFailed(const base::Error& err) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  if (engine == nullptr || engine->Status != 403 || engine->Code != "local-only") return false;
  {
    std::lock_guard lock(mu_);
    reviewArea_.view = ReviewView{.Hidden = true};
  }
  changed();
  return true;
}

// Runs one read whose answer may be overtaken. It takes the next number from the counter seq,
// calls the engine without mu_, and stores the answer only if the counter has not moved. If read 5
// starts while read 4 is waiting, 4 finds the counter at 5 and its answer is dropped. store runs
// with mu_ held, so it must not lock or call changed.
template <class T>
void State::sequencedRead(const base::Context& ctx, uint64_t detail::ReviewArea::*seq,
                          const std::function<base::Result<T>(ReviewCaller&)>& call,
                          const std::function<void(base::Result<T>&)>& store) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return;
  uint64_t mine = 0;
  {
    std::lock_guard lock(mu_);
    mine = ++(reviewArea_.*seq);
  }
  base::Result<T> answer = call(*review);
  // Comes before the error check, so that a cancelled read does not turn into an error in the
  // view.
  if (ctx.Done()) return;
  if (!answer && reviewFailed(answer.error())) return;
  {
    std::lock_guard lock(mu_);
    // A newer read of the same list has started: its answer counts.
    if (reviewArea_.*seq != mine || reviewArea_.view.Hidden) return;
    store(answer);
  }
  changed();
}

// Announces a change only if one of the compared fields differs, so repeated reads with the same
// answer cause no notice. A failure keeps the earlier to-dos and sets only the error text.
void State::RefreshTodos(const base::Context& ctx) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return;
  base::Result<zibapi::TodoList> list = review->Todos(ctx);
  if (ctx.Done()) return;
  if (!list && reviewFailed(list.error())) return;
  bool differs = false;
  {
    std::lock_guard lock(mu_);
    ReviewView& view = reviewArea_.view;
    if (view.Hidden) return;
    const ReviewView before = view;
    if (!list) {
      view.TodosErr = KeepError(kDescribe, list.error());
    } else {
      view.Todos = shareList(std::move(list->Items));
      view.Ready = true;
      view.TodosErr.clear();
      view.Pages = std::move(list->Pages);
    }
    differs = view.Ready != before.Ready || view.TodosErr != before.TodosErr ||
              !sameTodos(view.Todos, before.Todos) || view.Pages != before.Pages;
  }
  if (differs) changed();
}

// An empty result means done, or that the section was just hidden; anything else is text to show.
// The closed to-do is written into the list from the engine's answer, without another read.
std::string State::CloseTodo(const base::Context& ctx, int64_t todo, std::string_view note) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return notConnectedText();
  base::Result<zibapi::Todo> closed = review->CloseTodo(ctx, todo, base::TrimSpace(note));
  if (!closed) {
    if (reviewFailed(closed.error())) return {};
    // The list here may be out of date if the engine says the to-do is closed already, so it is
    // read again before the text is returned.
    if (engineCode(closed.error(), "closed")) {
      RefreshTodos(ctx);
      return locales::Text(locales::Message("reviewAlreadyClosed"));
    }
    return reviewText(closed.error());
  }
  {
    std::lock_guard lock(mu_);
    ReviewView& view = reviewArea_.view;
    // Snapshots may share the current vector, so the change is made in a copy. An ID that is not
    // in the list changes nothing.
    std::vector<zibapi::Todo> list =
        view.Todos == nullptr ? std::vector<zibapi::Todo>{} : *view.Todos;
    for (zibapi::Todo& item : list) {
      if (item.ID == todo) item = *closed;
    }
    view.Todos = shareList(std::move(list));
  }
  changed();
  return {};
}

void State::RefreshReviewInfo(const base::Context& ctx) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return;
  base::Result<zibapi::ReviewInfo> info = review->ReviewInfo(ctx);
  if (!info) {
    (void)reviewFailed(info.error());
    return;
  }
  if (ctx.Done()) return;
  {
    std::lock_guard lock(mu_);
    if (reviewArea_.view.Hidden) return;
    reviewArea_.view.Info = std::move(*info);
  }
  changed();
}

void State::RefreshRecentReview(const base::Context& ctx, int days) {
  sequencedRead<zibapi::ReviewSearch>(
      ctx, &detail::ReviewArea::recentSeq,
      [&](ReviewCaller& review) { return review.RecentReview(ctx, days); },
      [&](base::Result<zibapi::ReviewSearch>& answer) {
        ReviewView& view = reviewArea_.view;
        // Starts from an empty result, so a failed read does not leave records of an earlier span
        // on show next to the new number of days.
        view.Recent = std::make_shared<const zibapi::ReviewSearch>();
        if (answer) {
          view.Recent = std::make_shared<const zibapi::ReviewSearch>(std::move(*answer));
          view.RecentDays = days;
          view.RecentReady = true;
          view.RecentErr.clear();
        } else if (engineCode(answer.error(), "not-found")) {
          // No records yet: nothing to show and nothing wrong.
          view.RecentReady = false;
          view.RecentErr.clear();
        } else {
          view.RecentDays = days;
          view.RecentReady = true;
          view.RecentErr = KeepError(kDescribeReview, answer.error());
        }
      });
}

// Follows the same steps as sequencedRead, but also marks the search as running before the call. A
// blank query ends it before anything changes, so earlier hits stay.
void State::SearchReview(const base::Context& ctx, std::string_view query, int days) {
  const std::string q = trimmed(query);
  if (q.empty()) return;
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return;
  uint64_t mine = 0;
  {
    std::lock_guard lock(mu_);
    // The number and the flag change under one lock, so Searching belongs to the newest search. If
    // search 2 starts during search 1, search 1 no longer clears it.
    mine = ++reviewArea_.searchSeq;
    reviewArea_.view.Searching = true;
    reviewArea_.view.SearchErr.clear();
  }
  changed();
  // The context is not looked at: a cancelled search shows its failure.
  base::Result<zibapi::ReviewSearch> hits = review->SearchReview(ctx, q, days);
  if (!hits && reviewFailed(hits.error())) return;
  {
    std::lock_guard lock(mu_);
    ReviewView& view = reviewArea_.view;
    // An overtaken search leaves Searching to the newer one.
    if (reviewArea_.searchSeq != mine || view.Hidden) return;
    view.Searching = false;
    if (!hits) {
      view.SearchErr = KeepError(kDescribeReview, hits.error());
    } else {
      view.Search = std::make_shared<const zibapi::ReviewSearch>(std::move(*hits));
      view.Searched = q;
    }
  }
  changed();
}

void State::RefreshProjects(const base::Context& ctx, std::string_view query) {
  // Both lambdas below refer to q, which works because sequencedRead runs them before it returns.
  const std::string q = trimmed(query);
  sequencedRead<std::vector<zibapi::Project>>(
      ctx, &detail::ReviewArea::projectsSeq,
      [&](ReviewCaller& review) { return review.Projects(ctx, q); },
      [&](base::Result<std::vector<zibapi::Project>>& answer) {
        ReviewView& view = reviewArea_.view;
        if (!answer) {
          view.ProjectsErr = KeepError(kDescribeReview, answer.error());
          return;
        }
        view.Projects = shareList(std::move(*answer));
        // Stored only with a list that arrived, so the query and the projects on show belong
        // together; SaveProject reuses it to read the list again.
        view.ProjectsQuery = q;
        view.ProjectsReady = true;
        view.ProjectsErr.clear();
      });
}

// Saves first and deletes the old card afterwards, so a failure in between leaves two cards
// instead of none. With previousPath "/a" and a saved Path of "/b", "/a" is deleted; with equal
// paths nothing is. The project can come back together with a text when the save worked and the
// delete did not.
std::pair<zibapi::Project, std::string> State::SaveProject(const base::Context& ctx,
                                                           zibapi::Project project,
                                                           std::string_view previousPath) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return {{}, notConnectedText()};
  base::Result<zibapi::Project> saved = review->SaveProject(ctx, project);
  if (!saved) {
    if (reviewFailed(saved.error())) return {};
    return {{}, reviewText(saved.error())};
  }
  std::string message;
  if (!previousPath.empty() && previousPath != saved->Path) {
    base::Result<void> gone = review->DeleteProject(ctx, previousPath);
    // The old card may already be gone; that is what the move wanted.
    if (!gone && !engineCode(gone.error(), "not-found") && !reviewFailed(gone.error())) {
      message = locales::Text(locales::Message("reviewMoveFailed", reviewText(gone.error())));
    }
  }
  std::string query;
  {
    std::lock_guard lock(mu_);
    query = reviewArea_.view.ProjectsQuery;
  }
  RefreshProjects(ctx, query);
  return {std::move(*saved), std::move(message)};
}

// Returns the number of the task that was started, or 0 with a text; 0 without a text means the
// section was hidden.
std::pair<int64_t, std::string> State::DescribeProject(const base::Context& ctx,
                                                       std::string_view folder,
                                                       std::string_view name, bool again) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return {0, notConnectedText()};
  base::Result<int64_t> task = review->DescribeProject(ctx, folder, name, again);
  if (!task) {
    if (reviewFailed(task.error())) return {};
    const base::Error& err = task.error();
    auto say = [](std::string_view key) { return locales::Text(locales::Message(key)); };
    if (engineCode(err, "cwd"))
      return {0, say(again ? "reviewFolderRemote" : "reviewFolderInvalid")};
    if (engineCode(err, "exists")) return {0, say("reviewProjectExists")};
    if (engineCode(err, "not-found")) return {0, say("reviewProjectGone")};
    if (engineCode(err, "cwd-private")) return {0, say("reviewFolderPrivate")};
    return {0, reviewText(err)};
  }
  RefreshTasks(ctx);
  return {*task, {}};
}

// A project the engine no longer knows counts as deleted. The row is then taken out of the local
// list by path, without a new read.
std::string State::DeleteProject(const base::Context& ctx, std::string_view path) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return notConnectedText();
  base::Result<void> gone = review->DeleteProject(ctx, path);
  if (!gone) {
    if (reviewFailed(gone.error())) return {};
    if (!engineCode(gone.error(), "not-found")) return reviewText(gone.error());
  }
  {
    std::lock_guard lock(mu_);
    ReviewView& view = reviewArea_.view;
    if (view.Projects != nullptr) {
      std::vector<zibapi::Project> kept = *view.Projects;
      std::erase_if(kept, [&](const zibapi::Project& p) { return p.Path == path; });
      view.Projects = shareList(std::move(kept));
    }
  }
  changed();
  return {};
}

// A failure keeps the earlier reports and their Ready state and only sets the error;
// RefreshProjects, RefreshOutputs, RefreshGitHub and RefreshToolkit do the same.
void State::RefreshResearch(const base::Context& ctx) {
  sequencedRead<std::vector<zibapi::ResearchReport>>(
      ctx, &detail::ReviewArea::researchSeq,
      [&](ReviewCaller& review) { return review.ResearchReports(ctx); },
      [&](base::Result<std::vector<zibapi::ResearchReport>>& answer) {
        ReviewView& view = reviewArea_.view;
        if (!answer) {
          view.ResearchErr = KeepError(kDescribeResearch, answer.error());
          return;
        }
        view.Research = shareList(std::move(*answer));
        view.ResearchReady = true;
        view.ResearchErr.clear();
      });
}

std::pair<zibapi::ResearchReport, std::string> State::ResearchReport(const base::Context& ctx,
                                                                     std::string_view slug) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return {{}, notConnectedText()};
  base::Result<zibapi::ResearchReport> report = review->ResearchReport(ctx, slug);
  if (!report) {
    if (reviewFailed(report.error())) return {};
    return {{}, researchText(report.error())};
  }
  return {std::move(*report), {}};
}

// Makes one change and asks for the report list again before it returns. T must have a Warning
// field: with "commit" the change itself succeeded, so the answer is returned along with the text
// for warningKey.
template <class T>
std::pair<T, std::string> State::changeResearch(
    const base::Context& ctx, const std::function<base::Result<T>(ReviewCaller&)>& call,
    std::string_view warningKey) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return {{}, notConnectedText()};
  base::Result<T> done = call(*review);
  if (!done) {
    if (reviewFailed(done.error())) return {};
    return {{}, researchText(done.error())};
  }
  RefreshResearch(ctx);
  // Read before the next line moves the answer away.
  std::string message = commitWarning(done->Warning, warningKey);
  return {std::move(*done), std::move(message)};
}

std::pair<zibapi::ResearchSaved, std::string> State::SaveResearch(const base::Context& ctx,
                                                                  std::string_view slug,
                                                                  std::string_view title,
                                                                  std::string_view question,
                                                                  std::string_view body) {
  return changeResearch<zibapi::ResearchSaved>(
      ctx,
      [&](ReviewCaller& review) {
        return review.SaveResearch(ctx, slug, base::TrimSpace(title), base::TrimSpace(question),
                                   body);
      },
      "researchSavedCommitFailed");
}

// Does not use changeResearch, because here "not-found" is a success and the row is removed from
// the list in place.
std::pair<zibapi::ResearchTakedown, std::string> State::DeleteResearch(const base::Context& ctx,
                                                                       std::string_view slug) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return {{}, notConnectedText()};
  base::Result<zibapi::ResearchTakedown> done = review->DeleteResearch(ctx, slug);
  zibapi::ResearchTakedown answer;
  if (done) {
    answer = std::move(*done);
  } else {
    if (reviewFailed(done.error())) return {};
    // Already gone at the engine: the list should say so too.
    if (!engineCode(done.error(), "not-found")) return {{}, researchText(done.error())};
    answer.OK = true;
  }
  {
    std::lock_guard lock(mu_);
    ReviewView& view = reviewArea_.view;
    if (view.Research != nullptr) {
      std::vector<zibapi::ResearchReport> kept = *view.Research;
      std::erase_if(kept, [&](const zibapi::ResearchReport& r) { return r.Slug == slug; });
      view.Research = shareList(std::move(kept));
    }
  }
  changed();
  std::string message = commitWarning(answer.Warning, "researchDeletedCommitFailed");
  return {std::move(answer), std::move(message)};
}

std::pair<zibapi::ResearchPublished, std::string> State::PublishResearch(const base::Context& ctx,
                                                                         std::string_view slug) {
  return changeResearch<zibapi::ResearchPublished>(
      ctx, [&](ReviewCaller& review) { return review.PublishResearch(ctx, slug); },
      "researchPublishedCommitFailed");
}

std::pair<zibapi::ResearchTakedown, std::string> State::UnpublishResearch(const base::Context& ctx,
                                                                          std::string_view slug) {
  return changeResearch<zibapi::ResearchTakedown>(
      ctx, [&](ReviewCaller& review) { return review.UnpublishResearch(ctx, slug); },
      "researchWithdrawnCommitFailed");
}

std::pair<int64_t, std::string> State::StartResearch(const base::Context& ctx,
                                                     std::string_view question) {
  std::shared_ptr<API> hold;
  ReviewCaller* review = reviewAPI(hold);
  if (review == nullptr) return {0, notConnectedText()};
  base::Result<int64_t> task = review->StartResearch(ctx, question);
  if (!task) {
    if (reviewFailed(task.error())) return {};
    return {0, researchText(task.error())};
  }
  // Reads the tasks again so that the new one can show up in the list without waiting for another
  // read.
  RefreshTasks(ctx);
  return {*task, {}};
}

void State::RefreshOutputs(const base::Context& ctx) {
  sequencedRead<std::vector<zibapi::Output>>(
      ctx, &detail::ReviewArea::outputsSeq,
      [&](ReviewCaller& review) { return review.Outputs(ctx); },
      [&](base::Result<std::vector<zibapi::Output>>& answer) {
        ReviewView& view = reviewArea_.view;
        if (!answer) {
          // The read error is nested in a second message and kept in stored form; Fill converts it
          // for each snapshot.
          view.OutputsErr =
              locales::Message("outputsReadFailed", KeepError(kDescribe, answer.error()));
          return;
        }
        view.Outputs = shareList(std::move(*answer));
        view.OutputsReady = true;
        view.OutputsErr.clear();
      });
}

void State::RefreshGitHub(const base::Context& ctx) {
  sequencedRead<std::vector<zibapi::GitHubDay>>(
      ctx, &detail::ReviewArea::githubSeq,
      [&](ReviewCaller& review) { return review.GitHubDaily(ctx); },
      [&](base::Result<std::vector<zibapi::GitHubDay>>& answer) {
        ReviewView& view = reviewArea_.view;
        if (!answer) {
          view.GitHubErr = KeepError(kDescribeGitHub, answer.error());
          return;
        }
        view.GitHub = shareList(std::move(*answer));
        view.GitHubReady = true;
        view.GitHubErr.clear();
      });
}

void State::RefreshToolkit(const base::Context& ctx) {
  // Each kind of read has a counter of its own, so a newer GitHub read does not drop a toolkit
  // answer.
  sequencedRead<zibapi::Toolkit>(
      ctx, &detail::ReviewArea::toolkitSeq,
      [&](ReviewCaller& review) { return review.Toolkit(ctx); },
      [&](base::Result<zibapi::Toolkit>& answer) {
        ReviewView& view = reviewArea_.view;
        if (!answer) {
          view.ToolkitErr = KeepError(kDescribeToolkit, answer.error());
          return;
        }
        view.Toolkit = std::make_shared<const zibapi::Toolkit>(std::move(*answer));
        view.ToolkitReady = true;
        view.ToolkitErr.clear();
      });
}

// Goes around reviewAPI, so a hidden section does not stop it. A failure is turned into a new
// error that holds only the text to show, so the engine's code can no longer be read from it.
base::Result<void> State::FetchOutput(const base::Context& ctx, std::string_view path,
                                      const zibapi::ChunkWriter& write) {
  std::shared_ptr<API> api = currentAPI();
  OutputFetcher* fetcher = api == nullptr ? nullptr : api->outputFetcher();
  if (fetcher == nullptr) return base::Fail(detail::NotConnected());
  base::Result<void> done = fetcher->OutputFile(ctx, path, write);
  if (!done) return base::Fail(base::Error::New(Describe(kDescribe, done.error())));
  return {};
}

// A missing API and an API without plugin calls end in the same error. Errors of the call itself
// are returned unchanged, unlike in FetchOutput.
base::Result<std::vector<std::string>> State::PluginNames(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  PluginCaller* plugins = api == nullptr ? nullptr : api->pluginCaller();
  if (plugins == nullptr) return base::Fail(base::Error::New("appstate: not paired"));
  return plugins->Plugins(ctx);
}

// Hands the request on as given and returns the answer as it came; nothing of it is kept in the
// state.
base::Result<std::string> State::Plugin(const base::Context& ctx, std::string_view method,
                                        std::string_view plugin, std::string_view path,
                                        std::string_view body) {
  std::shared_ptr<API> api = currentAPI();
  PluginCaller* plugins = api == nullptr ? nullptr : api->pluginCaller();
  if (plugins == nullptr) return base::Fail(base::Error::New("appstate: not paired"));
  return plugins->Plugin(ctx, method, plugin, path, body);
}

}  // namespace kuvo::appstate
