/*
 * Keeps the begun activities in one process-wide list, which the begin and end methods change and
 * the reader functions copy from under a mutex. DefineNSProcessInfo must run before these methods
 * are used: it registers the activity class that beginActivity looks up and makes the shared
 * instance that processInfo returns.
 */
#include "standin/darwin/process_info.h"

#include <algorithm>
#include <mutex>

#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

class ActivityObject : public Object {
 public:
  ProcessActivity activity;
};

struct Activities {
  std::mutex mu;  // guards live and ended
  std::vector<ActivityObject*> live;
  int ended = 0;
};

Activities& activities() {
  // Made on first use and never deleted, so it stays usable while other static objects are
  // destroyed at exit.
  static auto* a = new Activities();
  return *a;
}

Object* gProcessInfo = nullptr;

Id processInfoMethod(ClassRec&) { return gProcessInfo->AsId(); }

Id beginActivity(Object&, Word options, Id reason) {
  auto& made = Make<ActivityObject>(*GetRuntime().FindClass("NSProcessInfoActivity"));
  made.activity = ProcessActivity{.options = options, .reason = TextOf(reason)};
  {
    Activities& a = activities();
    std::lock_guard<std::mutex> lock(a.mu);
    a.live.push_back(&made);
  }
  // The process information keeps the activity until it ends; the caller gets
  // it autoreleased, as from the real one.
  return Send<Id>(Send<Id>(made.AsId(), "retain"), "autorelease");
}

void endActivity(Object&, Id activity) {
  Activities& a = activities();
  {
    std::lock_guard<std::mutex> lock(a.mu);
    // The search compares addresses without reading through the reference. Nil, an unknown object
    // or an activity already ended returns early, neither counted nor released.
    auto it = std::find_if(a.live.begin(), a.live.end(),
                           [activity](ActivityObject* o) { return o->AsId() == activity; });
    if (it == a.live.end()) return;
    a.live.erase(it);
    ++a.ended;
  }
  // Gives up the reference from Make: the count is 1 when made, 2 after the retain, 1 once the
  // autorelease takes effect and 0 here. The lock is already free, since a release may deallocate.
  Send<void>(activity, "release");
}

}  // namespace

std::vector<ProcessActivity> LiveActivities() {
  Activities& a = activities();
  std::lock_guard<std::mutex> lock(a.mu);
  std::vector<ProcessActivity> out;
  for (const ActivityObject* o : a.live) out.push_back(o->activity);
  return out;
}

int EndedActivities() {
  Activities& a = activities();
  std::lock_guard<std::mutex> lock(a.mu);
  return a.ended;
}

void DefineNSProcessInfo(Runtime& rt) {
  ClassBuilder<ActivityObject>(rt, "NSProcessInfoActivity", "NSObject");
  ClassRec& cls = ClassBuilder<Object>(rt, "NSProcessInfo", "NSObject")
                      .Method<&beginActivity>("beginActivityWithOptions:reason:")
                      .Method<&endActivity>("endActivity:")
                      .ClassMethod<&processInfoMethod>("processInfo")
                      .Class();
  gProcessInfo = &Make<Object>(cls);
  gProcessInfo->MakeConstant();
}

}  // namespace standin::darwin
