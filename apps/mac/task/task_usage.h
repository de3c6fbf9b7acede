#pragma once

// What a task has spent: the header's fact line with its usage button, the
// usage popover, and the number forms they share (tokens, working time,
// dollars at list price).
//
//   app.taskMetaLine(ctx, facts, task.Usage);
//   tokenCount(14'500'000);  // "15M"
//
// Thread contract: the text builders are pure functions (any thread); the
// views run on the UI thread inside a build pass.

#include <cstdint>
#include <string>
#include <utility>

#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "apps/mac/views/palette.h"

namespace orvo::ui {
class Context;
}

namespace kuvo::mac {

// 999 → "999", 1,000 → "1.0K", 10,000 → "10K", 999,999 → "1000K",
// 1,000,000 → "1.0M", 14,500,000 → "15M".
std::string tokenCount(int64_t n);
// "59s", "1m", "1h 02m" from milliseconds.
std::string spentTime(int64_t ms);
// "$0", "<$0.01", "$12.50", "$1,235"; from a million on the part before the
// comma keeps growing ("$1234,567").
std::string usd(double dollars);

// The context of the current session and whether it is over 300,000 tokens;
// empty without a context.
std::pair<std::string, bool> usageContext(const zibapi::TaskUsage& u);
std::string usageSummary(const zibapi::TaskUsage& u);
std::string usageCost(const zibapi::TaskUsage& u);
std::string usageFootnote(const zibapi::TaskUsage& u);
std::string usagePartName(const zibapi::UsagePart& part);
std::string usagePartTotal(const zibapi::UsagePart& part);
std::string usagePartDetail(const zibapi::UsagePart& part);

// The popover's content.
void usageParts(const orvo::ui::Context& ctx, const zibapi::TaskUsage& u, const palette& p);

}  // namespace kuvo::mac
