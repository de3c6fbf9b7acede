#pragma once

// The Research page's plain pieces: the filter and texts of the report list,
// a report's status and subtitle, and the note after a report came off the
// site. The pages are App::researchPane and App::researchDetail.
//
//   for (const auto* r : researchMatches(reports, query)) app->researchRow(ctx, *r);
//   researchNote = researchTakedownNote(deferredText("researchUnpublished"), reply);
//
// Thread contract: pure functions of their arguments and the catalog; any
// thread.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_review.h"
#include "base/clock.h"

namespace kuvo::mac {

// The reports whose lower-cased title, question and slug (one per line)
// hold every word of the query; all of them for a blank query. List order;
// they point into all.
std::vector<const zibapi::ResearchReport*> researchMatches(
    const std::vector<zibapi::ResearchReport>& all, std::string_view query);

// The Research page's matches as last found, and the list and query they
// were found in: found again only when either changes, not on every frame.
struct researchRowsMade {
  std::shared_ptr<const std::vector<zibapi::ResearchReport>> of;
  std::string query;
  std::shared_ptr<const std::vector<const zibapi::ResearchReport*>> shown;
  int64_t made = 0;  // how many times, for the tests that count work
};
// "shown of N reports match …" with a query, else the count and the
// published count.
std::string researchSubtitle(const std::vector<zibapi::ResearchReport>& all, std::string_view query,
                             size_t shown);
// "Published" or "Draft".
std::string researchStatus(const zibapi::ResearchReport& report);
// The status (with its date), when it was begun, and the slug.
std::string researchMeta(const zibapi::ResearchReport& report);
// The note of a report taken off the site: done, or a deferred text saying
// how long the site's cache may still show it. done may be deferred too.
std::string researchTakedownNote(const std::string& done, const zibapi::ResearchTakedown& reply);
// An RFC 3339 time ("2026-01-02T03:04:05.6+01:00"); none when unreadable.
std::optional<base::TimePoint> parseRFC3339(std::string_view text);

}  // namespace kuvo::mac
