// The search's view of the open page and of time: the name of what the
// scope "here" searches, and the time text of a hit.

#include <chrono>
#include <string>

#include "apps/mac/locales/messages.h"
#include "apps/mac/sessions/sessions.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "base/time_layout.h"

namespace kuvo::mac {
namespace {

constexpr std::string_view kSessionSel = "session:";
constexpr size_t kSessionShortID = 4;

}  // namespace

std::string findSessionLabel(const zibapi::OwnerSession& session) {
  if (!session.Title.empty()) return session.Title;
  return agentName(session.Agent) + " #" + session.ID.substr(0, kSessionShortID);
}

std::string App::findPlace(const appstate::Snapshot& snap) {
  if (sel == "chat") return locales::FindMainChat();
  if (int64_t id = selectedTask(); id != 0) {
    if (snap.Tasks) {
      for (const zibapi::Task& task : *snap.Tasks) {
        if (task.ID == id) return locales::FindTaskTitle(std::to_string(id), task.Title);
      }
    }
    return locales::FindTaskNumber(std::to_string(id));
  }
  if (sel.starts_with(kSessionSel)) {
    const std::string_view sid = std::string_view(sel).substr(kSessionSel.size());
    if (snap.OwnerSessions) {
      for (const zibapi::OwnerSession& session : *snap.OwnerSessions) {
        if (session.ID == sid) return findSessionLabel(session);
      }
    }
    return locales::FindSession();
  }
  return "";
}

std::string App::findWhen(int64_t ms) {
  if (ms <= 0) return "";
  const base::LocalTime t = localTimeOfUnixMs(ms);
  const base::TimePoint at = now();
  const base::LocalTime today = base::LocalTimeOf(at);
  if (sameDay(t, today)) {
    // Tomorrow the time of day alone no longer says which day it was.
    redrawAt(nextLocalDay(at));
    return clockOf(t);
  }
  if (t.year == today.year) return stampOf(t, "01-02 15:04");
  return base::FormatLayout("2006-01-02", t);
}

}  // namespace kuvo::mac
