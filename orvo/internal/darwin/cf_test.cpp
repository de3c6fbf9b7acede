#include "orvo/internal/darwin/cf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/clock.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "standin/darwin/app_kit.h"
#include "standin/darwin/carbon.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/core_graphics.h"
#include "standin/darwin/launch_services.h"
#include "standin/darwin/libraries.h"

namespace orvo::darwin {
namespace {

namespace sd = standin::darwin;
using namespace std::chrono_literals;

class CoreFoundation : public ::testing::Test {
 protected:
  void SetUp() override { load(); }
};

TEST_F(CoreFoundation, ASourceSignalledFromAnotherThreadRunsOnTheMainRunLoop) {
  const CF& c = cf();
  EXPECT_EQ(goString(c.kCFRunLoopCommonModes), "kCFRunLoopCommonModes");
  std::atomic<int> performed{0};
  CFRunLoopSourceContext context;
  // No retain callback is set, so the source holds a bare pointer to this local; the source must
  // leave the loop before the test returns.
  context.info = &performed;
  context.perform = [](void* info) { static_cast<std::atomic<int>*>(info)->fetch_add(1); };
  Id loop = c.CFRunLoopGetMain();
  Id source = c.CFRunLoopSourceCreate(0, 0, &context);
  c.CFRunLoopAddSource(loop, source, c.kCFRunLoopCommonModes);
  // The loop took its own reference when the source was added, so the id stays valid after this
  // release until RemoveSource.
  c.CFRelease(source);

  // Signalling only marks the source as ready; the wake-up makes a sleeping loop notice it.
  std::thread poster([&] {
    c.CFRunLoopSourceSignal(source);
    c.CFRunLoopWakeUp(loop);
  });
  // The hour is an upper bound: the run returns as soon as one source is handled. The source was
  // added to the common modes, and the default mode is one of them.
  sd::RunResult result =
      sd::MainRunLoop().RunInMode(sd::kDefaultMode, 1h, sd::ReturnAfter::SourceHandled);
  // Joined before any check, because the thread uses this function's locals by reference.
  poster.join();
  EXPECT_EQ(result, sd::RunResult::HandledSource);
  EXPECT_EQ(performed, 1);
  sd::MainRunLoop().RemoveSource(source, sd::kCommonModes);
}

TEST_F(CoreFoundation, UrlSchemeHandlersRoundTrip) {
  sd::ResetUrlSchemeHandlers();
  withPool([] {
    const CF& c = cf();
    EXPECT_EQ(c.LSSetDefaultHandlerForURLScheme(nsString("kuvo"), nsString("ai.kuvo.app")), 0);
    Id handler = c.LSCopyDefaultHandlerForURLScheme(nsString("kuvo"));
    EXPECT_EQ(goString(handler), "ai.kuvo.app");
    // A Copy function hands its caller a reference to release; the nil answer for the unknown
    // scheme below needs none.
    c.CFRelease(handler);
    EXPECT_EQ(c.LSCopyDefaultHandlerForURLScheme(nsString("other")), 0u);
  });
  sd::ResetUrlSchemeHandlers();
}

TEST_F(CoreFoundation, GraphicsEventsDisplaysAndIdleTime) {
  const CF& c = cf();
  base::FakeClock clock;
  sd::SetInputClock(clock);
  // With no input since the clock was installed, the idle time equals the advance, 42 seconds.
  clock.Advance(42s);
  EXPECT_EQ(c.CGEventSourceSecondsSinceLastEventType(0, ~0u), 42.0);
  // The fake clock is a local, so the real one goes back in before it is destroyed.
  sd::SetInputClock(base::RealClock());

  Id event = sd::NewCGEvent({100.5, 7});
  EXPECT_EQ(c.CGEventGetLocation(event), (NSPoint{100.5, 7}));
  c.CFRelease(event);

  std::vector<sd::DisplayInfo> saved = sd::Displays();
  sd::SetDisplays({{.id = 3, .builtin = true, .rotation = 270}});
  EXPECT_EQ(c.CGDisplayIsBuiltin(3), 1);
  EXPECT_EQ(c.CGDisplayRotation(3), 270.0);
  sd::SetDisplays(saved);

  // Compared with an earlier count, since other code in the process may have beeped already.
  int beeps = sd::BeepCount();
  c.NSBeep();
  EXPECT_EQ(sd::BeepCount(), beeps + 1);
}

OSStatus onHotKey(void*, void* event, void* userData) {
  EventHotKeyID id;
  OSStatus status = cf().GetEventParameter(event, 0x2d2d2d2d /* '----' */, 0x686b6964 /* 'hkid' */,
                                           nullptr, sizeof id, nullptr, &id);
  // Written only on success, so a failed read leaves the caller's value as it was.
  if (status == 0) *static_cast<std::uint32_t*>(userData) = id.id;
  return status;
}

TEST_F(CoreFoundation, HotKeysReachTheInstalledHandler) {
  sd::ResetHotKeys();
  const CF& c = cf();
  // Starts at 0, so the 9 seen later can only have come through the handler.
  std::uint32_t pressed = 0;
  EventTypeSpec spec{0x6b657962 /* 'keyb' */, 5 /* hot key pressed */};
  void* target = c.GetApplicationEventTarget();
  ASSERT_EQ(c.InstallEventHandler(target, &onHotKey, 1, &spec, &pressed, nullptr), 0);
  void* ref = nullptr;
  // The modifiers combine to 0x900, the value the simulated press passes below; the id 9 is what
  // the handler should read back from the event.
  ASSERT_EQ(c.RegisterEventHotKey(40, 0x100 | 0x800, {0x4f72566f, 9}, target, 0, &ref), 0);
  EXPECT_TRUE(sd::PressHotKey(40, 0x900));
  EXPECT_EQ(pressed, 9u);
  EXPECT_EQ(c.UnregisterEventHotKey(ref), 0);
  // The same press finds no registration once the key is unregistered.
  EXPECT_FALSE(sd::PressHotKey(40, 0x900));
  sd::ResetHotKeys();
}

TEST_F(CoreFoundation, PowerFunctionsAreBoundWhenIOKitOpens) {
  const CF& c = cf();
  ASSERT_NE(c.IOPSCopyPowerSourcesInfo, nullptr);
  Id snapshot = c.IOPSCopyPowerSourcesInfo();
  // A Get function lends its result, so the text is copied into a std::string before the snapshot
  // is released.
  std::string type = goString(c.IOPSGetProvidingPowerSourceType(snapshot));
  c.CFRelease(snapshot);
  EXPECT_TRUE(type == "AC Power" || type == "Battery Power" || type == "UPS Power") << type;
}

// Each of these runs in a fresh process (the threadsafe death-test style),
// where the bridge has not loaded yet.
TEST(LoadDeathTest, WithoutIOKitThePowerFunctionsStayUnbound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exits with 0 only if both power pointers are null and NSBeep is bound. NSBeep is bound after
  // the IOKit step, so this also shows that loading carried on past the failed open.
  EXPECT_EXIT(
      {
        sd::SetLibraryVisibility("/System/Library/Frameworks/IOKit.framework/IOKit",
                                 sd::Visibility::Hidden);
        load();
        bool unbound = cf().IOPSCopyPowerSourcesInfo == nullptr &&
                       cf().IOPSGetProvidingPowerSourceType == nullptr;
        std::_Exit(unbound && cf().NSBeep != nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LoadDeathTest, AMissingRequiredFrameworkStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern ends at the opening parenthesis of the loader's own text, leaving the rest of that
  // text free to vary.
  EXPECT_DEATH(
      {
        sd::SetLibraryVisibility("/System/Library/Frameworks/Carbon.framework/Carbon",
                                 sd::Visibility::Hidden);
        load();
      },
      "^orvo: cannot load /System/Library/Frameworks/Carbon.framework/Carbon: dlopen\\(");
}

}  // namespace
}  // namespace orvo::darwin
