// The display link of a view (CADisplayLink), NSTimer and NSRunLoop: frame
// ticks at the screen's refresh rate and one-shot timers, both as timers of
// the main run loop, so that the stand-in's clock drives them.

#include <algorithm>
#include <cmath>

#include "standin/appkit/appkit.h"
#include "standin/appkit/input.h"
#include "standin/appkit/install.h"
#include "standin/appkit/view.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/run_loop_timers.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::ObjectAs;
using darwin::RunLoopTimerObject;
using darwin::Send;
using darwin::Word;

// Drives view display links and NSTimer objects from timers of the main run loop. A link takes its
// period from the first screen when a view makes it, gets its timer when it is added to a run
// loop, and then sends its selector to its target on each fire. Pausing keeps the timer but moves
// its next fire to kNever, while invalidating ends the link for good. Links are also kept in a
// shared list, through which TickDisplayLinks fires them directly without changing their timers'
// schedule.
constexpr double kNever = 1e12;  // an absolute time far beyond any test

// Foundation's mode names are Core Foundation's.
std::string modeOf(Id mode) {
  std::string name = mode == 0 ? std::string(darwin::kDefaultMode) : darwin::TextOf(mode);
  if (name == "NSRunLoopCommonModes") return std::string(darwin::kCommonModes);
  if (name == "NSDefaultRunLoopMode") return std::string(darwin::kDefaultMode);
  return name;
}

class DisplayLinkObject : public darwin::Object {
 public:
  ~DisplayLinkObject();
  void Fire();
  void Schedule();

  Id target = 0;  // retained until invalidated
  darwin::Sel selector = nullptr;
  bool paused = false;
  bool valid = true;
  double period = 1.0 / 60;
  Id timer = 0;  // owned
};

// Holds plain pointers without a retain; a link's destructor takes it out. The vector is never
// freed, so a link destroyed late in the process can still reach it.
std::vector<DisplayLinkObject*>& allLinks() {
  static auto* links = new std::vector<DisplayLinkObject*>();
  return *links;
}

DisplayLinkObject::~DisplayLinkObject() {
  std::erase(allLinks(), this);
  if (timer != 0) {
    // The timer's context holds a plain pointer to this link, so the timer must be stopped before
    // the link's memory goes.
    ObjectAs<RunLoopTimerObject>(timer).Invalidate();
    Send<void>(timer, "release");
  }
  if (target != 0) Send<void>(target, "release");
}

void DisplayLinkObject::Fire() {
  if (paused || !valid || target == 0) return;
  void* pool = darwin::PoolPush();
  // The callback may drop the last outside reference to the link; this retain keeps it alive until
  // the message returns.
  Id self = Send<Id>(AsId(), "retain");
  darwin::SendSel<void>(target, selector, self);
  Send<void>(self, "release");
  darwin::PoolPop(pool);
}

// The next refresh after now, or never while paused.
void DisplayLinkObject::Schedule() {
  if (timer == 0) return;
  double now = darwin::abi::CFAbsoluteTimeGetCurrent();
  // Fires fall on whole multiples of the period, not one period after now. At 60 Hz with now =
  // 10.005, floor(600.3) + 1 = 601, so the next fire is at 601/60, about 10.0167.
  double next = paused ? kNever : (std::floor(now / period) + 1) * period;
  ObjectAs<RunLoopTimerObject>(timer).SetNextFire(next);
  darwin::MainRunLoop().WakeUp();
}

void linkFired(Id, void* info) { static_cast<DisplayLinkObject*>(info)->Fire(); }

Id displayLinkWithTarget(ViewObject&, Id target, darwin::Sel selector) {
  auto& link = darwin::Make<DisplayLinkObject>(*darwin::GetRuntime().FindClass("CADisplayLink"));
  link.target = Send<Id>(target, "retain");
  link.selector = selector;
  std::vector<ScreenInfo> screens = Screens();
  // Without a screen, or with a rate that isn't positive, the link runs at 60 Hz, which also keeps
  // the division below from dividing by zero.
  std::int64_t rate = screens.empty() ? 60 : screens.front().refreshRate;
  link.period = 1.0 / double(rate > 0 ? rate : 60);
  allLinks().push_back(&link);
  darwin::Autorelease(link.AsId());
  return link.AsId();
}

// A link gets one timer: a second add does nothing, even for another mode, and neither does adding
// an invalidated link. The timer is created at kNever and Schedule then sets the real time, so a
// link paused beforehand stays silent.
void addLinkToRunLoop(DisplayLinkObject& link, Id, Id mode) {
  if (link.timer != 0 || !link.valid) return;
  darwin::CFRunLoopTimerContext context;
  context.info = &link;
  link.timer =
      darwin::abi::CFRunLoopTimerCreate(0, kNever, link.period, 0, 0, &linkFired, &context);
  darwin::MainRunLoop().AddTimer(link.timer, modeOf(mode));
  link.Schedule();
}

void setLinkPaused(DisplayLinkObject& link, bool paused) {
  link.paused = paused;
  link.Schedule();
}

bool isLinkPaused(DisplayLinkObject& link) { return link.paused; }

void invalidateLink(DisplayLinkObject& link) {
  link.valid = false;
  if (link.timer != 0) ObjectAs<RunLoopTimerObject>(link.timer).Invalidate();
  // The exchange clears target before the release, so a second invalidate or the destructor
  // doesn't release it again.
  if (link.target != 0) Send<void>(std::exchange(link.target, 0), "release");
}

// The range's three floats arrive as one record; the preferred rate is kept.
struct FrameRateRange {
  float minimum = 0;
  float maximum = 0;
  float preferred = 0;
};

// Kept for reading back through the read-only property; the tick period stays as the screen set
// it.
void setPreferredRange(DisplayLinkObject& link, FrameRateRange range) {
  link.SetValue("preferredFrameRate", range.preferred);
}

// ---- NSTimer and NSRunLoop ----

class TimerObject : public RunLoopTimerObject {
 public:
  ~TimerObject() {
    if (target != 0) Send<void>(target, "release");
    if (userInfo != 0) Send<void>(userInfo, "release");
  }
  Id target = 0;
  darwin::Sel selector = nullptr;
  Id userInfo = 0;
};

void timerFired(Id timer, void*) {
  auto& t = ObjectAs<TimerObject>(timer);
  void* pool = darwin::PoolPush();
  Send<Id>(timer, "retain");
  darwin::SendSel<void>(t.target, t.selector, timer);
  Send<void>(timer, "release");
  darwin::PoolPop(pool);
}

Id timerWithInterval(ClassRec& cls, double interval, Id target, darwin::Sel selector, Id userInfo,
                     bool repeats) {
  auto& t = darwin::Make<TimerObject>(cls);
  t.target = Send<Id>(target, "retain");
  t.selector = selector;
  t.userInfo = userInfo == 0 ? 0 : Send<Id>(userInfo, "retain");
  double now = darwin::abi::CFAbsoluteTimeGetCurrent();
  // A negative interval is due at once. A repeating timer's period is raised to at least 0.0001 s
  // because a period of 0 means one-shot: an interval of 0 gives 0.0001 with repeats and 0
  // without.
  t.Init(now + std::max(interval, 0.0), repeats ? std::max(interval, 1e-4) : 0, 0, &timerFired, {});
  darwin::Autorelease(t.AsId());
  return t.AsId();
}

void invalidateTimer(TimerObject& t) { t.Invalidate(); }
bool timerIsValid(TimerObject& t) { return t.IsValid(); }

// mainRunLoop and currentRunLoop both answer this one object, whichever thread asks.
Id mainRunLoopObject(ClassRec& cls) {
  static Id loop = NewSharedInstance(cls);
  return loop;
}

void addTimer(darwin::Object&, Id timer, Id mode) {
  darwin::MainRunLoop().AddTimer(timer, modeOf(mode));
  darwin::MainRunLoop().WakeUp();
}

}  // namespace

void TickDisplayLinks() {
  // Walks a copy because a callback may make a link, which would grow the shared list during the
  // loop. Links without a timer are skipped here, paused and invalidated ones in Fire.
  for (DisplayLinkObject* link : std::vector<DisplayLinkObject*>(allLinks())) {
    if (link->timer != 0) link->Fire();
  }
}

void DefineDisplayLinks(darwin::Runtime& rt) {
  ClassBuilder<DisplayLinkObject>(rt, "CADisplayLink", "NSObject")
      .Property<float>({.name = "preferredFrameRate", .readOnly = true})
      .Method<&addLinkToRunLoop>("addToRunLoop:forMode:")
      .Method<&setLinkPaused>("setPaused:")
      .Method<&isLinkPaused>("isPaused")
      .Method<&invalidateLink>("invalidate")
      .Method<&setPreferredRange>("setPreferredFrameRateRange:");
  ClassBuilder<ViewObject>::Reopen(rt, "NSView")
      .Method<&displayLinkWithTarget>("displayLinkWithTarget:selector:");
  // NSTimer derives from CFRunLoopTimer, as TimerObject does from RunLoopTimerObject, so addTimer
  // can pass one straight to the main run loop.
  ClassBuilder<TimerObject>(rt, "NSTimer", "CFRunLoopTimer")
      .Method<&invalidateTimer>("invalidate")
      .Method<&timerIsValid>("isValid")
      .ClassMethod<&timerWithInterval>("timerWithTimeInterval:target:selector:userInfo:repeats:");
  ClassBuilder<darwin::Object>(rt, "NSRunLoop", "NSObject")
      .Method<&addTimer>("addTimer:forMode:")
      .ClassMethod<&mainRunLoopObject>("mainRunLoop")
      .ClassMethod<&mainRunLoopObject>("currentRunLoop");
}

}  // namespace standin::appkit
