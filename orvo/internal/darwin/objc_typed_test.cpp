// A class defined through the bridge at run time answers every typed shape
// the backend binds, and reaches a stand-in superclass through the super
// shapes; every value must arrive and come back exactly.

#include "orvo/internal/darwin/objc_typed.h"

#include <gtest/gtest.h>

#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "standin/darwin/class_builder.h"

namespace orvo::darwin {
namespace {

namespace sd = standin::darwin;

// The stand-in superclass: a view whose frame is a bag property and whose
// hit test answers itself inside its frame.
sd::Id HitTest(sd::Object& view, sd::CGPoint p) {
  sd::CGRect f = view.Get<sd::CGRect>("frame");
  // Half-open on both axes: a point on an origin edge is inside and a point on a far edge is
  // outside, so adjoining frames never both claim it.
  bool inside = p.x >= f.origin.x && p.y >= f.origin.y && p.x < f.origin.x + f.size.width &&
                p.y < f.origin.y + f.size.height;
  return inside ? view.AsId() : 0;
}

// The frame is stored as one value, so it is read whole, given the new size and written back; the
// origin survives.
void SetFrameSize(sd::Object& view, sd::CGSize size) {
  sd::CGRect f = view.Get<sd::CGRect>("frame");
  f.size = size;
  view.SetValue("frame", f);
}

void DefineProbeBase() {
  // The static's initializer runs once per process, so the class is registered once although
  // defineProbe may be the caller in any test. The bool exists only to trigger it.
  static bool defined = [] {
    sd::ClassBuilder<sd::Object>(sd::GetRuntime(), "BridgeTestView", "NSObject")
        .Property<sd::CGRect>({.name = "frame"})
        .Method<&SetFrameSize>("setFrameSize:")
        .Method<&HitTest>("hitTest:");
    return true;
  }();
  (void)defined;
}

// What the probe's methods received, for the test to compare.
struct Seen {
  // Methods share these fields, so a test must compare them before it sends another message that
  // writes the same ones.
  NSRect rect, rect2;
  NSPoint point;
  NSSize size;
  Word unsigned1 = 0, unsigned2 = 0;
  std::int64_t integer1 = 0, integer2 = 0, integer3 = 0, integer4 = 0;
  std::int16_t short1 = 0;
  double double1 = 0, double2 = 0, double3 = 0, double4 = 0;
  bool bool1 = false, bool2 = false;
  Id object1 = 0, object2 = 0;
  const void* pointer = nullptr;
  caFrameRateRange range;
};
// Global because the probe's methods are lambdas without captures and have no other place to leave
// values. Getters read it too: what setAlphaValue: stores is what backingScaleFactor and pressure
// answer from. SetUp resets it before each test.
Seen gSeen;

// Serves both as the name to register and as the overriding class named in super sends, which must
// agree for the superclass lookup to work.
constexpr char kProbe[] = "BridgeTestProbe";

// Moves the origin only, so a returned rect differs from its argument and shows that the method
// computed a new record.
NSRect shifted(NSRect r, double by) { return {{r.Origin.X + by, r.Origin.Y + by}, r.Size}; }

// Defines the probe on the first call and answers the same class word afterwards. A second
// registration under the same name is never attempted.
Id defineProbe() {
  static Id cls = [] {
    // The base comes first because classDef below names it as the superclass.
    DefineProbeBase();
    // Each lambda's parameter list is the receiving half of a shape that the tests spell again in
    // sendTyped. The two must match in type and order, since a mismatch would make the method read
    // other registers or stack slots than the sender filled. Change both together.
    std::vector<objcMethod> methods = {
        method("frame", [](Id, Sel) { return gSeen.rect; }),
        method("contentRectForFrameRect:styleMask:",
               [](Id, Sel, NSRect r, Word mask) { return shifted(r, static_cast<double>(mask)); }),
        method("convertRectToScreen:", [](Id, Sel, NSRect r) { return shifted(r, 100); }),
        method("setFrame:", [](Id, Sel, NSRect r) { gSeen.rect = r; }),
        method("drawInRect:fromRect:operation:fraction:",
               [](Id, Sel, NSRect a, NSRect b, Word op, double fraction) {
                 // On arm64 the two rects fill all eight floating-point argument registers, so
                 // fraction arrives on the stack while op still comes in a general register.
                 gSeen.rect = a;
                 gSeen.rect2 = b;
                 gSeen.unsigned1 = op;
                 gSeen.double1 = fraction;
               }),
        method("initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:"
               "hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:",
               [](Id self, Sel, const void* planes, std::int64_t wide, std::int64_t high,
                  std::int64_t bits, std::int64_t samples, bool alpha, bool planar, Id space,
                  std::int64_t row, std::int64_t pixelBits) {
                 gSeen.pointer = planes;
                 gSeen.integer1 = wide;
                 gSeen.integer2 = high;
                 // Packs two arguments into one field: 8 bits and 4 samples give 8004, while
                 // swapped arguments would give 4008.
                 gSeen.integer3 = bits * 1000 + samples;
                 gSeen.bool1 = alpha;
                 gSeen.bool2 = planar;
                 gSeen.object1 = space;
                 // Same packing: a row of 2560 and 32 bits per pixel give 2560032.
                 gSeen.integer4 = row * 1000 + pixelBits;
                 return self;
               }),
        method("setPreferredFrameRateRange:", [](Id, Sel, caFrameRateRange r) { gSeen.range = r; }),
        method("setFrame:display:",
               [](Id, Sel, NSRect r, bool display) {
                 gSeen.rect = r;
                 gSeen.bool1 = display;
               }),
        method("backingScaleFactor", [](Id, Sel) { return gSeen.double1; }),
        method("pressure", [](Id, Sel) { return static_cast<float>(gSeen.double1 / 4); }),
        method("setAlphaValue:", [](Id, Sel, double v) { gSeen.double1 = v; }),
        method("size", [](Id, Sel) { return gSeen.size; }),
        method("setContentSize:", [](Id, Sel, NSSize s) { gSeen.size = s; }),
        method("setFrameSize:",
               [](Id self, Sel cmd, NSSize s) {
                 // Records the size as it arrived, before the doubled one goes up, so the test can
                 // tell the two steps apart.
                 gSeen.size = s;
                 // Names the probe's own class, so the send starts at its superclass,
                 // BridgeTestView. Sending setFrameSize: to self in the ordinary way would enter
                 // this method again without end.
                 sendSuperSize(self, kProbe, cmd, NSSize{s.Width * 2, s.Height * 2});
               }),
        method("hitTest:",
               [](Id self, Sel cmd, NSPoint p) {
                 gSeen.point = p;
                 // The answer is whatever the superclass decides, so the Id result has to survive
                 // two typed calls, one inside the other.
                 return sendSuperPoint(self, kProbe, cmd, p);
               }),
        method("locationInWindow", [](Id, Sel) { return gSeen.point; }),
        method("setFrameOrigin:", [](Id, Sel, NSPoint p) { gSeen.point = p; }),
        method("initWithFrame:",
               [](Id self, Sel, NSRect r) {
                 // The init-style methods store their arguments and answer self, which lets a test
                 // check the object result against the receiver.
                 gSeen.rect = r;
                 return self;
               }),
        method("initWithFrame:configuration:",
               [](Id self, Sel, NSRect r, Id configuration) {
                 gSeen.rect = r;
                 gSeen.object1 = configuration;
                 return self;
               }),
        method("showRelativeToRect:ofView:preferredEdge:",
               [](Id, Sel, NSRect r, Id view, Word edge) {
                 gSeen.rect = r;
                 gSeen.object1 = view;
                 gSeen.unsigned1 = edge;
               }),
        method("initWithImage:hotSpot:",
               [](Id self, Sel, Id image, NSPoint hot) {
                 gSeen.object1 = image;
                 gSeen.point = hot;
                 return self;
               }),
        method("initWithContentRect:styleMask:backing:defer:",
               [](Id self, Sel, NSRect r, Word style, Word backing, bool defer) {
                 gSeen.rect = r;
                 gSeen.unsigned1 = style;
                 gSeen.unsigned2 = backing;
                 gSeen.bool1 = defer;
                 return self;
               }),
        method("colorWithSRGBRed:green:blue:alpha:",
               [](Id self, Sel, double r, double g, double b, double a) {
                 gSeen.double1 = r;
                 gSeen.double2 = g;
                 gSeen.double3 = b;
                 gSeen.double4 = a;
                 return self;
               }),
        method("otherEventWithType:location:modifierFlags:timestamp:windowNumber:context:subtype:"
               "data1:data2:",
               [](Id self, Sel, Word type, NSPoint location, Word flags, double time,
                  std::int64_t window, Id context, std::int16_t subtype, std::int64_t data1,
                  std::int64_t data2) {
                 gSeen.unsigned1 = type;
                 gSeen.point = location;
                 gSeen.unsigned2 = flags;
                 gSeen.double1 = time;
                 gSeen.integer1 = window;
                 gSeen.object1 = context;
                 // The one 16-bit argument; it is kept in a field of the same width so that its
                 // sign and size are compared as declared.
                 gSeen.short1 = subtype;
                 gSeen.integer2 = data1;
                 gSeen.integer3 = data2;
                 return self;
               }),
        method("popUpMenuPositioningItem:atLocation:inView:",
               [](Id, Sel, Id item, NSPoint at, Id view) {
                 gSeen.object1 = item;
                 gSeen.point = at;
                 gSeen.object2 = view;
                 // The answer depends on an argument, so one test can ask for both true and false
                 // through the same shape.
                 return item != 0;
               }),
        method("nextEventMatchingMask:untilDate:inMode:dequeue:",
               [](Id self, Sel, unsigned long long mask, Id date, Id mode, bool dequeue) {
                 // The mask is declared as unsigned long long here and in the test, then stored in
                 // a Word, which has the same 64 bits on these platforms.
                 gSeen.unsigned1 = mask;
                 gSeen.object1 = date;
                 gSeen.object2 = mode;
                 gSeen.bool1 = dequeue;
                 return self;
               }),
        method("convertPoint:fromView:",
               [](Id, Sel, NSPoint p, Id view) {
                 gSeen.object1 = view;
                 // Treats the coordinates differently so that a swapped pair cannot pass: {1, 2}
                 // becomes {1.5, -2}.
                 return NSPoint{p.X + 0.5, -p.Y};
               }),
        method("dateWithTimeIntervalSinceNow:",
               [](Id self, Sel, double seconds) {
                 gSeen.double1 = seconds;
                 return self;
               }),
        method("systemFontOfSize:weight:",
               [](Id self, Sel, double size, double weight) {
                 gSeen.double1 = size;
                 gSeen.double2 = weight;
                 return self;
               }),
        method("fontWithFamily:traits:weight:size:",
               [](Id self, Sel, Id family, Word traits, std::int64_t weight, double size) {
                 gSeen.object1 = family;
                 gSeen.unsigned1 = traits;
                 gSeen.integer1 = weight;
                 gSeen.double1 = size;
                 return self;
               }),
        method("tenWords:b:c:d:e:f:g:h:i:j:",
               [](Id, Sel, Word a, Word b, Word c, Word d, Word e, Word f, Word g, Word h, Word i,
                  Word j) {
                 // Weights each word by its position, so the sum shows which position a
                 // distinctive value reached.
                 return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + g * 7 + h * 8 + i * 9 + j * 10;
               }),
        method("isFlipped", [](Id, Sel) { return true; }),
    };
    return classDef(kProbe, "BridgeTestView", {}, methods);
  }();
  return cls;
}

class TypedSends : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading comes first because registering the classes and allocating the probe both go through
    // the bridge.
    load();
    defineProbe();
    // Clears what an earlier test left behind, so no check can pass on old values.
    gSeen = Seen{};
    // Each test gets a fresh instance, and the holder releases it when the fixture is destroyed.
    probe_ = alloc(kProbe);
  }
  // Lends the reference without retaining it; it is valid only as long as the fixture.
  Id probe() const { return probe_.get(); }

 private:
  Owned probe_;
};

// The fields all differ and are exact in binary, so a lost or exchanged field shows and the rects
// can be compared with plain equality.
const NSRect kRect{{1.25, -2.5}, {300.75, 200.125}};
const NSRect kRect2{{-7, 8}, {9.5, 10.5}};

TEST_F(TypedSends, RecordResultsAndArguments) {
  sendTyped<void(NSRect)>(probe(), "setFrame:", kRect);
  EXPECT_EQ(gSeen.rect, kRect);
  // At 32 bytes the rect is over the 16-byte limit, so on x86-64 this call takes the _stret entry
  // with its hidden result pointer.
  EXPECT_EQ(sendTyped<NSRect()>(probe(), "frame"), kRect);
  // The int literal 3 widens to the declared Word, and the method moves the origin by it: {1.25,
  // -2.5} becomes {4.25, 0.5}.
  EXPECT_EQ(
      sendTyped<NSRect(NSRect, Word)>(probe(), "contentRectForFrameRect:styleMask:", kRect, 3),
      shifted(kRect, 3));
  EXPECT_EQ(sendTyped<NSRect(NSRect)>(probe(), "convertRectToScreen:", kRect), shifted(kRect, 100));
  // Sends the other rect because gSeen.rect already holds kRect, which would hide a call that
  // stored nothing.
  sendTyped<void(NSRect, bool)>(probe(), "setFrame:display:", kRect2, true);
  EXPECT_EQ(gSeen.rect, kRect2);
  EXPECT_TRUE(gSeen.bool1);
  sendTyped<void(NSRect, NSRect, Word, double)>(
      probe(), "drawInRect:fromRect:operation:fraction:", kRect, kRect2, 2, 0.75);
  EXPECT_EQ(gSeen.rect, kRect);
  EXPECT_EQ(gSeen.rect2, kRect2);
  EXPECT_EQ(gSeen.unsigned1, 2u);
  EXPECT_EQ(gSeen.double1, 0.75);
}

TEST_F(TypedSends, ScalarsOfEveryWidth) {
  sendTyped<void(double)>(probe(), "setAlphaValue:", 2.5);
  EXPECT_EQ(sendTyped<double()>(probe(), "backingScaleFactor"), 2.5);
  // The 2.5 stored above divided by 4 is 0.625, exact in a float. The shape has to say float,
  // because a double result would read the same register in a different format.
  EXPECT_EQ(sendTyped<float()>(probe(), "pressure"), 0.625f);
  // A record of three 32-bit floats, 12 bytes in all, so the fields are packed differently from
  // the double-based geometry records.
  sendTyped<void(caFrameRateRange)>(probe(),
                                    "setPreferredFrameRateRange:", caFrameRateRange{80, 120, 120});
  EXPECT_EQ(gSeen.range, (caFrameRateRange{80, 120, 120}));
  EXPECT_TRUE(sendBool(probe(), "isFlipped"));
}

TEST_F(TypedSends, PointsAndSizes) {
  sendTyped<void(NSSize)>(probe(), "setContentSize:", NSSize{640.5, 480.25});
  // An NSSize is exactly 16 bytes, which is not over the limit, so it comes back in registers
  // through the plain entry on x86-64 as well.
  EXPECT_EQ(sendTyped<NSSize()>(probe(), "size"), (NSSize{640.5, 480.25}));
  sendTyped<void(NSPoint)>(probe(), "setFrameOrigin:", NSPoint{-3.5, 9});
  EXPECT_EQ(sendTyped<NSPoint()>(probe(), "locationInWindow"), (NSPoint{-3.5, 9}));
  EXPECT_EQ(
      sendTyped<NSPoint(NSPoint, Id)>(probe(), "convertPoint:fromView:", NSPoint{1, 2}, probe()),
      (NSPoint{1.5, -2}));
  EXPECT_EQ(gSeen.object1, probe());
}

TEST_F(TypedSends, ObjectResultsWithMixedArguments) {
  Id p = probe();
  EXPECT_EQ(sendTyped<Id(NSRect)>(p, "initWithFrame:", kRect), p);
  EXPECT_EQ(gSeen.rect, kRect);
  // 77 is just a word to carry. The method stores it and never sends to it, so it need not be a
  // real object; the same goes for the other small Ids in these tests.
  EXPECT_EQ(sendTyped<Id(NSRect, Id)>(p, "initWithFrame:configuration:", kRect2, Id{77}), p);
  EXPECT_EQ(gSeen.rect, kRect2);
  EXPECT_EQ(gSeen.object1, 77u);
  sendTyped<void(NSRect, Id, Word)>(p, "showRelativeToRect:ofView:preferredEdge:", kRect, Id{5}, 3);
  EXPECT_EQ(gSeen.rect, kRect);
  EXPECT_EQ(gSeen.unsigned1, 3u);
  EXPECT_EQ(sendTyped<Id(Id, NSPoint)>(p, "initWithImage:hotSpot:", Id{9}, NSPoint{4, 5}), p);
  EXPECT_EQ(gSeen.point, (NSPoint{4, 5}));
  // The extra parentheses keep the commas in the template argument list from splitting the macro's
  // arguments.
  EXPECT_EQ((sendTyped<Id(NSRect, Word, Word, bool)>(
                p, "initWithContentRect:styleMask:backing:defer:", kRect, 0x8000000000000001ull, 2,
                true)),
            p);
  EXPECT_EQ(gSeen.rect, kRect);
  // The top and bottom bits are both set, so a mask cut to 32 bits anywhere on the way would lose
  // the upper one.
  EXPECT_EQ(gSeen.unsigned1, 0x8000000000000001ull);
  EXPECT_EQ(gSeen.unsigned2, 2u);
  EXPECT_TRUE(gSeen.bool1);
  EXPECT_EQ((sendTyped<Id(double, double, double, double)>(
                p, "colorWithSRGBRed:green:blue:alpha:", 0.1, 0.2, 0.3, 0.4)),
            p);
  // The weights make the order of the four components matter. The products round to 2, 30 and 400,
  // so both sides add the same numbers in the same order and can be compared exactly.
  EXPECT_EQ(gSeen.double1 + gSeen.double2 * 10 + gSeen.double3 * 100 + gSeen.double4 * 1000,
            0.1 + 2 + 30 + 400);
  sendTyped<Id(double)>(p, "dateWithTimeIntervalSinceNow:", -0.001);
  EXPECT_EQ(gSeen.double1, -0.001);
  // The int literal 13 becomes a double through the declared shape; without that conversion it
  // would travel in a general register, where the method does not look for it.
  sendTyped<Id(double, double)>(p, "systemFontOfSize:weight:", 13, -0.4);
  EXPECT_EQ(gSeen.double1, 13);
  EXPECT_EQ(gSeen.double2, -0.4);
  // Mixes words and a double, which are counted in separate register sets, and passes a negative
  // weight to check that its sign is kept.
  sendTyped<Id(Id, Word, std::int64_t, double)>(p, "fontWithFamily:traits:weight:size:", Id{3}, 2,
                                                -5, 11.5);
  EXPECT_EQ(gSeen.object1, 3u);
  EXPECT_EQ(gSeen.unsigned1, 2u);
  EXPECT_EQ(gSeen.integer1, -5);
  EXPECT_EQ(gSeen.double1, 11.5);
}

// The receiver and selector already use two general registers, out of six for arguments on x86-64
// and eight on arm64. The bitmap message adds ten more words, so its last ones overflow to the
// stack on both.
TEST_F(TypedSends, ArgumentsBeyondTheRegistersArriveOnTheStack) {
  Id p = probe();
  // Supplies only a distinct address to compare; the method stores the pointer without reading
  // through it.
  int planes = 0;
  using Bitmap = Id(const void*, std::int64_t, std::int64_t, std::int64_t, std::int64_t, bool, bool,
                    Id, std::int64_t, std::int64_t);
  EXPECT_EQ(sendTyped<Bitmap>(
                p,
                "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:"
                "samplesPerPixel:hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:",
                &planes, 640, 480, 8, 4, true, false, Id{42}, 2560, 32),
            p);
  EXPECT_EQ(gSeen.pointer, &planes);
  EXPECT_EQ(gSeen.integer1, 640);
  EXPECT_EQ(gSeen.integer2, 480);
  EXPECT_EQ(gSeen.integer3, 8004);
  EXPECT_TRUE(gSeen.bool1);
  EXPECT_FALSE(gSeen.bool2);
  EXPECT_EQ(gSeen.object1, 42u);
  EXPECT_EQ(gSeen.integer4, 2560032);

  using Event =
      Id(Word, NSPoint, Word, double, std::int64_t, Id, std::int16_t, std::int64_t, std::int64_t);
  // Seven general arguments follow the receiver and selector, while the point and the time use
  // floating-point registers. On x86-64 the subtype and both data words go to the stack; on arm64
  // only the last data word does.
  EXPECT_EQ(
      sendTyped<Event>(p,
                       "otherEventWithType:location:modifierFlags:timestamp:windowNumber:context:"
                       "subtype:data1:data2:",
                       15, NSPoint{10.5, -20}, 1u << 20, 123.25, -7, Id{0}, -3, -1, 1ll << 40),
      p);
  EXPECT_EQ(gSeen.unsigned1, 15u);
  EXPECT_EQ(gSeen.point, (NSPoint{10.5, -20}));
  EXPECT_EQ(gSeen.unsigned2, 1u << 20);
  EXPECT_EQ(gSeen.double1, 123.25);
  EXPECT_EQ(gSeen.integer1, -7);
  EXPECT_EQ(gSeen.short1, -3);
  EXPECT_EQ(gSeen.integer2, -1);
  // A value above 32 bits in the last position shows that its whole stack slot is read.
  EXPECT_EQ(gSeen.integer3, 1ll << 40);

  EXPECT_TRUE((sendTyped<bool(Id, NSPoint, Id)>(
      p, "popUpMenuPositioningItem:atLocation:inView:", Id{8}, NSPoint{1, 1}, Id{9})));
  EXPECT_FALSE((sendTyped<bool(Id, NSPoint, Id)>(
      p, "popUpMenuPositioningItem:atLocation:inView:", Id{0}, NSPoint{1, 1}, Id{9})));
  EXPECT_EQ(gSeen.object2, 9u);
  EXPECT_EQ((sendTyped<Id(unsigned long long, Id, Id, bool)>(
                p, "nextEventMatchingMask:untilDate:inMode:dequeue:", ~0ull, Id{1}, Id{2}, true)),
            p);
  // With every bit set, any narrowing of the mask would show.
  EXPECT_EQ(gSeen.unsigned1, ~Word{0});
  EXPECT_TRUE(gSeen.bool1);

  // Goes through the untyped send with the most words it takes. Nine ones weighted 1 to 9 add up
  // to 45, and 1000 in tenth place adds 10000, so losing the last word would change the sum.
  EXPECT_EQ(send(p, "tenWords:b:c:d:e:f:g:h:i:j:", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1000), 45u + 10000);
}

TEST_F(TypedSends, SuperShapesRunTheStandInSuperclass) {
  Id p = probe();
  sendTyped<void(NSRect)>(p, "setFrame:", kRect);  // the probe's own, not the bag's
  // The probe's setFrame: wrote only gSeen, so the frame the superclass methods read has to be
  // placed on the object directly.
  standin::darwin::ObjectAt(p).SetValue("frame", sd::CGRect{{0, 0}, {10, 10}});
  sendTyped<void(NSSize)>(p, "setFrameSize:", NSSize{3, 4});
  EXPECT_EQ(gSeen.size, (NSSize{3, 4}));
  // The probe doubled {3, 4} before calling up, and the superclass replaced only the size, leaving
  // the origin at {0, 0}.
  EXPECT_EQ(standin::darwin::ObjectAt(p).Get<sd::CGRect>("frame"), (sd::CGRect{{0, 0}, {6, 8}}));
  // The frame is now 6 by 8, so 5 and 7.5 both fall short of the far edges and the view answers
  // itself.
  EXPECT_EQ(sendTyped<Id(NSPoint)>(p, "hitTest:", NSPoint{5, 7.5}), p);
  // An x of 6 lies exactly on the far edge, which counts as outside, so the superclass answers
  // nil.
  EXPECT_EQ(sendTyped<Id(NSPoint)>(p, "hitTest:", NSPoint{6, 1}), 0u);
  EXPECT_EQ(gSeen.point, (NSPoint{6, 1}));
}

TEST_F(TypedSends, SendSuperPassesWords) {
  // NSObject's isKindOfClass: runs for the probe, asked through the super entry.
  Id p = probe();
  // A BOOL result defines only the low byte of the returned word, so the rest is masked off before
  // comparing.
  EXPECT_EQ(sendSuper(p, kProbe, sel("isKindOfClass:"), classNamed("BridgeTestView")) & 0xff, 1u);
  // Naming BridgeTestView starts the lookup at NSObject, yet the receiver is still the probe, so
  // the question is put to the probe's own methods.
  EXPECT_EQ(sendSuper(p, "BridgeTestView", sel("respondsToSelector:"), sel("hitTest:")) & 0xff, 1u);
}

TEST_F(TypedSends, NilAnswersAZeroOfTheShape) {
  // On x86-64 this shape is answered in TypedSend::call before the runtime is reached, because the
  // _stret entry would leave the result unset. The smaller shapes below go through the plain
  // entry, which zeroes the result registers for nil.
  EXPECT_EQ(sendTyped<NSRect()>(0, "frame"), NSRect{});
  EXPECT_EQ(sendTyped<NSPoint()>(0, "locationInWindow"), NSPoint{});
  EXPECT_EQ(sendTyped<double()>(0, "backingScaleFactor"), 0.0);
  EXPECT_EQ(sendTyped<float()>(0, "pressure"), 0.0f);
}

}  // namespace
}  // namespace orvo::darwin
