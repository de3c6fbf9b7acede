// The engine client's review, research, outputs, highlights, picks, toolkit
// and plug-in calls as the state model's API.

#include "apps/mac/internal/appstate/api.h"
#include "apps/mac/internal/zibapi/client/client.h"

namespace kuvo::appstate {

base::Result<zibapi::TodoList> ClientAPI::Todos(const base::Context& ctx) {
  return client_->Todos(ctx);
}

base::Result<zibapi::Todo> ClientAPI::CloseTodo(const base::Context& ctx, int64_t todo,
                                                std::string_view note) {
  return client_->CloseTodo(ctx, todo, note);
}

base::Result<zibapi::ReviewInfo> ClientAPI::ReviewInfo(const base::Context& ctx) {
  return client_->ReviewInfo(ctx);
}

// The number of days isn't range-checked here; zero and negative values are forwarded.
base::Result<zibapi::ReviewSearch> ClientAPI::SearchReview(const base::Context& ctx,
                                                           std::string_view query, int days) {
  return client_->SearchReview(ctx, query, days);
}

// This gives the same type as SearchReview but uses a separate client call, not a search with an
// empty query.
base::Result<zibapi::ReviewSearch> ClientAPI::RecentReview(const base::Context& ctx, int days) {
  return client_->RecentReview(ctx, days);
}

// An empty query is forwarded like any other, and no filtering happens at this level.
base::Result<std::vector<zibapi::Project>> ClientAPI::Projects(const base::Context& ctx,
                                                               std::string_view query) {
  return client_->Projects(ctx, query);
}

// The result holds a Project of its own, separate from the argument, which is const and stays as
// the caller left it.
base::Result<zibapi::Project> ClientAPI::SaveProject(const base::Context& ctx,
                                                     const zibapi::Project& project) {
  return client_->SaveProject(ctx, project);
}

// Success gives a number, not a Project, so the caller doesn't receive the description from this
// call. The folder comes before the name, and both are string views.
base::Result<int64_t> ClientAPI::DescribeProject(const base::Context& ctx, std::string_view folder,
                                                 std::string_view name, bool again) {
  return client_->DescribeProject(ctx, folder, name, again);
}

base::Result<void> ClientAPI::DeleteProject(const base::Context& ctx, std::string_view folder) {
  return client_->DeleteProject(ctx, folder);
}

// The plural call gives a vector of the same type that ResearchReport gives singly for one slug.
// The two names differ by one letter, so check which is meant.
base::Result<std::vector<zibapi::ResearchReport>> ClientAPI::ResearchReports(
    const base::Context& ctx) {
  return client_->ResearchReports(ctx);
}

base::Result<zibapi::ResearchReport> ClientAPI::ResearchReport(const base::Context& ctx,
                                                               std::string_view slug) {
  return client_->ResearchReport(ctx, slug);
}

// Four string views in a row make the order slug, title, question, body easy to break without a
// compile error. None is checked for being empty.
base::Result<zibapi::ResearchSaved> ClientAPI::SaveResearch(const base::Context& ctx,
                                                            std::string_view slug,
                                                            std::string_view title,
                                                            std::string_view question,
                                                            std::string_view body) {
  return client_->SaveResearch(ctx, slug, title, question, body);
}

// DeleteResearch and UnpublishResearch share the ResearchTakedown type, so the result type alone
// doesn't tell a caller which of the two was run.
base::Result<zibapi::ResearchTakedown> ClientAPI::DeleteResearch(const base::Context& ctx,
                                                                 std::string_view slug) {
  return client_->DeleteResearch(ctx, slug);
}

base::Result<zibapi::ResearchTakedown> ClientAPI::UnpublishResearch(const base::Context& ctx,
                                                                    std::string_view slug) {
  return client_->UnpublishResearch(ctx, slug);
}

// The report is named only by its slug. Text a caller holds but hasn't passed to SaveResearch
// isn't part of this call.
base::Result<zibapi::ResearchPublished> ClientAPI::PublishResearch(const base::Context& ctx,
                                                                   std::string_view slug) {
  return client_->PublishResearch(ctx, slug);
}

// This takes a question and gives back a number, while the calls for saved reports work with a
// slug.
base::Result<int64_t> ClientAPI::StartResearch(const base::Context& ctx,
                                               std::string_view question) {
  return client_->StartResearch(ctx, question);
}

base::Result<std::vector<zibapi::Output>> ClientAPI::Outputs(const base::Context& ctx) {
  return client_->Outputs(ctx);
}

base::Result<zibapi::Highlights> ClientAPI::Highlights(const base::Context& ctx) {
  return client_->Highlights(ctx);
}

// The whole HighlightItem is passed by reference, not just a key from it, so the caller needs the
// item at hand.
base::Result<void> ClientAPI::DismissHighlight(const base::Context& ctx,
                                               const zibapi::HighlightItem& item) {
  return client_->DismissHighlight(ctx, item);
}

base::Result<std::vector<zibapi::GitHubDay>> ClientAPI::GitHubDaily(const base::Context& ctx) {
  return client_->GitHubDaily(ctx);
}

base::Result<zibapi::Toolkit> ClientAPI::Toolkit(const base::Context& ctx) {
  return client_->Toolkit(ctx);
}

// Success carries no data of its own: the result only tells whether the call worked, and content
// goes through the caller's write callback. The callback is passed by reference, so it and what it
// captures must live until the call returns.
base::Result<void> ClientAPI::OutputFile(const base::Context& ctx, std::string_view path,
                                         const zibapi::ChunkWriter& write) {
  return client_->OutputFile(ctx, path, write);
}

base::Result<std::vector<std::string>> ClientAPI::Plugins(const base::Context& ctx) {
  return client_->Plugins(ctx);
}

// The order is method, plugin, path, body, all string views. The reply is handed back as a raw
// string, with no parsing here.
base::Result<std::string> ClientAPI::Plugin(const base::Context& ctx, std::string_view method,
                                            std::string_view plugin, std::string_view path,
                                            std::string_view body) {
  return client_->Plugin(ctx, method, plugin, path, body);
}

}  // namespace kuvo::appstate
