/*
 * Installs plain C++ functions as methods through the abi calls and calls them back through the
 * message-send entries, so an argument or result that lands in the wrong place shows as a wrong
 * number. The Shapes tests share one class, made on first use, and each gets an object of its own.
 * Other tests make classes under names of their own, because a name stays taken for the life of
 * the process. The remaining tests cover nil receivers, super sends, protocols, selectors, thread
 * identity and the fatal report for an unknown message.
 */
#include "standin/darwin/runtime.h"

#include <gtest/gtest.h>

#include <thread>

#include "standin/darwin/class_builder.h"
#include "standin/darwin/message.h"
#include "standin/darwin/objc_api.h"
#include "standin/darwin/test_support.h"

namespace standin::darwin {
namespace {

using testing::Msg;
using testing::MsgStret;

// Methods of every shape the entries must carry: records in registers, in
// memory and on the stack, floats mixed with words, and more words than
// there are argument registers.
CGRect unionOf(Id, Sel, CGRect a, CGRect b) {
  // A field-by-field sum, not a geometric union, so each of the eight numbers passed in affects
  // the result.
  return CGRect{{a.origin.x + b.origin.x, a.origin.y + b.origin.y},
                {a.size.width + b.size.width, a.size.height + b.size.height}};
}

CGPoint midpoint(Id, Sel, CGPoint a, CGPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The receiver and selector take two of the six integer registers, so a1 to a4 travel in registers
// and a5 to a10 on the stack. Each word has its own weight, so two swapped words change the sum.
Word weighted(Id, Sel, Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8,
              Word a9, Word a10) {
  return a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + 9 * a9 + 10 * a10;
}

// Here r goes on the stack, f, p and d in floating-point registers, and w and b in integer
// registers. Reading the first and last fields of r and the second half of p catches a record that
// arrives shifted or cut short.
double mixed(Id, Sel, CGRect r, float f, Word w, CGPoint p, double d, bool b) {
  return r.origin.x + r.size.height + f + static_cast<double>(w) + p.y + d + (b ? 1000 : 0);
}

float half(Id, Sel, float f) { return f / 2; }

// Comparing pointers is enough because Intern gives one pointer per name. A wrong selector answers
// 0, which the test can tell from the receiver.
Id selfAndSelector(Id self, Sel cmd) { return cmd == GetRuntime().Intern("me") ? self : 0; }

// The static makes the class once per process; a second allocation under the same name would
// answer 0.
ClassRec& shapesClass() {
  static ClassRec* cls = [] {
    Id c = abi::objc_allocateClassPair(abi::objc_getClass("NSObject"), "RuntimeTestShapes", 0);
    abi::class_addMethod(c, abi::sel_registerName("union:with:"), reinterpret_cast<void*>(&unionOf),
                         "");
    abi::class_addMethod(c, abi::sel_registerName("mid:with:"), reinterpret_cast<void*>(&midpoint),
                         "");
    abi::class_addMethod(c, abi::sel_registerName("weighted"), reinterpret_cast<void*>(&weighted),
                         "");
    abi::class_addMethod(c, abi::sel_registerName("mixed"), reinterpret_cast<void*>(&mixed), "");
    abi::class_addMethod(c, abi::sel_registerName("half:"), reinterpret_cast<void*>(&half), "f@:f");
    abi::class_addMethod(c, abi::sel_registerName("me"), reinterpret_cast<void*>(&selfAndSelector),
                         "");
    abi::objc_registerClassPair(c);
    return &AsClass(c);
  }();
  return *cls;
}

class Shapes : public ::testing::Test {
 protected:
  void SetUp() override { obj_ = Msg<Id>(Msg<Id>(shapesClass().AsId(), "alloc"), "init"); }
  void TearDown() override { Msg<void>(obj_, "release"); }
  Id obj_ = 0;
};

TEST_F(Shapes, RecordsTravelInRegistersMemoryAndOnTheStack) {
  // A CGRect is too large for registers and comes back through a hidden pointer, which moves the
  // receiver and selector along by one register. That is why it needs the stret entry, while the
  // CGPoint below comes back in registers through the plain one.
  CGRect r =
      MsgStret<CGRect>(obj_, "union:with:", CGRect{{1, 2}, {3, 4}}, CGRect{{10, 20}, {30, 40}});
  EXPECT_EQ(r, (CGRect{{11, 22}, {33, 44}}));
  CGPoint p = Msg<CGPoint>(obj_, "mid:with:", CGPoint{1, 2}, CGPoint{3, 6});
  EXPECT_EQ(p, (CGPoint{2, 4}));
}

TEST_F(Shapes, WordsBeyondTheRegistersArriveInOrder) {
  Word w =
      Msg<Word>(obj_, "weighted", Word{1}, Word{10}, Word{100}, Word{1000}, Word{10000},
                Word{100000}, Word{1000000}, Word{10000000}, Word{100000000}, Word{1000000000});
  // The direct call follows the compiler's own calling convention and serves as the reference.
  // With powers of ten the sum is 10987654321, which also needs more than 32 bits of the result
  // register.
  EXPECT_EQ(w, weighted(0, nullptr, 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                        1000000000));
}

TEST_F(Shapes, FloatsAndWordsMixed) {
  double d = Msg<double>(obj_, "mixed", CGRect{{1, 0}, {0, 2}}, 0.5f, Word{30}, CGPoint{0, 400},
                         0.25, true);
  EXPECT_DOUBLE_EQ(d, 1 + 2 + 0.5 + 30 + 400 + 0.25 + 1000);
  EXPECT_FLOAT_EQ(Msg<float>(obj_, "half:", 3.0f), 1.5f);
}

TEST_F(Shapes, MethodGetsReceiverAndSelector) { EXPECT_EQ(Msg<Id>(obj_, "me"), obj_); }

TEST(MessageToNil, AnswersZeroInEveryRegister) {
  // No class is consulted for nil: ClassOf is fatal on it, so the entry must answer before any
  // lookup. The result types below cover the integer register and both floating-point result
  // registers.
  EXPECT_EQ(Msg<Word>(0, "anything"), 0u);
  EXPECT_EQ(Msg<double>(0, "anything"), 0.0);
  EXPECT_EQ(Msg<CGPoint>(0, "anything"), (CGPoint{0, 0}));
  EXPECT_FALSE(Msg<bool>(0, "anything"));
}

TEST(MessageToNil, StretLeavesTheResultAlone) {
  // Sevens rather than zeros, so that an entry clearing the result would be noticed.
  CGRect r{{7, 7}, {7, 7}};
  // The cast spells out the hidden result pointer as an ordinary first argument, which lets the
  // test check that the same pointer is returned.
  auto fn = reinterpret_cast<void* (*)(CGRect*, Id, Sel)>(&standin_darwin_msgSend_stret);
  EXPECT_EQ(fn(&r, 0, GetRuntime().Intern("frame")), &r);
  EXPECT_EQ(r, (CGRect{{7, 7}, {7, 7}}));
}

// A subclass overrides a method and reaches its superclass's through the
// super entries, with a record argument and a record result.
CGRect scaled(Id, Sel, CGRect r, double k) {
  return {{r.origin.x * k, r.origin.y * k}, {r.size.width * k, r.size.height * k}};
}

CGRect scaledPlusOne(Id self, Sel cmd, CGRect r, double k) {
  // The record holds the receiver, then the class where the search starts. Taking the superclass
  // from the receiver's own class relies on the receiver being a direct instance of the class that
  // defines this method.
  Id super[2] = {self, abi::class_getSuperclass(ClassOf(self).AsId())};
  auto fn =
      reinterpret_cast<CGRect (*)(Id*, Sel, CGRect, double)>(&standin_darwin_msgSendSuper_stret);
  CGRect base = fn(super, cmd, r, k);
  base.size.width += 1;
  return base;
}

Word depth(Id, Sel) { return 1; }

Word depthPlusOne(Id self, Sel cmd) {
  Id super[2] = {self, abi::class_getSuperclass(ClassOf(self).AsId())};
  return reinterpret_cast<Word (*)(Id*, Sel)>(&standin_darwin_msgSendSuper)(super, cmd) + 1;
}

TEST(SuperSend, RunsTheSuperclassImplementation) {
  Id base = abi::objc_allocateClassPair(abi::objc_getClass("NSObject"), "RuntimeTestBase", 0);
  abi::class_addMethod(base, abi::sel_registerName("scaled:by:"), reinterpret_cast<void*>(&scaled),
                       "");
  abi::class_addMethod(base, abi::sel_registerName("depth"), reinterpret_cast<void*>(&depth), "");
  abi::objc_registerClassPair(base);
  Id sub = abi::objc_allocateClassPair(base, "RuntimeTestSub", 0);
  abi::class_addMethod(sub, abi::sel_registerName("scaled:by:"),
                       reinterpret_cast<void*>(&scaledPlusOne), "");
  abi::class_addMethod(sub, abi::sel_registerName("depth"), reinterpret_cast<void*>(&depthPlusOne),
                       "");
  abi::objc_registerClassPair(sub);

  Id obj = Msg<Id>(Msg<Id>(sub, "alloc"), "init");
  // The base method doubles the record to {{2, 4}, {6, 8}}, then the override adds 1 to the width,
  // giving 7.
  EXPECT_EQ(MsgStret<CGRect>(obj, "scaled:by:", CGRect{{1, 2}, {3, 4}}, 2.0),
            (CGRect{{2, 4}, {7, 8}}));
  EXPECT_EQ(Msg<Word>(obj, "depth"), 2u);
  Msg<void>(obj, "release");
}

TEST(Classes, MetaclassesServeClassMethodsAndRootInstanceMethods) {
  Id string = abi::objc_getClass("NSString");
  ASSERT_NE(string, 0u);
  EXPECT_EQ(abi::class_getSuperclass(string), abi::objc_getClass("NSObject"));
  EXPECT_EQ(Msg<Id>(string, "class"), string);
  // Class objects answer NSObject's instance methods through the root metaclass.
  EXPECT_TRUE(
      Msg<bool>(string, "respondsToSelector:", GetRuntime().Intern("stringWithUTF8String:")));
  // UTF8String is an instance method, so the metaclass chain searched for a class receiver lacks
  // it; the next line asks about instances instead.
  EXPECT_FALSE(Msg<bool>(string, "respondsToSelector:", GetRuntime().Intern("UTF8String")));
  EXPECT_TRUE(Msg<bool>(string, "instancesRespondToSelector:", GetRuntime().Intern("UTF8String")));
  // The walk starts at NSString's metaclass and still reaches NSObject, because the root
  // metaclass's superclass is the root class.
  EXPECT_TRUE(Msg<bool>(string, "isKindOfClass:", abi::objc_getClass("NSObject")));
  EXPECT_EQ(abi::objc_getClass("NoSuchClass"), 0u);
}

TEST(Classes, NameIsTakenOnceAndMethodsAddOnce) {
  Id c = abi::objc_allocateClassPair(abi::objc_getClass("NSObject"), "RuntimeTestOnce", 0);
  ASSERT_NE(c, 0u);
  // Allocation alone reserves the name, even though the class is not registered yet.
  EXPECT_EQ(abi::objc_allocateClassPair(abi::objc_getClass("NSObject"), "RuntimeTestOnce", 0), 0u);
  EXPECT_EQ(abi::objc_allocateClassPair(abi::objc_getClass("NSObject"), "NSString", 0), 0u);
  Sel sel = abi::sel_registerName("depth");
  EXPECT_TRUE(abi::class_addMethod(c, sel, reinterpret_cast<void*>(&depth), "Q@:"));
  EXPECT_FALSE(abi::class_addMethod(c, sel, reinterpret_cast<void*>(&depth), "Q@:"));
  EXPECT_EQ(GetRuntime().MethodTypes(AsClass(c), sel), "Q@:");
  // Not visible by name until registered.
  EXPECT_EQ(abi::objc_getClass("RuntimeTestOnce"), 0u);
  abi::objc_registerClassPair(c);
  EXPECT_EQ(abi::objc_getClass("RuntimeTestOnce"), c);
}

TEST(Classes, ProtocolsAdoptedAreFoundAlongTheChain) {
  void* copying = abi::objc_getProtocol("NSCopying");
  ASSERT_NE(copying, nullptr);
  EXPECT_EQ(abi::objc_getProtocol("NoSuchProtocol"), nullptr);
  Id c = abi::objc_allocateClassPair(abi::objc_getClass("NSObject"), "RuntimeTestAdopter", 0);
  EXPECT_TRUE(abi::class_addProtocol(c, copying));
  EXPECT_FALSE(abi::class_addProtocol(c, copying));
  abi::objc_registerClassPair(c);
  Id sub = abi::objc_allocateClassPair(c, "RuntimeTestAdopterSub", 0);
  abi::objc_registerClassPair(sub);
  // The subclass adopts nothing itself; the answer comes from its superclass. The search only goes
  // upwards, so NSObject does not conform.
  EXPECT_TRUE(Msg<bool>(sub, "conformsToProtocol:", copying));
  EXPECT_FALSE(Msg<bool>(abi::objc_getClass("NSObject"), "conformsToProtocol:", copying));
}

TEST(Selectors, InternedByName) {
  Sel a = abi::sel_registerName("frame");
  // Built at run time, this name has an address of its own, so equal pointers show that names are
  // matched by text.
  EXPECT_EQ(a, GetRuntime().Intern(std::string("fra") + "me"));
  EXPECT_STREQ(abi::sel_getName(a), "frame");
}

TEST(MainThread, TheTestThreadIsMainAndOthersAreNot) {
  EXPECT_EQ(abi::pthread_main_np(), 1);
  // Neither possible answer is -1, and the join ensures the write is finished before the value is
  // read.
  int other = -1;
  std::thread([&] { other = abi::pthread_main_np(); }).join();
  EXPECT_EQ(other, 0);
}

TEST(RuntimeDeathTest, UnimplementedMessageNamesClassAndSelector) {
  // In this style the child process runs the test binary afresh up to the dying statement instead
  // of continuing from a bare fork, which matters once other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Id string = abi::objc_getClass("NSString");
  EXPECT_DEATH(Msg<void>(string, "noSuchClassMethod"),
               "^standin: \\+\\[NSString noSuchClassMethod\\] not implemented\n$");
  // The string below comes from a convenience constructor, so the test does not own it and leaves
  // its release to the pool.
  testing::ScopedPool pool;
  Id s = Msg<Id>(string, "string");
  EXPECT_DEATH(Msg<void>(s, "noSuchMethod:"),
               "standin: -\\[NSString noSuchMethod:\\] not implemented");
}

}  // namespace
}  // namespace standin::darwin
