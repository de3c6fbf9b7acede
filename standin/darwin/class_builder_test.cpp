/*
 * Exercises ClassBuilder end to end through message sends, along with the misuse checks and
 * autorelease pools the objects rely on. A small gauge class is registered once with the runtime,
 * and the fixture gives each of its tests a fresh instance and a pool. Tests then compare what
 * selectors answer with the C++ state behind them: the property bag, retain counts and call logs.
 * The death tests and pool tests stand outside the fixture because they need control over which
 * pools exist.
 */
#include "standin/darwin/class_builder.h"

#include <gtest/gtest.h>

#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/test_support.h"

namespace standin::darwin {
namespace {

using testing::Msg;
using testing::MsgStret;
using testing::ScopedPool;

// A class written the way the stand-in's AppKit classes are: typed
// properties in the bag, and behaviour where results depend on it.
class GaugeObject : public Object {
 public:
  double Fill(double amount) {
    level_ += amount;
    return level_;
  }
  double level_ = 0;
};

// Bound as a method although it is a free function, and it reads the frame from the bag. Frame {1,
// 2, 30, 40} inset by 1 gives {2, 3, 28, 38}: the origin moves by the inset, the size shrinks by
// twice that.
CGRect inset(GaugeObject& g, double by) {
  CGRect f = g.Get<CGRect>("frame");
  return {{f.origin.x + by, f.origin.y + by}, {f.size.width - 2 * by, f.size.height - 2 * by}};
}

// Builds the instance from the class that received the message, so a subclass gets instances of
// itself. The result is autoreleased, so callers need a pool in place.
Id makeGauge(ClassRec& cls, double level) {
  auto& g = Make<GaugeObject>(cls);
  g.level_ = level;
  Autorelease(g.AsId());
  return g.AsId();
}

ClassRec& gauge() {
  // The static initializer runs the definition once per process; defining the same name again
  // would stop it. The builder is a temporary, but the reference from Class() points at the
  // runtime's record and outlives it.
  static ClassRec* cls = [] {
    Runtime& rt = GetRuntime();
    return &ClassBuilder<GaugeObject>(rt, "TestGauge", "NSObject")
                .Property<CGRect>({.name = "frame"})
                .Property<bool>({.name = "hidden", .getter = "isHidden"})
                .Property<double>({.name = "alphaValue", .initial = 1.0})
                .Property<Word>({.name = "title", .hold = Hold::Copy})
                .Property<Word>({.name = "delegate"})
                .Property<Word>({.name = "contentView", .hold = Hold::Retain})
                .Property<std::int64_t>({.name = "level", .readOnly = true})
                .Method<&GaugeObject::Fill>("fill:")
                .Method<&inset>("insetBy:")
                .ClassMethod<&makeGauge>("gaugeWithLevel:")
                .Class();
  }();
  return *cls;
}

class ClassBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { gauge_ = Msg<Id>(Msg<Id>(gauge().AsId(), "alloc"), "init"); }
  // A test that releases the gauge itself sets gauge_ to 0, making this a message to nil, which
  // does nothing.
  void TearDown() override { Msg<void>(gauge_, "release"); }
  Id gauge_ = 0;
  ScopedPool pool_;
};

TEST_F(ClassBuilderTest, PropertiesStoreAndAnswerTheirExactType) {
  EXPECT_EQ(MsgStret<CGRect>(gauge_, "frame"), CGRect{});
  EXPECT_DOUBLE_EQ(Msg<double>(gauge_, "alphaValue"), 1.0);
  Msg<void>(gauge_, "setFrame:", CGRect{{1, 2}, {30, 40}});
  Msg<void>(gauge_, "setHidden:", true);
  Msg<void>(gauge_, "setAlphaValue:", 0.25);
  EXPECT_EQ(MsgStret<CGRect>(gauge_, "frame"), (CGRect{{1, 2}, {30, 40}}));
  EXPECT_TRUE(Msg<bool>(gauge_, "isHidden"));
  // Reads the bag directly, showing that the generated setter and the C++ accessor share one
  // storage.
  EXPECT_DOUBLE_EQ(ObjectAt(gauge_).Get<double>("alphaValue"), 0.25);
  EXPECT_EQ(MsgStret<CGRect>(gauge_, "insetBy:", 1.0), (CGRect{{2, 3}, {28, 38}}));
  // Read-only: a getter and no setter.
  EXPECT_TRUE(Responds(gauge_, "level"));
  EXPECT_FALSE(Responds(gauge_, "setLevel:"));
}

TEST_F(ClassBuilderTest, ObjectPropertiesRetainCopyOrKeepAsTheyAreDeclared) {
  Id title = NewString("gauge");
  Id delegate = NewString("delegate");
  Id view = NewString("view");
  Msg<void>(gauge_, "setTitle:", title);
  Msg<void>(gauge_, "setDelegate:", delegate);
  Msg<void>(gauge_, "setContentView:", view);
  // Immutable strings copy by retaining.
  EXPECT_EQ(ObjectAt(title).RetainCount(), 2);
  // "delegate" names no hold, so Hold::Value applies and the setter stores the pointer without
  // retaining.
  EXPECT_EQ(ObjectAt(delegate).RetainCount(), 1);
  EXPECT_EQ(ObjectAt(view).RetainCount(), 2);
  // Storing nil releases the view held before, taking its count from 2 back to 1.
  Msg<void>(gauge_, "setContentView:", Word{0});
  EXPECT_EQ(ObjectAt(view).RetainCount(), 1);
  Msg<void>(gauge_, "release");
  gauge_ = 0;
  // Destroying the gauge gives up the title still in its bag, leaving the test's own reference.
  EXPECT_EQ(ObjectAt(title).RetainCount(), 1);
  for (Id s : {title, delegate, view}) Msg<void>(s, "release");
}

TEST_F(ClassBuilderTest, CallsAreLoggedWithTheirArguments) {
  // Drops calls logged during setup so the exact count of three below holds.
  ObjectAt(gauge_).ClearCalls();
  Msg<double>(gauge_, "fill:", 2.5);
  Msg<void>(gauge_, "setFrame:", CGRect{{0, 0}, {5, 6}});
  Msg<double>(gauge_, "fill:", 1.0);
  std::vector<Call> fills = ObjectAt(gauge_).CallsTo("fill:");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(std::get<double>(fills[0].args.at(0)), 2.5);
  EXPECT_EQ(ObjectAs<GaugeObject>(gauge_).level_, 3.5);
  std::vector<Call> all = ObjectAt(gauge_).Calls();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_STREQ(all[1].selector, "setFrame:");
  EXPECT_EQ(std::get<CGRect>(all[1].args.at(0)), (CGRect{{0, 0}, {5, 6}}));
}

// The class method sits on the gauge's metaclass, which the runtime-made subclass inherits from.
// The call is logged on the receiving class, hence the look into the subclass's record, whose log
// is read under its mutex.
TEST_F(ClassBuilderTest, ClassMethodsReceiveTheirClassAndSubclassesAtRunTimeInherit) {
  Id sub = abi::objc_allocateClassPair(gauge().AsId(), "TestGaugeSub", 0);
  abi::objc_registerClassPair(sub);
  Id g = Msg<Id>(sub, "gaugeWithLevel:", 4.0);
  EXPECT_EQ(ObjectAt(g).ClassName(), "TestGaugeSub");
  EXPECT_TRUE(ObjectAt(g).IsKindOf("TestGauge"));
  EXPECT_DOUBLE_EQ(Msg<double>(g, "fill:", 1.0), 5.0);
  ClassRec& cls = AsClass(sub);
  std::lock_guard lock(cls.callsMu);
  ASSERT_FALSE(cls.calls.empty());
  EXPECT_STREQ(cls.calls.back().selector, "gaugeWithLevel:");
}

TEST(ObjectDeathTest, MisuseStops) {
  // Threadsafe style runs each dying statement in a freshly started process, so the string here
  // survives for the later checks and the final release.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Id s = NewString("x");
  EXPECT_DEATH(ObjectAs<DataObject>(s), "standin: a NSString is not of the C\\+\\+ type asked for");
  EXPECT_DEATH(ObjectAt(s).Get<double>("frame"), "standin: NSString has no property frame");
  // A class reference is a valid Id but not an Object instance, so ObjectAt has to reject it.
  EXPECT_DEATH(ObjectAt(abi::objc_getClass("NSString")),
               "standin: NSString reference used as a stand-in object");
  EXPECT_DEATH(ClassBuilder<Object>(GetRuntime(), "NSString", "NSObject"),
               "standin: class NSString defined twice");
  Send<void>(s, "release");
}

// Each retain is paired with an autorelease, so the count shows how many releases are pending: 1 +
// 2 = 3, then 2 after the inner pop. Two more make 4, and popping the outer pool brings it to 1.
TEST(AutoreleasePool, PopReleasesWhatWasAutoreleasedSinceItsPush) {
  Id kept = NewString("kept");
  void* outer = PoolPush();
  Send<Id>(Send<Id>(kept, "retain"), "autorelease");
  void* inner = PoolPush();
  Send<Id>(Send<Id>(kept, "retain"), "autorelease");
  EXPECT_EQ(PoolDepth(), 2u);
  EXPECT_EQ(ObjectAt(kept).RetainCount(), 3);
  PoolPop(inner);
  EXPECT_EQ(ObjectAt(kept).RetainCount(), 2);
  Send<Id>(Send<Id>(kept, "retain"), "autorelease");
  // Popping the outer pool pops what is above it too.
  void* again = PoolPush();
  Send<Id>(Send<Id>(kept, "retain"), "autorelease");
  (void)again;
  PoolPop(outer);
  EXPECT_EQ(PoolDepth(), 0u);
  EXPECT_EQ(ObjectAt(kept).RetainCount(), 1);
  Send<void>(kept, "release");
}

TEST(AutoreleasePoolDeathTest, AutoreleaseWithoutAPoolOrAStrayPopStops) {
  // No ScopedPool here: the first check depends on this thread having no pool.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Id s = NewString("x");
  EXPECT_DEATH(Send<Id>(s, "autorelease"), "standin: NSString autoreleased with no pool in place");
  EXPECT_DEATH(PoolPop(reinterpret_cast<void*>(5)),
               "standin: autorelease pool popped that this thread has not pushed");
  Send<void>(s, "release");
}

}  // namespace
}  // namespace standin::darwin
