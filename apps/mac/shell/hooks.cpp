// Every member the shell calls and another part writes, as it stands until
// that part lands: it says once that it is missing and gives the shell's
// result for an absent part. A part that lands deletes its definitions here.

#include "apps/mac/shell/hooks.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/locales/deferred.h"
#include "apps/mac/shell/app.h"
#include "base/print_once.h"
#include "base/std_log.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"

namespace kuvo::mac {
namespace {

struct absentState {
  std::mutex mu;
  absentObserver observer;
};

absentState& absents() {
  static absentState* s = new absentState();
  return *s;
}

}  // namespace

base::Error notBuilt(std::string_view what) {
  return base::Errorf("{} is not built in this version", what);
}

void absent(std::string_view member, std::string_view detail) {
  absentState& s = absents();
  absentObserver observer;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    observer = s.observer;
  }
  if (observer) {
    if (detail.empty()) return observer(member);
    return observer(std::string(member) + " " + std::string(detail));
  }
  base::PrintOnce("kuvo: " + notBuilt(member).Message());
}

absentObserver setAbsentObserver(absentObserver observer) {
  absentState& s = absents();
  std::lock_guard<std::mutex> lock(s.mu);
  return std::exchange(s.observer, std::move(observer));
}

// ---- Menus, tray and notifications ----

}  // namespace kuvo::mac
