#include "orvo/internal/darwin/objc_class.h"

#include <gtest/gtest.h>

#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "standin/darwin/runtime.h"

namespace orvo::darwin {
namespace {

namespace sd = standin::darwin;

class ClassDef : public ::testing::Test {
 protected:
  void SetUp() override { load(); }
};

std::int64_t twice(Id, Sel, std::int64_t n) { return n * 2; }

TEST_F(ClassDef, DefinesRegistersAndCachesTheClass) {
  Id cls = classDef("OrVoTestDelegate", "NSObject", {"NoSuchProtocol", "NSCopying", "NSObject"},
                    {method("twice:", &twice),
                     method("windowShouldClose:", [](Id, Sel, Id sender) { return sender != 0; }),
                     method(
                         "setMask:", [](Id, Sel, Word) {}, "v@:Q")});
  EXPECT_EQ(classNamed("OrVoTestDelegate"), cls);
  EXPECT_TRUE(hasClass("OrVoTestDelegate"));
  EXPECT_EQ(superclass("OrVoTestDelegate"), classNamed("NSObject"));

  const sd::ClassRec& rec = sd::AsClass(cls);
  ASSERT_EQ(rec.protocols.size(), 2u);
  EXPECT_EQ(rec.protocols[0]->name, "NSCopying");
  EXPECT_EQ(rec.protocols[1]->name, "NSObject");
  sd::Runtime& rt = sd::GetRuntime();
  EXPECT_EQ(rt.MethodTypes(rec, rt.Intern("twice:")), "q@:q");
  EXPECT_EQ(rt.MethodTypes(rec, rt.Intern("windowShouldClose:")), "B@:@");
  EXPECT_EQ(rt.MethodTypes(rec, rt.Intern("setMask:")), "v@:Q");

  Owned obj = alloc("OrVoTestDelegate");
  EXPECT_EQ(sendInt(obj.get(), "twice:", -21), -42);
  EXPECT_TRUE(sendBool(obj.get(), "windowShouldClose:", obj.get()));
  EXPECT_FALSE(sendBool(obj.get(), "windowShouldClose:", 0));
  EXPECT_TRUE(respondsTo(obj.get(), "windowShouldClose:"));
  EXPECT_FALSE(respondsTo(obj.get(), "windowWillClose:"));
}

TEST(ClassDefDeathTest, DefiningTwiceOrBelowAnUnknownClassStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  load();
  classDef("OrVoTestTwice", "NSObject", {}, {});
  EXPECT_DEATH(
      classDef("OrVoTestTwice", "NSObject", {}, {}),
      "^orvo: cannot register class OrVoTestTwice: a class named OrVoTestTwice already exists\n$");
  EXPECT_DEATH(classDef("OrVoTestOrphan", "NSNoSuchBase", {}, {}),
               "^orvo: cannot register class OrVoTestOrphan: superclass NSNoSuchBase not found\n$");
  EXPECT_DEATH(classDef("OrVoTestRepeat", "NSObject", {},
                        {method("twice:", &twice), method("twice:", &twice)}),
               "^orvo: cannot register class OrVoTestRepeat: method twice: listed twice\n$");
}

}  // namespace
}  // namespace orvo::darwin
