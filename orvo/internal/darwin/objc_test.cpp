#include "orvo/internal/darwin/objc.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "orvo/internal/darwin/objc_convert.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/object.h"

namespace orvo::darwin {
namespace {

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override { load(); }
};

// The fixture has already loaded the bridge, so both calls are repeats and must be harmless even
// when they overlap on two threads.
TEST_F(Bridge, LoadRunsOnceFromAnyThread) {
  std::thread other([] { load(); });
  load();
  other.join();
  EXPECT_TRUE(hasClass("NSString"));
}

TEST_F(Bridge, OptionalFrameworksAbsentHereLeaveTheirClassesUnknown) {
  EXPECT_FALSE(hasClass("UNUserNotificationCenter"));
  EXPECT_FALSE(hasClass("UTType"));
  EXPECT_FALSE(hasClass("SMAppService"));
}

TEST_F(Bridge, SelectorsAndClassesAreCachedLookups) {
  EXPECT_EQ(sel("frame"), sel("frame"));
  EXPECT_NE(sel("frame"), sel("bounds"));
  Id string = classNamed("NSString");
  EXPECT_EQ(classNamed("NSString"), string);
  EXPECT_EQ(superclass("NSMutableArray"), classNamed("NSArray"));
  // NSObject is a root class, so its superclass is the zero word.
  EXPECT_EQ(superclass("NSObject"), 0u);
}

TEST_F(Bridge, SendPassesWordsAndAnswersTheRawWord) {
  withPool([] {
    Id array = send(classNamed("NSMutableArray"), "arrayWithCapacity:", 4);
    send(array, "addObject:", nsString("a"));
    EXPECT_EQ(sendInt(array, "count"), 1);
    EXPECT_TRUE(sendBool(array, "isKindOfClass:", classNamed("NSArray")));
    EXPECT_FALSE(sendBool(array, "respondsToSelector:", sel("frame")));
    EXPECT_EQ(sendSel(array, sel("objectAtIndex:"), 0u), send(array, "objectAtIndex:", 0));
    EXPECT_EQ(send(0, "count"), 0u);  // nil answers zero
  });
}

TEST_F(Bridge, RespondsToIsFalseForNil) {
  withPool([] {
    EXPECT_FALSE(respondsTo(0, "count"));
    EXPECT_TRUE(respondsTo(nsString("x"), "UTF8String"));
    EXPECT_FALSE(respondsTo(nsString("x"), "frame"));
  });
}

// The count runs 1 at alloc, 2 after retain, 1 after release, still 1 across the move, then 2 once
// kept joins in. The stand reference is used only inside the block, while a holder keeps the
// object alive.
TEST_F(Bridge, RetainReleaseAndOwnedHoldersCountOnce) {
  Id obj = 0;
  {
    Owned owned = alloc("NSObject");
    obj = owned.get();
    auto& stand = standin::darwin::ObjectAt(obj);
    EXPECT_EQ(stand.RetainCount(), 1);
    EXPECT_EQ(retain(obj), obj);
    EXPECT_EQ(stand.RetainCount(), 2);
    release(obj);
    Owned moved = std::move(owned);
    // A moved-from holder is empty, so its destructor releases 0, the case the last line also
    // covers.
    EXPECT_FALSE(owned);
    EXPECT_EQ(stand.RetainCount(), 1);
    Owned kept = Owned::retained(obj);
    EXPECT_EQ(stand.RetainCount(), 2);
  }
  EXPECT_EQ(retain(0), 0u);
  release(0);
}

TEST_F(Bridge, PoolPopsWhenTheFunctionThrows) {
  // Compares with the depth at entry, so the test does not depend on pools that are already open.
  std::size_t depth = standin::darwin::PoolDepth();
  EXPECT_THROW(withPool([] {
                 nsString("autoreleased");
                 throw std::runtime_error("leaves early");
               }),
               std::runtime_error);
  EXPECT_EQ(standin::darwin::PoolDepth(), depth);
  EXPECT_EQ(withPool([] { return 7; }), 7);
}

TEST_F(Bridge, ConstantsReadTheExportedWord) {
  void* appKit = mustDlopen("/System/Library/Frameworks/AppKit.framework/AppKit");
  EXPECT_EQ(goString(constString(appKit, "NSPasteboardTypeString")), "public.utf8-plain-text");
  EXPECT_EQ(constString(appKit, "NSNoSuchConstant"), 0u);
  withPool([] {
    EXPECT_EQ(goString(appKitString("NSPasteboardTypeFileURL")), "public.file-url");
    EXPECT_EQ(goString(appKitString("NSPasteboardTypeRTFD")), "NSPasteboardTypeRTFD");
  });
}

TEST_F(Bridge, MainThreadTest) {
  EXPECT_TRUE(onMainThread());
  // Starts at true so the check passes only if the other thread wrote false; the join makes that
  // write visible here.
  bool other = true;
  std::thread([&] { other = onMainThread(); }).join();
  EXPECT_FALSE(other);
}

TEST(BridgeDeathTest, InstallationAndProgrammingErrorsStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  load();
  EXPECT_DEATH(
      mustDlopen("/System/Library/Frameworks/Nope.framework/Nope"),
      "^orvo: cannot load /System/Library/Frameworks/Nope.framework/Nope: dlopen\\(.*\\(no "
      "such file\\)\n$");
  void* appKit = mustDlopen("/System/Library/Frameworks/AppKit.framework/AppKit");
  EXPECT_DEATH(mustDlsym(appKit, "NSNoSuchFunction"),
               "^orvo: dlsym\\(.*NSNoSuchFunction\\): symbol not found\n$");
  // The missing name is first shown to be an ordinary false from hasClass, because only classNamed
  // treats it as fatal.
  EXPECT_FALSE(hasClass("OrVoNoSuchClass"));
  EXPECT_DEATH(classNamed("OrVoNoSuchClass"),
               "^orvo: Objective-C class OrVoNoSuchClass not found\n$");
}

// Uses plain TEST because the Bridge fixture's SetUp would load the bridge in the child process
// too.
TEST(BridgeDeathTest, UseBeforeLoadStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs the statement in a fresh process, which has not
  // loaded the bridge.
  EXPECT_DEATH(sel("frame"), "^orvo: Objective-C bridge used before load\n$");
}

}  // namespace
}  // namespace orvo::darwin
