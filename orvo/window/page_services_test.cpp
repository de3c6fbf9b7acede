/*
 * Checks the page services against the test backend, whose page state records what the platform
 * page was told. History tests compare exact blob bytes and follow each fallback of the first
 * load. The others install a content-rules applier, send theme-colour messages, and raise media
 * events through the window handler, expecting listeners to hear changes only. The content-rules
 * applier is process-wide, so the test that installs one must remove it.
 */
#include "orvo/window/page_services.h"

#include <gtest/gtest.h>

#include "orvo/window/page.h"
#include "orvo/window/page_state.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::WindowApp;

using namespace std::string_literals;

TEST(PageHistory, BlobOfABlankPageIsExact) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({.URL = "about:blank"});
    base::Result<std::string> blob = w->Page()->SessionState();
    ASSERT_TRUE(blob);
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // "da" would be read as part of it. The s suffix keeps the embedded zero bytes, which a plain
    // C string would cut at.
    EXPECT_EQ(*blob, "orvo-session\x01"s + "darwin\0about:blank\0"s);

    // Empty platform state restores nothing: the blob's URL is loaded.
    std::shared_ptr<Window> again =
        NewWindow({.URL = "https://given.example/", .Page = {.SessionState = *blob}});
    EXPECT_EQ(t.native(*again).page().url, "about:blank");
    EXPECT_TRUE(t.native(*again).page().sessionState.empty());

    // Taken before Destroy; the shared pointer keeps the window alive, so the page can still be
    // called and must report the error.
    Page* page = w->Page();
    w->Destroy();
    base::Result<std::string> gone = page->SessionState();
    ASSERT_FALSE(gone);
    EXPECT_TRUE(base::Is(gone.error(), ErrWindowDestroyed()));
  });
}

TEST(PageHistory, FirstLoadFromABlob) {
  const std::string given = "https://given.example/";
  struct Case {
    const char* name;
    std::string blob;
    std::string loaded;    // the URL the page was told to load
    std::string restored;  // the platform state it was given
  };
  const std::string tag = "orvo-session\x01"s;
  // An invalid blob loads the given URL, while a valid one for another platform still loads its
  // own. The last row expects no URL load at all, since restoring replaces it; its state starts
  // with a zero byte, which shows that decoding stops looking for separators after the second.
  const Case cases[] = {
      {"no blob", "", given, ""},
      {"twelve bytes", "orvo-session", given, ""},
      {"version 2", "orvo-session\x02"s + "darwin\0https://kept.example/\0"s, given, ""},
      {"no second separator", tag + "darwin\0https://kept.example/"s, given, ""},
      {"other tag", "orvo-sessiom\x01"s + "darwin\0https://kept.example/\0"s, given, ""},
      {"other platform", tag + "windows\0https://kept.example/\0state"s, "https://kept.example/",
       ""},
      {"empty URL", tag + "darwin\0\0"s, given, ""},
      {"restored", tag + "darwin\0https://kept.example/\0\x00\x01history"s, "", "\x00\x01history"s},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh application, so no window or page state carries over from the row
    // before.
    WindowApp t;
    t.runWith([&] {
      std::shared_ptr<Window> w = NewWindow({.URL = given, .Page = {.SessionState = c.blob}});
      platform::testbackend::PageState& page = t.native(*w).page();
      EXPECT_EQ(page.url, c.loaded) << c.name;
      EXPECT_EQ(std::string(page.sessionState.begin(), page.sessionState.end()), c.restored)
          << c.name;
    });
  }
}

TEST(PageContentRules, AppliedOnlyThroughAnInstalledApplier) {
  WindowApp t;
  t.runWith([&] {
    auto rules = std::make_shared<ContentRules>("ads", std::any(42));
    std::shared_ptr<Window> before = NewWindow({.Page = {.ContentRules = {rules}}});
    before->Page()->SetContentRules({rules});
    // Without an applier, neither the rules in the options nor those set later reach the platform
    // page.
    EXPECT_EQ(t.native(*before).page().contentRules, 0u);

    std::vector<std::string> applied;
    setContentRulesApplier(
        [&](platform::Page& p, const std::vector<std::shared_ptr<ContentRules>>& list) {
          for (const std::shared_ptr<ContentRules>& r : list)
            applied.push_back(r->ID() + "=" + std::to_string(std::any_cast<int>(r->list)));
          // Two null entries are enough, as the backend is only checked for their number; 2
          // differs from the single rule passed in, so the count must come from this call.
          p.SetContentRules({nullptr, nullptr});
        });
    std::shared_ptr<Window> after = NewWindow({.Page = {.ContentRules = {rules}}});
    EXPECT_EQ(t.native(*after).page().contentRules, 2u);
    before->Page()->SetContentRules({rules, rules});
    // One entry comes from creating the second window and two from the call with the same rule
    // twice: duplicates are passed on as given.
    EXPECT_EQ(applied, (std::vector<std::string>{"ads=42", "ads=42", "ads=42"}));
    // A window of drawn content has no page to apply rules to, so the count stays at 3.
    testing::ContentWindow drawn = testing::NewContentWindow({.Page = {.ContentRules = {rules}}});
    EXPECT_EQ(applied.size(), 3u);
    // The applier holds a reference to the local vector and would outlive it in the process-wide
    // slot.
    setContentRulesApplier(nullptr);
  });
}

TEST(PageThemeColor, ReportsFireOnChangeOnly) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    std::vector<std::pair<platform::Color, bool>> fired;
    w->Page()->OnThemeColorChanged([&](platform::Color c, bool ok) { fired.emplace_back(c, ok); });
    // Sends what the page's script would: the window's secret followed by a JSON message with the
    // colour as text.
    auto report = [&](const std::string& value) {
      w->handler()->Message(w->secret() + R"({"t":"theme-color","v":")" + value + R"("})");
    };
    const platform::Color red{.R = 255, .G = 0, .B = 0, .A = 255};
    report("#ff0000ff");
    report("#ff0000ff");
    EXPECT_EQ(w->Page()->ThemeColor(), std::make_pair(red, true));
    report("not a colour");
    report("");
    // Four reports give two events: the second red repeats the first, and the empty value changes
    // nothing after the unparsable one has already cleared the colour.
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], std::make_pair(red, true));
    EXPECT_EQ(fired[1], std::make_pair(platform::Color{}, false));
    EXPECT_EQ(w->Page()->ThemeColor(), std::make_pair(platform::Color{}, false));

    // A new page that finishes loading without naming a colour loses the old one.
    report("#ff0000ff");
    w->handler()->NavigationCommitted("https://next.example/");
    w->handler()->LoadFinished();
    // The third event is the red reported again, and the fourth is its loss, which comes without
    // any report from the new page.
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_EQ(fired[3], std::make_pair(platform::Color{}, false));
  });
}

TEST(PageMedia, CaptureRangesAndPassThrough) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    Page& page = *w->Page();
    platform::testbackend::PageState& native = t.native(*w).page();
    // Out-of-range kinds are planted as active in the backend, so a getter that passed them
    // through would answer active instead of none.
    native.captures[platform::CaptureMicrophone] = platform::CaptureActive;
    native.captures[platform::CaptureKind(5)] = platform::CaptureActive;
    native.captures[platform::CaptureKind(-1)] = platform::CaptureActive;

    // State 3 is one past the last valid value, so the microphone must stay active.
    page.SetCaptureState(platform::CaptureMicrophone, platform::CaptureState(3));
    page.SetCaptureState(platform::CaptureKind(5), platform::CaptureActive);
    page.SetCaptureState(platform::CaptureKind(5), platform::CaptureMuted);
    EXPECT_EQ(native.captures[platform::CaptureMicrophone], platform::CaptureActive);
    EXPECT_EQ(native.captures[platform::CaptureKind(5)], platform::CaptureActive);
    EXPECT_EQ(page.CaptureState(platform::CaptureKind(-1)), platform::CaptureNone);
    EXPECT_EQ(page.CaptureState(platform::CaptureKind(5)), platform::CaptureNone);
    page.SetCaptureState(platform::CaptureMicrophone, platform::CaptureMuted);
    EXPECT_EQ(page.CaptureState(platform::CaptureMicrophone), platform::CaptureMuted);

    std::vector<std::pair<int, int>> changes;
    page.OnCaptureStateChanged(
        [&](platform::CaptureKind k, platform::CaptureState s) { changes.emplace_back(k, s); });
    platform::WindowHandler& h = *w->handler();
    h.CaptureStateChanged(platform::CaptureCamera, platform::CaptureActive);
    h.CaptureStateChanged(platform::CaptureCamera, platform::CaptureActive);
    h.CaptureStateChanged(platform::CaptureKind(3), platform::CaptureActive);
    // Of three reports only the first is heard, camera 0 becoming active 1: the second repeats it
    // and the third has a kind out of range.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 1}}));

    std::vector<bool> audible;
    page.OnAudibleChanged([&](bool on) { audible.push_back(on); });
    h.AudibleChanged(true);
    h.AudibleChanged(true);
    h.AudibleChanged(false);
    EXPECT_EQ(audible, (std::vector<bool>{true, false}));
    // Set behind the handler's back, with no event raised: the getter must ask the platform page
    // and not remember the last event, which was false.
    native.audible = true;
    EXPECT_TRUE(page.IsAudible());
    page.SetAudioMuted(true);
    EXPECT_TRUE(native.audioMuted);
    EXPECT_TRUE(page.IsAudioMuted());

    EXPECT_FALSE(page.IsPictureInPictureActive());
    page.TogglePictureInPicture();
    EXPECT_TRUE(page.IsPictureInPictureActive());
    w->Destroy();
    // Picture in picture was active just before Destroy, so this false is the answer for a window
    // that is gone.
    EXPECT_FALSE(page.IsPictureInPictureActive());
  });
}

}  // namespace
}  // namespace orvo
