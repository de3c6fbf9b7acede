/*
 * Declares three abstract interfaces that hold no data and have no code of their own beyond their
 * destructors. Each operation takes a base::Context first and answers with a base::Result, so a
 * refusal or a lost link comes back as a value that the caller is made to look at. An engine link
 * need not implement them: the tests give the state a ScriptedEngine without the plug-in and
 * output calls, and the state then answers in words of its own instead of calling.
 */
#pragma once

// The optional engine operations of the review section, the highlights, the
// output files and the plug-ins. The engine client offers all of them
// (ClientAPI); an engine double offers what its tests need.
//
// Thread contract: as API: safe for concurrent calls.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/records/records_outputs.h"
#include "apps/mac/internal/zibapi/records/records_review.h"
#include "apps/mac/internal/zibapi/records/records_toolkit.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::appstate {

// The engine client's operations of the same names (zibapi/client.h).
class ReviewCaller {
 public:
  // Virtual, so that an implementation can be destroyed through a pointer to this interface.
  virtual ~ReviewCaller() = default;
  [[nodiscard]] virtual base::Result<zibapi::TodoList> Todos(const base::Context& ctx) = 0;
  // A to-do that was closed elsewhere is refused with 409 "closed"; State::CloseTodo answers that
  // by reading the list again. The note is a view, so an implementation that keeps it after the
  // call must copy it.
  [[nodiscard]] virtual base::Result<zibapi::Todo> CloseTodo(const base::Context& ctx, int64_t todo,
                                                             std::string_view note) = 0;
  // The method bears the name of its answer type. The type must stay qualified here, because
  // inside the class the bare name means the method.
  [[nodiscard]] virtual base::Result<zibapi::ReviewInfo> ReviewInfo(const base::Context& ctx) = 0;
  [[nodiscard]] virtual base::Result<zibapi::ReviewSearch> SearchReview(const base::Context& ctx,
                                                                        std::string_view query,
                                                                        int days) = 0;
  [[nodiscard]] virtual base::Result<zibapi::ReviewSearch> RecentReview(const base::Context& ctx,
                                                                        int days) = 0;
  [[nodiscard]] virtual base::Result<std::vector<zibapi::Project>> Projects(
      const base::Context& ctx, std::string_view query) = 0;
  [[nodiscard]] virtual base::Result<zibapi::Project> SaveProject(
      const base::Context& ctx, const zibapi::Project& project) = 0;
  // Answers with the id of the task that does the work, above 0 when it was started. On a "cwd"
  // refusal, again also decides which text the user sees.
  [[nodiscard]] virtual base::Result<int64_t> DescribeProject(const base::Context& ctx,
                                                              std::string_view folder,
                                                              std::string_view name,
                                                              bool again) = 0;
  // When a project moves to a new path, State::SaveProject takes a "not-found" from here as done,
  // since the old card is gone either way.
  [[nodiscard]] virtual base::Result<void> DeleteProject(const base::Context& ctx,
                                                         std::string_view folder) = 0;
  [[nodiscard]] virtual base::Result<std::vector<zibapi::ResearchReport>> ResearchReports(
      const base::Context& ctx) = 0;
  [[nodiscard]] virtual base::Result<zibapi::ResearchReport> ResearchReport(
      const base::Context& ctx, std::string_view slug) = 0;
  // Four texts of one type stand in a row, so the compiler does not notice two that are swapped:
  // slug, title, question, body.
  [[nodiscard]] virtual base::Result<zibapi::ResearchSaved> SaveResearch(const base::Context& ctx,
                                                                         std::string_view slug,
                                                                         std::string_view title,
                                                                         std::string_view question,
                                                                         std::string_view body) = 0;
  [[nodiscard]] virtual base::Result<zibapi::ResearchTakedown> DeleteResearch(
      const base::Context& ctx, std::string_view slug) = 0;
  // Shares its answer type with DeleteResearch. A warning in the answer comes with a takedown that
  // did succeed.
  [[nodiscard]] virtual base::Result<zibapi::ResearchTakedown> UnpublishResearch(
      const base::Context& ctx, std::string_view slug) = 0;
  [[nodiscard]] virtual base::Result<zibapi::ResearchPublished> PublishResearch(
      const base::Context& ctx, std::string_view slug) = 0;
  [[nodiscard]] virtual base::Result<int64_t> StartResearch(const base::Context& ctx,
                                                            std::string_view question) = 0;
  [[nodiscard]] virtual base::Result<std::vector<zibapi::Output>> Outputs(
      const base::Context& ctx) = 0;
  [[nodiscard]] virtual base::Result<zibapi::Highlights> Highlights(const base::Context& ctx) = 0;
  // Takes the whole item; its Key() may be shared by several items, as with two alerts of one
  // event.
  [[nodiscard]] virtual base::Result<void> DismissHighlight(const base::Context& ctx,
                                                            const zibapi::HighlightItem& item) = 0;
  [[nodiscard]] virtual base::Result<std::vector<zibapi::GitHubDay>> GitHubDaily(
      const base::Context& ctx) = 0;
  [[nodiscard]] virtual base::Result<zibapi::Toolkit> Toolkit(const base::Context& ctx) = 0;
};

// Streams an output file into a writer (zibapi::Client::OutputFile).
class OutputFetcher {
 public:
  virtual ~OutputFetcher() = default;
  // The content goes to write and not into the answer, so the result tells only whether the fetch
  // succeeded.
  [[nodiscard]] virtual base::Result<void> OutputFile(const base::Context& ctx,
                                                      std::string_view path,
                                                      const zibapi::ChunkWriter& write) = 0;
};

// The engine's plug-ins: their names and a pass-through call.
class PluginCaller {
 public:
  virtual ~PluginCaller() = default;
  [[nodiscard]] virtual base::Result<std::vector<std::string>> Plugins(
      const base::Context& ctx) = 0;
  // Again four texts in a row, in the order method, plugin, path, body; a GET passes an empty
  // body.
  [[nodiscard]] virtual base::Result<std::string> Plugin(const base::Context& ctx,
                                                         std::string_view method,
                                                         std::string_view plugin,
                                                         std::string_view path,
                                                         std::string_view body) = 0;
};

}  // namespace kuvo::appstate
