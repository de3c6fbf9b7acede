// Launch Services, Core Graphics, Carbon hot keys, IOKit power and NSBeep.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/filepath.h"
#include "base/files.h"
#include "standin/darwin/app_kit.h"
#include "standin/darwin/carbon.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/core_graphics.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/io_kit.h"
#include "standin/darwin/launch_services.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

using namespace std::chrono_literals;

// Handlers are shared by the whole process, hence the reset at both ends. "Kuvo" is set, then
// found as "kuvo" and "KUVO"; a nil scheme is refused with -50.
TEST(LaunchServices, HandlersAreKeptPerSchemeCaseInsensitively) {
  ResetUrlSchemeHandlers();
  Id scheme = ConstantString("Kuvo");
  EXPECT_EQ(abi::LSCopyDefaultHandlerForURLScheme(scheme), 0u);
  EXPECT_EQ(abi::LSSetDefaultHandlerForURLScheme(scheme, ConstantString("ai.kuvo.app")), 0);
  Id copied = abi::LSCopyDefaultHandlerForURLScheme(ConstantString("kuvo"));
  ASSERT_NE(copied, 0u);
  EXPECT_EQ(TextOf(copied), "ai.kuvo.app");
  Send<void>(copied, "release");
  EXPECT_EQ(DefaultUrlSchemeHandler("KUVO"), "ai.kuvo.app");
  EXPECT_EQ(abi::LSSetDefaultHandlerForURLScheme(0, scheme), -50);
  ResetUrlSchemeHandlers();
}

TEST(CoreGraphics, IdleTimeRunsOnTheInputClock) {
  base::FakeClock clock;
  SetInputClock(clock);
  clock.Advance(90s);
  // With no input noted since the clock was set, the idle time is the full 90 seconds;
  // NoteInputEvent starts it again, so 1500 ms later it is 1.5.
  EXPECT_DOUBLE_EQ(abi::CGEventSourceSecondsSinceLastEventType(0, ~0u), 90.0);
  NoteInputEvent();
  clock.Advance(1500ms);
  EXPECT_DOUBLE_EQ(abi::CGEventSourceSecondsSinceLastEventType(1, 10), 1.5);
  // clock is local to this test, so the real one goes back before it is destroyed.
  SetInputClock(base::RealClock());
}

TEST(CoreGraphics, EventsCarryTheirLocationAndDisplaysTheirTraits) {
  Id event = NewCGEvent(CGPoint{12.5, 40});
  EXPECT_EQ(abi::CGEventGetLocation(event), (CGPoint{12.5, 40}));
  abi::CFRelease(event);
  SetPointerLocation({3, 4});
  // An event made from no source takes the pointer's location at present.
  Id current = abi::CGEventCreate(0);
  EXPECT_EQ(abi::CGEventGetLocation(current), (CGPoint{3, 4}));
  abi::CFRelease(current);

  // The display list outlives the test, so it is saved here and put back at the end. Display 8
  // leaves its traits at their defaults, and 99 is not in the list and answers 0.
  std::vector<DisplayInfo> saved = Displays();
  SetDisplays({{.id = 7, .builtin = true, .rotation = 90}, {.id = 8}});
  EXPECT_EQ(abi::CGDisplayIsBuiltin(7), 1);
  EXPECT_EQ(abi::CGDisplayIsBuiltin(8), 0);
  EXPECT_EQ(abi::CGDisplayRotation(7), 90.0);
  EXPECT_EQ(abi::CGDisplayIsBuiltin(99), 0);
  SetDisplays(saved);
}

struct Pressed {
  std::vector<EventHotKeyID> ids;
  OSStatus answer = 0;
};

// Notes the hot key's id before giving the chosen answer, so a handler that declines still shows
// that it was asked.
OSStatus onHotKey(void*, void* event, void* userData) {
  auto* pressed = static_cast<Pressed*>(userData);
  EventHotKeyID id;
  std::uint32_t type = 0;
  Word size = 0;
  OSStatus status = abi::GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, &type,
                                           sizeof id, &size, &id);
  if (status != 0) return status;
  EXPECT_EQ(type, typeEventHotKeyID);
  EXPECT_EQ(size, sizeof id);
  pressed->ids.push_back(id);
  return pressed->answer;
}

TEST(Carbon, RegisteredHotKeysReachTheInstalledHandlersNewestFirst) {
  ResetHotKeys();
  Pressed first, second;
  void* target = abi::GetApplicationEventTarget();
  EventTypeSpec spec{kEventClassKeyboard, kEventHotKeyPressed};
  void* handler = nullptr;
  ASSERT_EQ(abi::InstallEventHandler(target, &onHotKey, 1, &spec, &first, &handler), 0);
  ASSERT_EQ(abi::InstallEventHandler(target, &onHotKey, 1, &spec, &second, nullptr), 0);
  void* key = nullptr;
  ASSERT_EQ(abi::RegisterEventHotKey(49, 0x100, {0x6b75766f, 3}, target, 0, &key), 0);
  // The same key and modifiers are taken already; a different id does not make it a new hot key.
  EXPECT_EQ(abi::RegisterEventHotKey(49, 0x100, {0x6b75766f, 4}, target, 0, nullptr),
            kEventHotKeyExistsErr);

  // The key matches but the modifiers do not: 0 against 0x100.
  EXPECT_FALSE(PressHotKey(49, 0));
  ASSERT_TRUE(PressHotKey(49, 0x100));
  ASSERT_EQ(second.ids.size(), 1u);
  EXPECT_EQ(second.ids[0].id, 3u);
  EXPECT_TRUE(first.ids.empty());  // the newest handler took it

  // Declining passes the press on to the older handler, whose list gets its first id.
  second.answer = kEventNotHandledErr;
  ASSERT_TRUE(PressHotKey(49, 0x100));
  EXPECT_EQ(first.ids.size(), 1u);

  EXPECT_EQ(abi::UnregisterEventHotKey(key), 0);
  EXPECT_EQ(abi::UnregisterEventHotKey(key), kEventHotKeyInvalidErr);
  EXPECT_FALSE(PressHotKey(49, 0x100));
  ResetHotKeys();
}

// Each test gets its own folder in place of /sys/class/power_supply, with one subfolder per supply
// and one file per attribute.
class Power : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> dir = base::MkdirTemp("", "standin-power-");
    ASSERT_TRUE(dir.has_value());
    root_ = *dir;
    SetPowerSupplyRoot(root_);
  }
  void TearDown() override {
    SetPowerSupplyRoot("/sys/class/power_supply");
    ASSERT_TRUE(base::RemoveAll(root_).has_value());
  }
  // Writes only the attributes given, so a second call for the same supply changes those and keeps
  // the others: {"online", "1"} leaves AC's type as Mains.
  void Supply(std::string_view name,
              std::initializer_list<std::pair<std::string_view, std::string_view>> attributes) {
    std::string folder = base::filepath::Join({root_, name});
    ASSERT_TRUE(base::MkdirAll(folder, 0700).has_value());
    for (const auto& [key, value] : attributes) {
      ASSERT_TRUE(
          base::WriteFile(base::filepath::Join({folder, key}), std::string(value) + "\n", 0600)
              .has_value());
    }
  }
  std::string Providing() {
    Id snapshot = abi::IOPSCopyPowerSourcesInfo();
    // The Get call gives no ownership, so its text is copied into type while the snapshot is still
    // held.
    std::string type = TextOf(abi::IOPSGetProvidingPowerSourceType(snapshot));
    abi::CFRelease(snapshot);
    return type;
  }
  std::string root_;
};

TEST_F(Power, NoSuppliesMeansMains) { EXPECT_EQ(Providing(), "AC Power"); }

TEST_F(Power, DischargingBatteryWithMainsOffline) {
  Supply("AC", {{"type", "Mains"}, {"online", "0"}});
  Supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}});
  EXPECT_EQ(Providing(), "Battery Power");
  Supply("AC", {{"online", "1"}});
  EXPECT_EQ(Providing(), "AC Power");
}

// A charging battery implies outside power even with no mains supply listed; an online UPS is then
// reported ahead of it.
TEST_F(Power, ChargingBatteryOrOnlineUps) {
  Supply("BAT0", {{"type", "Battery"}, {"status", "Charging"}});
  EXPECT_EQ(Providing(), "AC Power");
  Supply("ups", {{"type", "UPS"}, {"online", "1"}});
  EXPECT_EQ(Providing(), "UPS Power");
}

TEST(AppKit, BeepsAreCounted) {
  // The count is never reset here, so only the difference is checked.
  int before = BeepCount();
  abi::NSBeep();
  EXPECT_EQ(BeepCount(), before + 1);
}

}  // namespace
}  // namespace standin::darwin
