/*
 * While part of a pending send's quiet period is left, the caller is told to stay quiet and a
 * further frame is booked for its end.
 */
#include "apps/mac/chat/send_quiet.h"

#include "apps/mac/shell/app.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

constexpr size_t kSeenBeforeForgetting = 64;
constexpr base::Duration kSeenKept = std::chrono::hours(1);

}  // namespace

base::Duration quietLeft(std::map<std::string, base::TimePoint>& seen, const std::string& key,
                         base::TimePoint now) {
  // Copied out, since the sweep below may erase this key's own entry. A key first seen 400 ms ago
  // leaves 1100 ms.
  base::TimePoint first = seen.try_emplace(key, now).first->second;
  if (seen.size() > kSeenBeforeForgetting) {
    std::erase_if(seen, [&](const auto& kv) { return now - kv.second > kSeenKept; });
  }
  base::Duration elapsed = now - first;
  if (elapsed >= kSendQuiet) return base::Duration::zero();
  return kSendQuiet - elapsed;
}

bool App::quietly(const orvo::ui::Context& ctx, const std::string& key) {
  base::Duration left = quietLeft(sendSeen, key, ctx.Now());
  if (left <= base::Duration::zero()) return false;
  ctx.After(left);
  return true;
}

}  // namespace kuvo::mac
