/*
 * Turns a task status into display text by a chain of exact, case-sensitive comparisons, asking
 * the catalog again on each call and keeping nothing.
 */
#include "apps/mac/nav/nav_words.h"

#include "apps/mac/internal/appstate/chat_records.h"
#include "apps/mac/locales/messages.h"

namespace kuvo::mac {

std::string taskStatusWord(std::string_view status) {
  if (status == "idle") return locales::NavDone();
  if (status == "error" || status == "failed") return locales::NavError();
  if (status == "closed") return locales::NavClosed();
  if (status == "running") return locales::NavRunning();
  if (status == "stopped") return locales::NavStopped();
  if (status == "waiting" || status == "blocked") return locales::NavWaiting();
  if (status == "closing") return locales::NavClosing();
  if (status == "stopping") return locales::NavStopping();
  // An empty status, or one in another case such as "Idle", also falls through to here.
  return appstate::TaskStatusLabel(status);
}

}  // namespace kuvo::mac
