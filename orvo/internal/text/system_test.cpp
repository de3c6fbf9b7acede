/*
 * Drives a System over the deterministic test engine and checks what it caches, when it throws
 * that away and how it measures text. TestSystem keeps the engine and the private SystemData
 * within reach, so a test can compare call counts and map sizes as well as results. Two counters
 * carry much of the checking: Generation rises when a setting makes earlier results stale, and
 * LayoutsMade rises when a layout is really made. The width tests compare three ways to one
 * number, which are adding up advances, shaping, and a full layout, and ask for equal bits.
 */
#include "orvo/internal/text/system.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

// Several tests lay this out to put an engine, a font and a layout in place before they change a
// setting. Equal parameters on a second call let a test tell a kept layout from one made again.
Params hello() { return Params{.Text = "hello", .Style = Style{.Size = 20}}; }

TEST(System, NewSystemState) {
  TestSystem ts;
  EXPECT_EQ(ts.system->MaskAtlas->BPP, 1);
  EXPECT_EQ(ts.system->MaskAtlas->W, 256);
  EXPECT_EQ(ts.system->MaskAtlas->H, 256);
  EXPECT_EQ(ts.system->ColorAtlas->BPP, 4);
  EXPECT_EQ(ts.system->ColorAtlas->W, 1);
  EXPECT_EQ(ts.system->Generation(), 0u);
  EXPECT_EQ(ts.system->LayoutsMade(), 0u);
  EXPECT_EQ(ts.system->Language(), "");
  EXPECT_EQ(ts.data().eng, nullptr);  // made on first need
  // Preload makes the engine and already asks it for one font, so the first real request does not
  // pay for either. Before this call ts.engine has served nothing.
  ts.system->Preload();
  EXPECT_NE(ts.data().eng, nullptr);
  EXPECT_EQ(ts.engine->fontCalls, 1);
  EXPECT_EQ(&System::Shared(), &System::Shared());
}

// A generation counts real changes of the language. Setting "" on a new system and setting "de"
// twice both leave it alone, since the value is the one already held. After the real change the
// same request is laid out again, which brings LayoutsMade to 2 instead of leaving it at 1.
TEST(System, LanguageChangesGeneration) {
  TestSystem ts;
  ts.system->Layout(hello());
  ts.system->SetLanguage("");
  EXPECT_EQ(ts.system->Generation(), 0u);
  ts.system->SetLanguage("de");
  EXPECT_EQ(ts.system->Generation(), 1u);
  EXPECT_EQ(ts.system->Language(), "de");
  ts.system->SetLanguage("de");
  EXPECT_EQ(ts.system->Generation(), 1u);
  ts.system->Layout(hello());
  EXPECT_EQ(ts.system->LayoutsMade(), 2u);
}

// An engine takes these settings through optional interfaces, and the default options offer
// neither. System then just stores the values, and as no result depends on them the generation
// stays at 0.
TEST(System, SettingsReachOnlyEnginesThatTakeThem) {
  TestSystem plain;
  plain.system->Preload();
  plain.system->SetUIFamily("Inter");
  plain.system->SetFontRendering("a", "b", "c");
  EXPECT_EQ(plain.system->Generation(), 0u);  // recorded only

  TestSystem ts(testengine::Options{.offersUIFamily = true, .offersRendering = true});
  // Recorded before the engine exists, handed over when it is made.
  ts.system->SetUIFamily("Inter");
  ts.system->SetFontRendering("1", "2", "3");
  EXPECT_EQ(ts.system->Generation(), 0u);
  // This first layout makes the engine, which receives the stored settings at that point. They
  // reach it before it has produced anything, so there is nothing stale and the generation does
  // not move.
  ts.system->Layout(hello());
  EXPECT_EQ(ts.engine->uiFamily, "Inter");
  EXPECT_EQ(ts.engine->rendering, (std::vector<std::string>{"1", "2", "3"}));

  // Repeating the current values must not cost the caches; a caller may set them again and again.
  ts.system->SetUIFamily("Inter");
  ts.system->SetFontRendering("1", "2", "3");
  EXPECT_EQ(ts.system->Generation(), 0u);
  // A new family can change what any style resolves to, so both the layouts and the fonts are
  // dropped, not just the layouts.
  ts.system->SetUIFamily("Geist");
  EXPECT_EQ(ts.system->Generation(), 1u);
  EXPECT_TRUE(ts.data().layouts.empty());
  EXPECT_TRUE(ts.data().fonts.empty());
  // One differing value out of the three is enough to count as a change.
  ts.system->SetFontRendering("1", "2", "4");
  EXPECT_EQ(ts.system->Generation(), 2u);
  EXPECT_EQ(ts.engine->rendering[2], "4");
}

TEST(System, RegisterFont) {
  TestSystem ts(testengine::Options{.installed = {{.Name = "Inter", .Monospaced = false}}});
  ts.system->Layout(hello());
  // Empty data makes the test engine refuse the font. A failed registration must leave the
  // generation and the cached layout as they were, because nothing about the fonts has changed.
  base::Result<void> bad = ts.system->RegisterFont({}, "Broken");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(), "testengine: no font data");
  EXPECT_EQ(ts.system->Generation(), 0u);
  EXPECT_EQ(ts.data().layouts.size(), 1u);

  // Fills the kept family list first, so that the check of listed after the registration shows it
  // being dropped.
  ts.system->FontFamilies();
  EXPECT_TRUE(ts.data().listed);
  const uint8_t data[] = {1};
  // The name differs from the installed "Inter" in case alone, which sets up the merge checked at
  // the end.
  ASSERT_TRUE(ts.system->RegisterFont(data, "inter"));
  EXPECT_EQ(ts.system->Generation(), 1u);
  EXPECT_EQ(ts.data().familiesGen, 1u);
  EXPECT_FALSE(ts.data().listed);
  EXPECT_TRUE(ts.data().layouts.empty());

  // Registered and installed: listed once, as registered, in the first group.
  std::vector<FontFamily> families = ts.system->FontFamilies();
  ASSERT_EQ(families.size(), 1u);
  EXPECT_EQ(families[0], (FontFamily{.Name = "inter", .Registered = true}));
}

// Names are merged without regard to case and registered families come first, each group sorted.
// Registered "Alpha" absorbs installed "alpha", the empty name is dropped, and "Mono" with "mono"
// gives one entry that keeps the first spelling and takes Monospaced from the second.
TEST(System, FontFamiliesMergeAndSort) {
  TestSystem ts(testengine::Options{.installed = {{.Name = "zapf"},
                                                  {.Name = "Mono"},
                                                  {.Name = ""},
                                                  {.Name = "mono", .Monospaced = true},
                                                  {.Name = "Beta"},
                                                  {.Name = "alpha"}}});
  const uint8_t data[] = {1};
  ASSERT_TRUE(ts.system->RegisterFont(data, "Zeta"));
  ASSERT_TRUE(ts.system->RegisterFont(data, "Alpha"));
  std::vector<FontFamily> families = ts.system->FontFamilies();
  std::vector<FontFamily> want = {{.Name = "Alpha", .Registered = true},
                                  {.Name = "Zeta", .Registered = true},
                                  {.Name = "Beta"},
                                  {.Name = "Mono", .Monospaced = true},
                                  {.Name = "zapf"}};
  EXPECT_EQ(families, want);
}

// The test engine picks its font by size alone, so equal pointers cannot tell two weights apart.
// The call counts do: two styles with one key cost one call.
TEST(System, FontKeysAndTheFontMapLimit) {
  TestSystem ts;
  detail::SystemData& d = ts.data();
  // Only family, size, clamped weight and italic make the key.
  auto a = d.font(Style{.Size = 0, .Weight = -5, .Lang = "fr", .TabSize = 3});
  // Size 0 stands for 14 and weight -5 for 400, while Lang and TabSize play no part, so this style
  // finds the entry made by the one before.
  auto b = d.font(Style{.Size = 14, .Weight = 400});
  EXPECT_EQ(a, b);
  EXPECT_EQ(ts.engine->fontCalls, 1);
  EXPECT_EQ(d.font(Style{.Weight = 5000}), d.font(Style{.Weight = 999}));
  EXPECT_EQ(ts.engine->fontCalls, 2);

  // Two keys are in the map already, and 1022 new sizes, 100 to 1121, bring it to exactly 1024.
  // Reaching the limit does not empty it.
  for (int i = 0; i < 1022; i++) d.font(Style{.Size = 100.0f + static_cast<float>(i)});
  ASSERT_EQ(d.fonts.size(), 1024u);
  d.font(Style{.Size = 5});  // the 1025th key empties the map first
  EXPECT_EQ(d.fonts.size(), 1u);
  int calls = ts.engine->fontCalls;
  // The map now holds just the size 5 font, so the default style has to go to the engine again.
  d.font(Style{});
  EXPECT_EQ(ts.engine->fontCalls, calls + 1);
}

// The test font has an ascent of 0.8 and a descent of 0.2 of its size. A LineHeight multiplies the
// size, 1.5 * 20 = 30, and leaves ascent and descent alone.
TEST(System, Metrics) {
  TestSystem ts;
  EXPECT_EQ(ts.system->Metrics(Style{.Size = 20}), (LineMetrics{16, 4, 20}));
  EXPECT_EQ(ts.system->Metrics(Style{.Size = 20, .LineHeight = 1.5f}), (LineMetrics{16, 4, 30}));
  detail::SystemData& d = ts.data();
  // No font: ascent and descent from the size.
  EXPECT_EQ(d.metricsOf(nullptr, Style{.Size = 10}), (LineMetrics{8, 2, 10}));
  // The gap adds to the line's height: 9 + 3 + 2 = 14.
  Font gap{.Size = 10, .Ascent = 9, .Descent = 3, .LineGap = 2};
  EXPECT_EQ(d.metricsOf(&gap, Style{.Size = 10}), (LineMetrics{9, 3, 14}));
  // A negative gap counts as 0, so the height is 9 + 3 = 12 and not 8, and lines are not pulled
  // into each other.
  gap.LineGap = -4;
  EXPECT_EQ(d.metricsOf(&gap, Style{.Size = 10}), (LineMetrics{9, 3, 12}));
}

TEST(System, FramesAndTheEngineHooks) {
  TestSystem ts(testengine::Options{.offersShapingKeeper = true, .offersFontForgetter = true});
  ts.system->Layout(hello());
  // Planted by hand with frame 0 as its last use, so the age limit can be checked to the exact
  // frame: the entry outlives eight EndFrame calls and goes with the ninth.
  ts.data().recent = {{1, 0}};
  for (int i = 0; i < 8; i++) ts.system->EndFrame();
  EXPECT_EQ(ts.engine->endFrames, 8);
  EXPECT_EQ(ts.data().recent.size(), 1u);
  ts.system->EndFrame();
  EXPECT_TRUE(ts.data().recent.empty());  // placed 8 frames back: aged out
  // Gives back the engine's shaping memory without making any result stale, so the generation
  // stays.
  ts.system->ReleaseShaping();
  EXPECT_EQ(ts.engine->releases, 1);
  EXPECT_EQ(ts.system->Generation(), 0u);

  // The limit on native fonts is inclusive: 512 are kept and 513 make EndFrame call forgetFonts.
  // Layouts and fonts go with them, since both hold on to what the engine is about to forget.
  ts.engine->nativeFonts = 512;
  ts.system->EndFrame();
  EXPECT_EQ(ts.system->Generation(), 0u);
  ts.engine->nativeFonts = 513;
  ts.system->EndFrame();
  EXPECT_EQ(ts.system->Generation(), 1u);
  EXPECT_EQ(ts.engine->forgets, 1);
  EXPECT_TRUE(ts.data().layouts.empty());
  EXPECT_TRUE(ts.data().fonts.empty());
}

// Four threads mix layouts with the calls that drop or age caches, while the main thread preloads
// and lists families. With 20 texts a thread over 200 rounds, requests repeat and so meet kept
// layouts as well as new ones.
TEST(System, ConcurrentCallers) {
  TestSystem ts;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&ts, t] {
      for (int i = 0; i < 200; i++) {
        Params p{.Text = "thread " + std::to_string(t) + " line " + std::to_string(i % 20),
                 .Style = Style{.Size = 20},
                 .Width = 60};
        std::shared_ptr<const Layout> l = ts.system->Layout(p);
        // A layout carries the request it was made for, so one handed to the wrong caller shows
        // here.
        EXPECT_EQ(l->Params, p);
        if (t == 0 && i % 10 == 0) ts.system->EndFrame();
        // Rounds 0 and 100 set "en", 50 and 150 set "de". Each is a real change, so layouts are
        // dropped four times while other threads ask for them.
        if (t == 1 && i % 50 == 0) ts.system->SetLanguage(i % 100 == 0 ? "en" : "de");
        if (t == 2) ts.system->Metrics(p.Style);
      }
    });
  }
  ts.system->Preload();
  ts.system->FontFamilies();
  for (std::thread& th : threads) th.join();
  // The byte count and the map must agree after all the dropping: bytes are counted exactly when
  // layouts are held. It is read after the joins because data() reaches the state directly.
  EXPECT_EQ(ts.data().layoutBytes > 0, !ts.data().layouts.empty());
}

// A request of one line is measured by shaping alone, to the very float a
// layout of it gives; any other is laid out. Sizes and spacings that are not
// binary fractions make the order of the additions show.
TEST(System, NaturalWidthIsTheLayoutsWidth) {
  const Style odd{.Size = 13.7f, .LetterSpacing = 0.37f};
  struct Case {
    const char* name;
    Params p;
    // True when the width can't be had from shaping one line and a layout has to be made.
    bool laysOut;
  };
  // Span ends count runes, not bytes. In "spans" the text before the object is ten runes long, so
  // the span ending at 11 covers just the object character, which takes three bytes.
  const std::vector<Case> cases = {
      {"plain", {.Text = "row 12345", .Style = odd}, false},
      {"empty, indented", {.Text = "", .Style = odd, .Indent = 3.3f}, false},
      {"white space that hangs", {.Text = "cell \t  ", .Style = odd}, false},
      {"white space kept", {.Text = "cell \t  ", .Style = odd, .KeepSpaces = true}, false},
      {"a tab stop", {.Text = "a\tbb\tc", .Style = Style{.Size = 13.7f, .TabSize = 3}}, false},
      {"a ligature", {.Text = "fine fit", .Style = odd}, false},
      {"right to left", {.Text = "שלום abc 12", .Style = odd}, false},
      {"a carriage return", {.Text = "row\r", .Style = odd}, false},
      {"indented, no wrap",
       {.Text = "wide text", .Style = odd, .Width = 20, .NoWrap = true, .Indent = 1.1f},
       false},
      {"spans",
       {.Text = "with code \xEF\xBF\xBC end",
        .Style = odd,
        .Spans = EncodeSpans({{.End = 5, .Size = 11.3f},
                              {.End = 10, .Weight = 700, .LetterSpacing = 0.21f},
                              {.End = 11, .ObjectWidth = 7.3f, .ObjectHeight = 5},
                              {.End = 15, .Italic = true}})},
       false},
      {"two paragraphs", {.Text = "two\nlines", .Style = odd}, true},
      {"a wrap width", {.Text = "words that wrap", .Style = odd, .Width = 40}, true},
      {"a soft hyphen", {.Text = "co\u00ADop", .Style = odd}, true},
      {"span padding",
       {.Text = "pad me", .Style = odd, .Spans = EncodeSpans({{.End = 3, .PaddingX = 2.5f}})},
       true},
  };
  // With ligatures on, the engine refuses to give plain advances, so the cases that need no layout
  // go through shaping and not through the adding up tested further down.
  TestSystem ts(testengine::Options{.ligatures = true});
  ts.system->UseTabSize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read afresh for each case, since the Shape calls below may make layouts too. NaturalWidth
    // also has to come before Shape, or a kept layout of the same request could hide that one was
    // needed.
    const uint64_t made = ts.system->LayoutsMade();
    const float width = ts.system->NaturalWidth(c.p);
    EXPECT_EQ(ts.system->LayoutsMade() - made, c.laysOut ? 1u : 0u);
    // Bits are compared because float equality would take 0 and -0 for the same value.
    EXPECT_EQ(std::bit_cast<uint32_t>(width), std::bit_cast<uint32_t>(ts.system->Shape(c.p)->Width))
        << width << " against " << ts.system->Shape(c.p)->Width;
  }
}

// Printable ASCII in a style the engine gives plain advances for is added up
// from them, never shaped, to the very float shaping gives; the engine is
// asked once per style. What an advance table cannot say (an inline object,
// span padding, a right-to-left default, a rune beyond ASCII) is shaped.
TEST(System, PlainTextIsAddedUpFromTheEnginesAdvances) {
  const Style odd{.Size = 13.7f, .LetterSpacing = 0.37f};
  struct Case {
    const char* name;
    Params p;
    bool shaped;
  };
  // In the case that goes back, the spans end at 4, 2 and 40 over 13 runes. The first covers runes
  // 0 to 3, the second nothing, and the third the rest, cut at the end of the text.
  const std::vector<Case> cases = {
      {"plain", {.Text = "row 12345 | [x](y) `z`", .Style = odd}, false},
      {"empty, indented", {.Text = "", .Style = odd, .Indent = 3.3f}, false},
      {"white space that hangs", {.Text = "cell   ", .Style = odd}, false},
      {"white space kept", {.Text = "cell   ", .Style = odd, .KeepSpaces = true}, false},
      {"no wrap, indented",
       {.Text = "wide text", .Style = odd, .Width = 20, .NoWrap = true, .Indent = 1.1f},
       false},
      {"spans",
       {.Text = "with code then end",
        .Style = odd,
        .Spans = EncodeSpans({{.End = 5, .Size = 11.3f},
                              {.End = 10, .Weight = 700, .LetterSpacing = 0.21f},
                              {.End = 15, .Italic = true, .SpacingSet = true}})},
       false},
      {"spans that go back and past the end",
       {.Text = "back and past",
        .Style = odd,
        .Spans = EncodeSpans(
            {{.End = 4, .Size = 11.3f}, {.End = 2, .Weight = 700}, {.End = 40, .Italic = true}})},
       false},
      {"an inline object",
       {.Text = "obj x", .Style = odd, .Spans = EncodeSpans({{.End = 1, .ObjectWidth = 7.3f}})},
       true},
      {"span padding",
       {.Text = "pad me", .Style = odd, .Spans = EncodeSpans({{.End = 3, .PaddingX = 2.5f}})},
       true},
      {"right to left by default", {.Text = "12 34", .Style = odd, .RTL = true}, true},
      {"beyond ASCII", {.Text = "caf\xC3\xA9", .Style = odd}, true},
  };
  TestSystem ts;
  // This engine offers no advances, so its widths come from shaping and serve as the reference for
  // the sums of the first system.
  TestSystem shaping(testengine::Options{.offersPlainAdvances = false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int shapes = ts.engine->shapeCalls;
    const float width = ts.system->NaturalWidth(c.p);
    EXPECT_EQ(ts.engine->shapeCalls > shapes, c.shaped);
    const float shaped = shaping.system->NaturalWidth(c.p);
    EXPECT_EQ(std::bit_cast<uint32_t>(width), std::bit_cast<uint32_t>(shaped))
        << width << " against " << shaped;
    EXPECT_EQ(std::bit_cast<uint32_t>(width),
              std::bit_cast<uint32_t>(ts.system->Shape(c.p)->Width));
  }
  // Each style asked once: the base style, the three of "spans" and the
  // italic one of the spans that go back (whose bold span covers nothing).
  const int asked = ts.engine->plainCalls;
  // A second pass over the same cases must find the advances of each style already kept.
  for (const Case& c : cases) ts.system->NaturalWidth(c.p);
  EXPECT_EQ(ts.engine->plainCalls, asked);
  // Both cases with spans share the 11.3-point style. Their italic spans are two styles, because
  // the one in "spans" sets its own spacing and the other keeps the base's 0.37.
  EXPECT_EQ(ts.engine->plainCalls, 5);
}

// An engine whose shaping joins runes gives no advances to add up.
TEST(System, LigaturesAreShaped) {
  TestSystem ts(testengine::Options{.ligatures = true});
  const Params p{.Text = "fine fit", .Style = Style{.Size = 20}};
  const int shapes = ts.engine->shapeCalls;
  // "fi" twice as one glyph half an em wide, "n", "e" and "t", and a space.
  EXPECT_EQ(ts.system->NaturalWidth(p), 55);
  EXPECT_GT(ts.engine->shapeCalls, shapes);
}

// One run's width is NaturalWidth's for the request that joins its text and
// its one span, with or without the engine's advances.
TEST(System, RunWidthIsTheNaturalWidthOfItsRequest) {
  const Style base{.Size = 13.7f, .LetterSpacing = 0.37f};
  struct Case {
    const char* name;
    std::string text;
    Span span;
  };
  const std::vector<Case> cases = {
      {"plain", "row 12345", {}},
      {"bold, sized", "**bold**", {.Size = 11.3f, .Weight = 700}},
      {"spacing off, hanging space", "code  ", {.Family = "Mono", .SpacingSet = true}},
      {"an object", "\xEF\xBF\xBC", {.ObjectWidth = 7.3f}},
      {"beyond ASCII", "na\xC3\xAFve \xE2\x86\x92 x", {.Italic = true}},
      {"a line feed", "two\nlines", {}},
  };
  // Both ways of measuring are run, as RunWidth must match NaturalWidth whichever one the engine
  // allows.
  for (const bool plain : {true, false}) {
    TestSystem ts(testengine::Options{.offersPlainAdvances = plain});
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (plain ? ", added up" : ", shaped"));
      Params p{.Text = c.text, .Style = base};
      Span run = c.span;
      // RunWidth takes its span without an end, but a request needs one that covers the whole
      // text. It counts runes: "beyond ASCII" is 9 runes in 12 bytes, and 12 would point past the
      // text.
      run.End = static_cast<int64_t>(base::RuneCount(c.text));
      p.Spans = EncodeSpans({run});
      EXPECT_EQ(std::bit_cast<uint32_t>(ts.system->RunWidth(base, c.span, c.text)),
                std::bit_cast<uint32_t>(ts.system->NaturalWidth(p)));
    }
  }
}

}  // namespace
}  // namespace orvo::text
