/*
 * Runs the parsers, the UTF-16 conversion, the scratch lists, the font handle lists and the stub
 * engine on small fixed inputs, with no platform engine involved. Each test builds its own
 * objects, so no test relies on one before it. The last test is the one that changes process-wide
 * state: it swaps the engine maker, the log flags and the log output, and sets them again before
 * it ends.
 */
#include "orvo/internal/text/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/std_log.h"
#include "orvo/internal/text/font_names.h"
#include "orvo/internal/text/native_fonts.h"
#include "orvo/internal/text/shape_scratch.h"
#include "orvo/internal/text/stub_engine.h"
#include "orvo/internal/text/unicode/utf16.h"

namespace orvo::text {
namespace {

// Copies four characters and no terminator, because feature::tag has room for just four.
feature feat(const char* tag, uint32_t value) {
  feature f;
  for (int i = 0; i < 4; i++) f.tag[i] = tag[i];
  f.value = value;
  return f;
}

TEST(Engine, GenericFamilies) {
  struct Case {
    const char* name;
    const char* want;
  };
  for (const Case& c :
       {Case{"UI-Monospace", "monospace"}, Case{"", "system-ui"}, Case{"Helvetica", ""},
        Case{"sans-serif", "sans-serif"}, Case{"ui-sans-serif", "system-ui"},
        Case{"UI-Serif", "serif"}, Case{"BlinkMacSystemFont", "system-ui"},
        Case{"-apple-system", "system-ui"}}) {
    EXPECT_EQ(generic(c.name), c.want) << c.name;
  }
}

TEST(Engine, FeatureStrings) {
  EXPECT_EQ(features("liga=0, tnum"), (std::vector<feature>{feat("liga", 0), feat("tnum", 1)}));
  // Each item fails on its own rule: "on" is no number, seven and two letters are not four, and a
  // minus sign is not a digit.
  EXPECT_TRUE(features("kern=on, abcdefg, ab, liga=-1").empty());
  EXPECT_EQ(features("  smcp  ,"), (std::vector<feature>{feat("smcp", 1)}));
  EXPECT_TRUE(features("").empty());
  // 4294967295 is the largest 32-bit value. One more overflows, which drops ss02 alone and leaves
  // the items after it, with kern kept twice.
  EXPECT_EQ(features("ss01 = 4294967295, ss02=4294967296, kern, kern"),
            (std::vector<feature>{feat("ss01", 4294967295u), feat("kern", 1), feat("kern", 1)}));
  // The hex escape ends at g, which is no hex digit, so this tag does have four characters and
  // fails on the control character alone.
  EXPECT_TRUE(features("li\x01g=1").empty());
}

TEST(Engine, FamilyLists) {
  EXPECT_EQ(familyList("'Inter', \"SF Pro\", , serif"),
            (std::vector<std::string>{"Inter", "SF Pro", "serif"}));
  // Empty text still yields one empty piece from the splitter, and that piece is dropped.
  EXPECT_TRUE(familyList("").empty());
}

TEST(Engine, LowerCase) {
  EXPECT_EQ(lowerCase("\u00c9COLE \u00dcn\u00ef"), "\u00e9cole \u00fcn\u00ef");
  // The byte 0xff cannot occur in valid UTF-8, so it must come through unchanged rather than as a
  // replacement character.
  EXPECT_EQ(lowerCase("A\xff"), "a\xff");
  // The Kelvin sign lower-cases to k, as family names compare.
  EXPECT_EQ(generic("Blin\u212aMacSystemFont"), "system-ui");
}

TEST(Engine, AppendUTF16) {
  std::vector<char16_t> units;
  std::vector<int> index;
  const char32_t runes[] = {U'a', U'\U0001F600', U'b'};
  appendUTF16(units, index, runes);
  EXPECT_EQ(units, (std::vector<char16_t>{0x0061, 0xD83D, 0xDE00, 0x0062}));
  // There is one entry for each unit plus a closing one: both halves of the pair point at rune 1,
  // and the final 3 is the rune count.
  EXPECT_EQ(index, (std::vector<int>{0, 1, 1, 2, 3}));
  units.clear();
  index.clear();
  // A lone surrogate and a value beyond U+10FFFF become one U+FFFD unit each,
  // so a pair and a rune after them keep the offsets the platform counts.
  const char32_t bad[] = {U'x', 0xD800, 0x110000, 0xDFFF, U'\U0001F600', U'y'};
  appendUTF16(units, index, bad);
  EXPECT_EQ(units, (std::vector<char16_t>{0x0078, 0xFFFD, 0xFFFD, 0xFFFD, 0xD83D, 0xDE00, 0x0079}));
  // Six runes give seven units. Only the real pair repeats its rune, 4, and the closing 6 is again
  // the rune count.
  EXPECT_EQ(index, (std::vector<int>{0, 1, 2, 3, 4, 4, 5, 6}));
}

TEST(Engine, ScratchListsStayInPlaceUntilReset) {
  shapeScratch s;
  std::span<Glyph> a = s.glyphs.take(10);
  a[0].ID = 7;
  Glyph* before = a.data();
  // Takes 10,000 more glyphs without a reset. A list that moved its storage to grow would leave
  // the span a pointing at freed memory.
  for (int i = 0; i < 100; i++) s.glyphs.take(100);
  EXPECT_EQ(before, a.data());
  EXPECT_EQ(a[0].ID, 7u);
}

TEST(Engine, ScratchKeepsAtMost4096GlyphsOnceLayoutsAreSmall) {
  shapeScratch kept;
  kept.glyphs.take(4096);
  ASSERT_EQ(kept.glyphs.capacity(), 4096u);
  kept.resetScratch();
  EXPECT_EQ(kept.glyphs.capacity(), 4096u);
  EXPECT_EQ(kept.glyphs.take(4096).size(), 4096u);
  EXPECT_EQ(kept.glyphs.capacity(), 4096u);  // the storage was reused

  // Big storage stays while layouts keep needing it, and is freed by the
  // first reset after a layout that did not.
  shapeScratch dropped;
  // One glyph over the 4096 that are kept whatever the next layout needs.
  dropped.glyphs.take(4097);
  dropped.runs.take(3);
  dropped.resetScratch();
  size_t big = dropped.glyphs.capacity();
  EXPECT_GE(big, 4097u);
  // The address is kept to prove reuse, since an equal capacity alone could also come from a fresh
  // allocation.
  Glyph* reused = dropped.glyphs.take(4097).data();
  EXPECT_EQ(dropped.glyphs.capacity(), big);
  dropped.resetScratch();
  EXPECT_EQ(dropped.glyphs.take(4097).data(), reused);
  // The layout before this reset still took 4097 glyphs, so the storage survives once more. The
  // take of 10 below is the first small layout.
  dropped.resetScratch();
  dropped.glyphs.take(10);
  dropped.resetScratch();
  EXPECT_EQ(dropped.glyphs.capacity(), 0u);
  // The run list is freed along with the glyph list, although it never held more than 3 runs.
  EXPECT_EQ(dropped.runs.capacity(), 0u);
}

TEST(Engine, DeadFontsWaitForTheEngine) {
  nativeFonts fonts;
  std::vector<void*> released;
  fonts.releaseDead([&](void* h) { released.push_back(h); });  // never made: nothing
  EXPECT_TRUE(released.empty());

  int a = 0, b = 0, c = 0;
  std::shared_ptr<const Font> fa = fonts.adopt(Font{.native = &a});
  std::shared_ptr<const Font> fb = fonts.adopt(Font{.native = &b});
  std::shared_ptr<const Font> none = fonts.adopt(Font{});
  // A second holder of b, so that fb.reset() below does not yet make the font dead.
  std::shared_ptr<const Font> keep = fb;
  fb.reset();
  std::thread([&] { fa.reset(); }).join();  // the last holder may be on any thread
  none.reset();
  // A handle dropped while a pass runs waits for the next pass.
  std::shared_ptr<const Font> fc = fonts.adopt(Font{.native = &c});
  fonts.releaseDead([&](void* h) {
    released.push_back(h);
    fc.reset();
  });
  // Only a is due: keep still holds b, the font without a native handle has nothing to release,
  // and c was dropped during the pass.
  EXPECT_EQ(released, (std::vector<void*>{&a}));
  keep.reset();
  released.clear();
  fonts.releaseDead([&](void* h) { released.push_back(h); });
  // Handles come out in the order their fonts died: c during the first pass, b after it.
  EXPECT_EQ(released, (std::vector<void*>{&c, &b}));
}

// A layout destroyed after the text system still holds fonts: once the engine
// has closed the list, their handles are released by the last holder, not lost.
TEST(Engine, FontsOutlivingTheEngineAreReleasedByTheirLastHolder) {
  // Declared before the fonts because the callback given to close writes here even after the
  // nativeFonts object is gone.
  std::vector<void*> released;
  int a = 0, b = 0;
  std::shared_ptr<const Font> outlives;
  {
    nativeFonts fonts;
    std::shared_ptr<const Font> fa = fonts.adopt(Font{.native = &a});
    outlives = fonts.adopt(Font{.native = &b});
    fa.reset();
    // Releases a, which is already dead, at once. The callback must stay usable afterwards, as b
    // is released through it later.
    fonts.close([&](void* h) { released.push_back(h); });
    EXPECT_EQ(released, (std::vector<void*>{&a}));
  }
  std::thread([&] { outlives.reset(); }).join();
  EXPECT_EQ(released, (std::vector<void*>{&a, &b}));
}

TEST(Engine, StubShapesHalfAnEmPerRune) {
  stubEngine e;
  const char32_t abc[] = {U'a', U'b', U'c'};
  // Neither a zero width nor one narrower than a single 10-point glyph breaks the line.
  for (float width : {0.0f, 5.0f, 1000.0f}) {
    std::span<shapedLine> lines = e.shape(abc, Style{.Size = 20}, {}, width, /*rtl=*/true, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].start, 0);
    EXPECT_EQ(lines[0].end, 3);
    ASSERT_EQ(lines[0].runs.size(), 1u);
    const shapedRun& run = lines[0].runs[0];
    ASSERT_EQ(run.glyphs.size(), 3u);
    for (int i = 0; i < 3; i++) {
      // Positions grow from the left in rune order even though rtl is set, which only marks the
      // glyphs: 0, 10, 20 at size 20.
      EXPECT_EQ(run.glyphs[i].X, 10.0f * i);
      EXPECT_EQ(run.glyphs[i].Advance, 10);
      EXPECT_EQ(run.glyphs[i].Cluster, i);
      EXPECT_TRUE(run.glyphs[i].RTL);
      EXPECT_EQ(run.glyphs[i].Font, run.font.get());
    }
  }
  // A size of zero or less becomes 14, split as 0.8 x 14 = 11.2 above the baseline and 0.2 x 14 =
  // 2.8 below.
  for (float size : {0.0f, -2.0f}) {
    std::shared_ptr<const Font> f = e.font(Style{.Size = size});
    EXPECT_EQ(f->Size, 14);
    EXPECT_FLOAT_EQ(f->Ascent, 11.2f);
    EXPECT_FLOAT_EQ(f->Descent, 2.8f);
  }
  // Compares pointers: the stub shares one font for a size, whatever the family or weight.
  EXPECT_EQ(e.font(Style{.Size = 14}), e.font(Style{.Family = "Other", .Size = 14, .Weight = 700}));
}

TEST(Engine, StubOperations) {
  stubEngine e;
  // Halves round away from zero, so 2.5 and -2.5 move in opposite directions.
  EXPECT_EQ(e.baseline(2.5f), 3);
  EXPECT_EQ(e.baseline(-2.5f), -3);
  EXPECT_EQ(e.baseline(2.4f), 2);
  bitmap b = e.glyph(nullptr, 5, 2, 0.5f, 0, false);
  EXPECT_EQ(b.w, 0);
  EXPECT_EQ(b.h, 0);
  EXPECT_TRUE(b.pix.empty());
  placement p = e.positions(nullptr, 2, true);
  EXPECT_EQ(p.n, 1);
  EXPECT_TRUE(p.round);
  EXPECT_TRUE(e.decorate(decoRange{}).empty());
  EXPECT_FALSE(e.join());
  auto [params, subpixel] = e.textParams();
  EXPECT_EQ(params, scene::TextParams{});
  EXPECT_FALSE(subpixel);
  EXPECT_TRUE(e.appFamilies().empty());
  EXPECT_FALSE(e.systemFamilies());
  const uint8_t data[] = {1, 2, 3};
  base::Result<void> r = e.registerFont(data, "Inter");
  // Stops the test on success, because error() is read next.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "orvo: this system has no text engine to add fonts to");
  EXPECT_FALSE(e.asUIFamilySetter() || e.asFontRenderer() || e.asShapingKeeper() ||
               e.asFontForgetter());
}

// Without a maker, with a failing one and with a working one: the maker's
// engine comes back, or the fallback engine, after one log line when the
// maker failed.
TEST(Engine, NewEngineTakesTheInstalledMaker) {
  engine* made = nullptr;
  struct Case {
    const char* name;
    engineMaker maker;
    std::string logged;
    bool theMakers;
  };
  const Case cases[] = {
      {"none", nullptr, "", false},
      {"failing",
       [] {
         return base::Result<std::unique_ptr<engine>>(
             base::Fail(base::Error::New("cannot load CT")));
       },
       "orvo: cannot load CT: text will not show\n", false},
      {"working",
       [&made]() -> base::Result<std::unique_ptr<engine>> {
         auto e = std::make_unique<stubEngine>();
         // The pointer is taken before the move below, which leaves e empty.
         made = e.get();
         return std::unique_ptr<engine>(std::move(e));
       },
       "", true},
  };
  base::LogFlags flags = base::CurrentLogFlags();
  // Without flags a logged line is the message alone and can be compared whole.
  base::SetLogFlags(base::LogFlags::None);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so when no maker hands over an engine the comparison below is against
    // null and comes out false.
    made = nullptr;
    SetEngineMaker(c.maker);
    std::string logged;
    base::WriteFunc previous =
        base::SetLogOutput([&](std::string_view line) { logged += std::string(line); });
    std::unique_ptr<engine> e = newEngine();
    // The output set above writes to this iteration's string, so the previous one returns before
    // that string is destroyed.
    base::SetLogOutput(previous);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(logged, c.logged);
    EXPECT_EQ(e.get() == made, c.theMakers);
    if (!c.theMakers) {
      EXPECT_NE(e->registerFont({}, "x").error().Message().find("no text engine"),
                std::string::npos);
    }
  }
  // The last maker refers to the local variable made and must not stay installed after the test
  // returns.
  SetEngineMaker(nullptr);
  base::SetLogFlags(flags);
}

}  // namespace
}  // namespace orvo::text
