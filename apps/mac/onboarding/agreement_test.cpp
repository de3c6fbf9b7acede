// The agreement gate: its record on disk, the gate in the main view, and the
// first-screen language switch beside its title.

#include "apps/mac/onboarding/agreement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "base/filepath.h"
#include "base/files.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// A host whose window resolved the given interface language.
class languageHost : public ui::frametest::recordingHost {
 public:
  // A plain field behind the override, so a test can change the language between two frames.
  std::string locale() override { return language; }
  std::string language = "en";
};

// Draws the gate alone, under the same condition the app uses, and drives it with pointer events.
// open() is separate from SetUp so that a test can first put a record, a pipe or a link in place,
// or choose the host's language.
class AgreementGate : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    agreed = false;
  }
  void open() {
    make();
    rt = ui::frametest::testRuntime(
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          if (app->agreementNeeded()) app->agreementView(ctx);
          // Kept for the lookups below. Each frame sets it anew, so look nodes up again after a
          // frame instead of holding on to them.
          root = c.root;
        },
        host);
    frame();
  }
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  void click(const ui::node* n) {
    ASSERT_NE(n, nullptr);
    // A whole click: the pointer moves onto the element, goes down and comes up, two units inside
    // its top left corner. The frame afterwards lets the view see the click.
    for (auto kind : {orvo::platform::EventPointerMove, orvo::platform::EventPointerDown,
                      orvo::platform::EventPointerUp}) {
      orvo::platform::SurfaceEvent ev;
      ev.Kind = kind;
      ev.X = n->x + 2;
      ev.Y = n->y + 2;
      ev.Clicks = 1;
      rt->routeEvent(ev);
    }
    frame();
  }
  // The element of this frame with that accessible name, or null.
  ui::node* labelled(const std::string& label) {
    // Depth first: the loop goes along the siblings and the recursion into the children, and the
    // first match wins. The lambda calls itself by name, which is why it is held in a
    // std::function.
    std::function<ui::node*(ui::node*)> walk = [&](ui::node* n) -> ui::node* {
      for (; n != nullptr; n = n->next) {
        if (n->extra().label == label) return n;
        if (ui::node* inner = walk(n->first)) return inner;
      }
      return nullptr;
    };
    return root == nullptr ? nullptr : walk(root->first);
  }
  // Looks for the agree button by its name in the current language, so the catalog and the drawn
  // frame must be in the same one.
  bool gateShown() { return labelled(locales::AgreementAgree()) != nullptr; }
  std::string file() { return pref("agreement.json"); }

  languageHost host;
  std::unique_ptr<ui::engine> rt;
  ui::node* root = nullptr;
};

TEST_F(AgreementGate, AnEarlierVersionShowsTheGateAndAcceptingRewritesTheRecord) {
  locales::ScopedLocale english("en");
  write(file(), R"({"version":"2025-01-01","at":1700000000})"
                "\n");
  open();
  ASSERT_TRUE(gateShown());
  click(labelled("Agree and continue"));
  int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(clock.Now().time_since_epoch()).count();
  // The JSON object keeps its keys sorted, so "at" comes before "version" whatever order the code
  // names them in.
  EXPECT_EQ(read(file()), R"({"at":)" + std::to_string(now) +
                              R"(,"version":"2026-11-10"})"
                              "\n");
  // The click is handled while the frame that still shows the gate is being built, so the gate is
  // gone only in the one after it.
  frame();
  EXPECT_FALSE(gateShown());
  EXPECT_EQ(logged.count("agreement not recorded"), 0);
}

// The version must match exactly and is not compared as a date: 2026-11-11, a day later than the
// current one, still shows the gate. The time is not needed, as only the version is looked at.
TEST_F(AgreementGate, RecordsThatCountAsNotAgreed) {
  struct {
    const char* name;
    const char* text;  // null: no file
    bool needed;
  } cases[] = {
      {"no file", nullptr, true},
      {"the current version", R"({"version":"2026-11-10","at":1})", false},
      {"another version", R"({"version":"2026-11-11"})", true},
      {"not JSON", "2026-11-10", true},
      {"a version that is not text", R"({"version":20261110})", true},
      {"a list", R"(["2026-11-10"])", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's index, taken from its address in the array, gives each case a file of its own.
    std::string path = home + "/record-" + std::to_string(&c - cases);
    if (c.text != nullptr) write(path, c.text);
    agreementGate gate(path);
    EXPECT_EQ(gate.needed(), c.needed);
  }
  EXPECT_EQ(defaultAgreementFile(""), "");
  EXPECT_EQ(defaultAgreementFile("relative/home"), "");
  EXPECT_EQ(defaultAgreementFile("/Users/a"), "/Users/a/.config/kuvo/agreement.json");
}

TEST_F(AgreementGate, AFolderThatCannotBeMadeLetsTheUserOnForThisRunOnly) {
  locales::ScopedLocale english("en");
  // A file where the preference folder's parent should be: no folder can be
  // made there, whoever runs the test.
  write(home + "/.config", "not a folder");
  open();
  click(labelled("Agree and continue"));
  frame();
  EXPECT_FALSE(gateShown());
  EXPECT_EQ(logged.count("msg=\"agreement not recorded\" error="), 1);
  // A new gate on the same path stands for the next start, since the running one keeps its answer
  // in memory.
  EXPECT_TRUE(agreementGate(file()).needed()) << "asked again at the next start";
}

// The reader takes only a regular file, so accepting replaces a pipe or a
// link in the record's place with one: a pipe, whose writing waited for a
// reader on the UI thread, or a link, whose target was overwritten and which
// still read as not agreed at the next start.
TEST_F(AgreementGate, APipeOrALinkInPlaceOfTheRecordIsReplacedByTheRecord) {
  locales::ScopedLocale english("en");
  const std::string other = "a file of the user's own\n";
  struct {
    const char* name;
    std::function<void(const std::string&)> place;
  } cases[] = {
      {"a pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"a link",
       [&](const std::string& at) {
         ASSERT_EQ(::symlink((home + "/elsewhere").c_str(), at.c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is taken down and set up by hand to give each case a new home. The pair must
    // stay in this order, as the framework has already set up once and will take down once more at
    // the end.
    TearDown();
    SetUp();
    // Nothing has written a preference yet, so the folder has to be made before a pipe or a link
    // can be placed in it.
    ASSERT_TRUE(base::MkdirAll(base::filepath::Dir(file()), 0700));
    write(home + "/elsewhere", other);
    c.place(file());
    open();
    // Reaching this line with a pipe in place also shows that reading the record does not wait for
    // a writer.
    ASSERT_TRUE(gateShown());
    click(labelled("Agree and continue"));
    frame();
    EXPECT_FALSE(gateShown());
    EXPECT_EQ(logged.count("agreement not recorded"), 0);
    struct stat st {};
    // lstat looks at the entry itself. stat would follow a link that was left in place and report
    // its target as a regular file.
    ASSERT_EQ(::lstat(file().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_FALSE(agreementGate(file()).needed()) << "agreed at the next start";
    EXPECT_EQ(read(home + "/elsewhere"), other);
  }
}

// The same gate answers from its flag after the file is gone, while a new one has to read and
// finds nothing.
TEST_F(AgreementGate, TheRecordIsReadOnceSoDeletingItChangesNothingUntilTheNextStart) {
  write(file(), R"({"version":"2026-11-10","at":1})");
  agreementGate gate(file());
  EXPECT_FALSE(gate.needed());
  ASSERT_EQ(unlink(file().c_str()), 0);
  EXPECT_FALSE(gate.needed());
  EXPECT_TRUE(agreementGate(file()).needed());
}

TEST_F(AgreementGate, TheTitleAndTextFollowTheLanguageSwitch) {
  locales::ScopedLocale language("en");
  open();
  auto title = [&] { return labelled(locales::AgreementAgree())->parent; };
  ASSERT_TRUE(gateShown());
  std::string english = locales::AgreementText();
  // The title line, then the switch with English current.
  ui::node* heading = root->first->first->first;
  // The path down from the root is the page's column, its top row and the row's first element. The
  // title is the agreement's text up to its first newline.
  EXPECT_EQ(heading->text, english.substr(0, english.find('\n')));
  EXPECT_EQ(heading->ts.size, 20);
  ui::node* chinese = labelled("中文");
  ui::node* englishOption = labelled("English");
  ASSERT_NE(chinese, nullptr);
  ASSERT_NE(englishOption, nullptr);
  const palette& p = themes()[0].light;
  // The current option is marked by the card background and the strong ink, the other one has the
  // weaker ink.
  EXPECT_EQ(englishOption->bg, p.card);
  EXPECT_EQ(englishOption->first->ts.color, p.inkStrong);
  EXPECT_EQ(chinese->first->ts.color, p.ink2);
  // Clicking the other option applies it and writes it; the next frame
  // shows the text of that language.
  click(chinese);
  // Here locales is the fixture's list of applied languages. Before "::" the same word means the
  // namespace, because that lookup skips variables.
  EXPECT_EQ(locales, std::vector<std::string>{"zh-Hans"});
  EXPECT_EQ(read(pref("language")), "zh-Hans\n");
  // The click only records the language in this test, so the catalog and the host are switched by
  // hand before the next frame.
  language.Set("zh-Hans");
  host.language = "zh-Hans";
  frame();
  heading = root->first->first->first;
  std::string text = locales::AgreementText();
  EXPECT_NE(text, english);
  EXPECT_EQ(heading->text, text.substr(0, text.find('\n')));
  EXPECT_NE(title(), nullptr);
}

// Either Chinese script makes 中文 the current option, so clicking it under zh-Hant applies nothing
// and does not change the script. Under fr neither option is current, and 中文 applies zh-Hans.
TEST_F(AgreementGate, TheSwitchTakesAnyChineseAsCurrentAndOnlyTheOtherOptionActs) {
  struct {
    const char* resolved;
    const char* clicked;
    std::vector<std::string> applied;
  } cases[] = {
      {"zh-Hant", "中文", {}},
      {"zh-Hans", "English", {"en"}},
      {"en", "English", {}},
      {"fr", "中文", {"zh-Hans"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.resolved) + " " + c.clicked);
    TearDown();
    SetUp();
    // Running SetUp again does not construct the fixture anew, so the list could still hold what
    // an earlier case applied.
    locales.clear();
    host.language = c.resolved;
    open();
    click(labelled(c.clicked));
    EXPECT_EQ(locales, c.applied);
    // The file is checked only where a language was applied; for a click on the current option the
    // empty list is the whole expectation.
    if (!c.applied.empty()) {
      EXPECT_EQ(read(pref("language")), c.applied[0] + "\n");
    }
  }
}

}  // namespace
}  // namespace kuvo::mac
