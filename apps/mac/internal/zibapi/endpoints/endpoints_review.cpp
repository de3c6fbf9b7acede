// The review pages (to-dos, work-record search, projects) and research
// reports.

#include <fmt/format.h>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_json.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_support.h"
#include "apps/mac/internal/zibapi/records/records_review.h"

namespace kuvo::zibapi {

namespace {

using detail::invalidRequest;
using detail::malformedResponse;

constexpr int kMaxDays = 3650;
constexpr size_t kMaxSlug = 100;

// Accepts 1 to 100 characters from a-z, 0-9 and the hyphen, so "plan-2" passes while "Plan", "a/b"
// and the empty string fail. The research methods rely on this to put the slug into a path
// unescaped: none of the allowed characters can end the segment or start a query.
bool validSlug(std::string_view slug) {
  if (slug.empty() || slug.size() > kMaxSlug) return false;
  return std::ranges::all_of(
      slug, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// Does no escaping or checking of its own, so a caller must have passed the slug through validSlug
// first.
std::string researchPath(std::string_view slug) { return "/api/research/" + std::string(slug); }

// Deleting and unpublishing share their reply: "ok" must be true.
base::Result<ResearchTakedown> researchTakedown(const Client& client, const base::Context& ctx,
                                                std::string_view method, const std::string& path) {
  base::Result<std::string> reply =
      detail::exchange(client, ctx, method, path, nullptr, {.slow = true});
  if (!reply) return base::Fail(reply.error());
  base::Result<ResearchTakedown> done = detail::decode<ResearchTakedown>(*reply);
  if (!done) return done;
  // A reply that decodes but says OK is false counts as malformed, so a caller that gets a value
  // need not test OK again.
  if (!done->OK) return base::Fail(ErrMalformedResponse());
  return done;
}

// Reads the id of the task that the engine started. An id of zero or less is turned into a
// malformed-response error with the caller's text, so a returned id is always positive.
base::Result<int64_t> startedTask(std::string_view reply, std::string_view missing) {
  base::Result<int64_t> id = detail::replyNumber(reply, "id");
  if (!id) return id;
  if (*id <= 0) return base::Fail(malformedResponse(missing));
  return id;
}

}  // namespace

base::Result<TodoList> Client::Todos(const base::Context& ctx) const {
  return detail::getRecord<TodoList>(*this, ctx, "/api/todos");
}

// The note must hold more than blanks, but it is sent as given, without trimming.
base::Result<Todo> Client::CloseTodo(const base::Context& ctx, int64_t todo,
                                     std::string_view note) const {
  if (todo <= 0 || detail::isBlank(note)) return base::Fail(invalidRequest("invalid todo close"));
  const base::Json request = {{"note", note}};
  base::Result<std::string> reply =
      detail::exchange(*this, ctx, "POST", fmt::format("/api/todos/{}/close", todo), &request);
  if (!reply) return base::Fail(reply.error());
  base::Result<Todo> item = detail::replyRecord<Todo>(*reply, "item");
  if (!item) return item;
  // The reply has to prove the change: it must be the same to-do and carry a closing time. For
  // to-do 7, an item with ID 8, or one with ID 7 and ClosedAt 0, is an error even though the
  // request itself went through.
  if (item->ID != todo || item->ClosedAt == 0) return base::Fail(ErrMalformedResponse());
  return item;
}

base::Result<ReviewInfo> Client::ReviewInfo(const base::Context& ctx) const {
  return detail::getRecord<zibapi::ReviewInfo>(*this, ctx, "/api/review");
}

base::Result<ReviewSearch> Client::SearchReview(const base::Context& ctx, std::string_view query,
                                                int days) const {
  // Both ends of the range are allowed, 0 and 3650. Zero days is not a span of nothing: it leaves
  // the parameter out below, and the engine then applies its own choice.
  if (detail::isBlank(query) || days < 0 || days > kMaxDays) {
    return base::Fail(invalidRequest("invalid review search"));
  }
  std::string path = "/api/review/search?q=" + detail::queryEscape(query);
  // With 30 days the path ends in "&days=30". The ampersand is right here because q is always
  // present; RecentReview has no q and starts its query with a question mark.
  if (days > 0) path += fmt::format("&days={}", days);
  return detail::getRecord<ReviewSearch>(*this, ctx, path);
}

// Same range and same meaning of zero as in SearchReview, and the same record type comes back,
// only without a search text.
base::Result<ReviewSearch> Client::RecentReview(const base::Context& ctx, int days) const {
  if (days < 0 || days > kMaxDays) return base::Fail(invalidRequest("invalid review recent"));
  std::string path = "/api/review/recent";
  if (days > 0) path += fmt::format("?days={}", days);
  return detail::getRecord<ReviewSearch>(*this, ctx, path);
}

base::Result<std::vector<Project>> Client::Projects(const base::Context& ctx,
                                                    std::string_view query) const {
  std::string path = "/api/projects";
  // An empty query asks for the plain list. Unlike the review search, a query of blanks is not
  // refused here but escaped and sent.
  if (!query.empty()) path += "?q=" + detail::queryEscape(query);
  base::Result<std::string> reply = detail::exchange(*this, ctx, "GET", path, nullptr);
  if (!reply) return base::Fail(reply.error());
  return detail::replyRecords<Project>(*reply, "projects");
}

// Sends just these four fields, so a change to another field of the record does not reach the
// engine through this call. The record that comes back is the engine's version, which callers
// should use in place of the one they passed in.
base::Result<Project> Client::SaveProject(const base::Context& ctx, const Project& project) const {
  const base::Json request = {{"path", project.Path},
                              {"name", project.Name},
                              {"summary", project.Summary},
                              {"resources", project.Resources}};
  base::Result<std::string> reply = detail::exchange(*this, ctx, "PUT", "/api/projects", &request);
  if (!reply) return base::Fail(reply.error());
  base::Result<Project> saved = detail::replyRecord<Project>(*reply, "project");
  if (!saved) return saved;
  // Only an empty path is refused. The path is not compared with the one sent, so a caller must
  // not assume that the two are equal.
  if (saved->Path.empty()) return base::Fail(ErrMalformedResponse());
  return saved;
}

// Starts a task and returns its id; the description itself is not part of this reply. Folder and
// name are trimmed before sending, so " /work/a " goes out as "/work/a".
base::Result<int64_t> Client::DescribeProject(const base::Context& ctx, std::string_view folder,
                                              std::string_view name, bool again) const {
  if (detail::isBlank(folder)) return base::Fail(invalidRequest("invalid project path"));
  base::Json request = {{"path", detail::trimmed(folder)}};
  // The optional keys are left out instead of being sent empty or false: a blank name adds no
  // "name", and "again" appears only when it is true.
  if (!detail::isBlank(name)) request["name"] = detail::trimmed(name);
  if (again) request["again"] = true;
  base::Result<std::string> reply =
      detail::exchange(*this, ctx, "POST", "/api/projects/describe", &request);
  if (!reply) return base::Fail(reply.error());
  return startedTask(*reply, "describe reply has no id");
}

// The folder travels in the query, since this DELETE has no body. It is escaped as given, not
// trimmed as DescribeProject does, so surrounding blanks count as part of the path.
base::Result<void> Client::DeleteProject(const base::Context& ctx, std::string_view folder) const {
  if (detail::isBlank(folder)) return base::Fail(invalidRequest("invalid project path"));
  base::Result<std::string> reply = detail::exchange(
      *this, ctx, "DELETE", "/api/projects?path=" + detail::queryEscape(folder), nullptr);
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

base::Result<std::vector<ResearchReport>> Client::ResearchReports(const base::Context& ctx) const {
  base::Result<std::string> reply = detail::exchange(*this, ctx, "GET", "/api/research", nullptr);
  if (!reply) return base::Fail(reply.error());
  // The record type is qualified because the method ResearchReport hides it inside the class's
  // member functions.
  return detail::replyRecords<zibapi::ResearchReport>(*reply, "reports");
}

base::Result<ResearchReport> Client::ResearchReport(const base::Context& ctx,
                                                    std::string_view slug) const {
  if (!validSlug(slug)) return base::Fail(invalidRequest("invalid research slug"));
  base::Result<std::string> reply =
      detail::exchange(*this, ctx, "GET", researchPath(slug), nullptr);
  if (!reply) return base::Fail(reply.error());
  base::Result<zibapi::ResearchReport> report =
      detail::replyRecord<zibapi::ResearchReport>(*reply, "report");
  if (!report) return report;
  // A report under another slug than the one asked for is refused, so a caller can file the result
  // under the slug it passed in.
  if (report->Slug != slug) return base::Fail(ErrMalformedResponse());
  return report;
}

base::Result<ResearchSaved> Client::SaveResearch(const base::Context& ctx, std::string_view slug,
                                                 std::string_view title, std::string_view question,
                                                 std::string_view body) const {
  if (!validSlug(slug)) return base::Fail(invalidRequest("invalid research slug"));
  // Title and question must not be blank, while an empty body is let through. All three texts are
  // sent untrimmed.
  if (detail::isBlank(title) || detail::isBlank(question)) {
    return base::Fail(invalidRequest("invalid research report"));
  }
  const base::Json request = {{"title", title}, {"question", question}, {"body", body}};
  base::Result<std::string> reply =
      detail::exchange(*this, ctx, "PUT", researchPath(slug), &request, {.slow = true});
  if (!reply) return base::Fail(reply.error());
  base::Result<ResearchSaved> saved = detail::decode<ResearchSaved>(*reply);
  if (!saved) return saved;
  // The saved report sits inside the reply, and its slug must be the one in the request path. An
  // engine that stored it under a different slug would make this call fail after the save.
  if (saved->Report.Slug != slug) return base::Fail(ErrMalformedResponse());
  return saved;
}

// Shares researchTakedown with UnpublishResearch; the two differ only in HTTP method and path. The
// slug must be checked here, because the helper receives a finished path.
base::Result<ResearchTakedown> Client::DeleteResearch(const base::Context& ctx,
                                                      std::string_view slug) const {
  if (!validSlug(slug)) return base::Fail(invalidRequest("invalid research slug"));
  return researchTakedown(*this, ctx, "DELETE", researchPath(slug));
}

base::Result<ResearchTakedown> Client::UnpublishResearch(const base::Context& ctx,
                                                         std::string_view slug) const {
  if (!validSlug(slug)) return base::Fail(invalidRequest("invalid research slug"));
  return researchTakedown(*this, ctx, "POST", researchPath(slug) + "/unpublish");
}

base::Result<ResearchPublished> Client::PublishResearch(const base::Context& ctx,
                                                        std::string_view slug) const {
  if (!validSlug(slug)) return base::Fail(invalidRequest("invalid research slug"));
  base::Result<std::string> reply = detail::exchange(
      *this, ctx, "POST", researchPath(slug) + "/publish", nullptr, {.slow = true});
  if (!reply) return base::Fail(reply.error());
  // Decoded here and not through researchTakedown, because publishing answers with a different
  // record. The rule is the same, though: a reply without a true OK is an error.
  base::Result<ResearchPublished> published = detail::decode<ResearchPublished>(*reply);
  if (!published) return published;
  if (!published->OK) return base::Fail(ErrMalformedResponse());
  return published;
}

// Posts to the collection without a slug, since at this point there is only a question. What comes
// back is the id of the started task, not a report.
base::Result<int64_t> Client::StartResearch(const base::Context& ctx,
                                            std::string_view question) const {
  if (detail::isBlank(question)) return base::Fail(invalidRequest("invalid research question"));
  const base::Json request = {{"question", detail::trimmed(question)}};
  base::Result<std::string> reply = detail::exchange(*this, ctx, "POST", "/api/research", &request);
  if (!reply) return base::Fail(reply.error());
  return startedTask(*reply, "research reply has no id");
}

}  // namespace kuvo::zibapi
