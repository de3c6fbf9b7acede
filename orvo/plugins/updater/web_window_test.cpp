/*
 * Checks the update window at two levels. The WebWindow tests call the document builder, the
 * service, the navigation rule and the plug-in registration directly and compare what comes back.
 * The Page tests load the same document into headless Chromium with a bridge that records what the
 * page posts. There open must come first: it learns the channel id and key that send needs to push
 * further views. Reading the recorded calls empties the record, so a later check sees just what
 * was posted since the last one.
 */
#include "orvo/plugins/updater/web_window.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "orvo/internal/bridge/chromium_test_support.h"
#include "orvo/internal/bridge/config.h"
#include "orvo/plugins/updater/updater_test_support.h"

namespace orvo::updater {
namespace {

using testing::Harness;

// The captions hold markup characters and template placeholders on purpose, so that a missing
// escape or a second round of substitution shows up in the finished document.
frontend::Texts texts() {
  return frontend::Texts{.Title = "Software <Update>",
                         .ReleaseNotes = "Notes {{nonce}} {{view}}",
                         .AutomaticDownloads = "Auto & more",
                         .Lang = "he",
                         .RTL = true};
}

// Takes the nonce from the content policy, not from the script tag, so the test can compare the
// two. The match points into html; the return copies it out. Gives "" when there is no such
// policy.
std::string nonceOf(const std::string& html) {
  std::smatch m;
  if (!std::regex_search(html, m, std::regex("script-src 'nonce-([^']*)'"))) return "";
  return m[1];
}

TEST(WebWindow, PageDocument) {
  View view{.Prompt = 3, .Release = true, .Title = "T"};
  // The notes mix raw HTML, a link with a script scheme and an ordinary link, one for each way
  // they can come out: escaped as text, reduced to the label, or kept as a link.
  view.Notes = markdown::Parse(
      "<script>alert(1)</script>\n\n[label](javascript:void) [ok](https://x.example)");
  base::Result<std::string> html = page(texts(), "", view);
  ASSERT_TRUE(html) << html.error().Message();
  std::string nonce = nonceOf(*html);
  EXPECT_EQ(nonce.size(), 24u);
  // The tag must carry the nonce that the policy names, or the browser would refuse to run the
  // page's script.
  EXPECT_NE(html->find("<script nonce=\"" + nonce + "\">"), std::string::npos);
  EXPECT_NE(html->find(R"(<html lang="he" dir="rtl">)"), std::string::npos);
  EXPECT_NE(html->find("<title>Software &lt;Update&gt;</title>"), std::string::npos);
  // A caption holding placeholders is shown as written.
  EXPECT_NE(html->find(R"(<div id="caption">Notes {{nonce}} {{view}}</div>)"), std::string::npos);
  EXPECT_NE(html->find("Auto &amp; more"), std::string::npos);
  EXPECT_NE(html->find(R"(<img id="icon" src="" alt="">)"), std::string::npos);
  // Only the page's own script element: the notes' script is text.
  EXPECT_EQ(html->find("<script>"), std::string::npos);
  EXPECT_EQ(
      newPageView(view),
      R"({"prompt":3,"release":true,"title":"T","buttons":[],"notes":)"
      R"("\u003cp\u003e\u0026lt;script\u0026gt;alert(1)\u0026lt;/script\u0026gt;\u003c/p\u003e)"
      R"(\u003cp\u003elabel \u003ca href=\"https://x.example\"\u003eok\u003c/a\u003e\u003c/p\u003e"})");
  EXPECT_NE(html->find("var first = " + newPageView(view) + ";"), std::string::npos);
  // The input is the same as before, so a differing nonce shows that it is drawn anew for each
  // document.
  base::Result<std::string> again = page(texts(), "", view);
  ASSERT_TRUE(again);
  EXPECT_NE(nonceOf(*again), nonce);
  EXPECT_EQ(iconURL(""), "");
  // Four bytes make one full base64 group of three and a single byte left over, hence the "==" at
  // the end.
  EXPECT_EQ(iconURL("\x89PNG"), "data:image/png;base64,iVBORw==");
}

TEST(WebWindow, ServiceServesOnlyTheUpdateWindow) {
  Harness h;
  auto mine = std::shared_ptr<orvo::Window>();
  // Stays null throughout and is captured by reference: the service is asked first without a
  // session, then with one running but no window to match it.
  std::shared_ptr<orvo::Window> calling;
  service svc(h.shared(), [&](const base::Context&) { return calling; });
  auto refused = [&] {
    base::Result<std::shared_ptr<session>> s = svc.sessionFor(base::Background());
    return s ? std::string("served") : s.error().Message();
  };
  EXPECT_EQ(refused(), "only the update window may call the updater");  // no session
  // The gate is closed before the check begins and opened after the refusals, so that a session
  // exists while they are tested.
  h.gateOpen = false;
  h.beginAsync(true);
  h.waitView("Checking for updates…");
  EXPECT_EQ(refused(), "only the update window may call the updater");  // no calling window
  EXPECT_EQ(svc.Fit(base::Background(), 1, 1).Message(),
            "only the update window may call the updater");
  h.openGate();
  h.waitView("You’re up to date!");
  // Answers the last view and waits for the session to end before the harness goes away.
  h.respond("ok");
  h.waitIdle();
}

TEST(WebWindow, NavigationIsRefusedAndSafeUserLinksOpenOutside) {
  struct Case {
    std::string url;
    bool user;
    bool opened;
  };
  // The scheme is matched without regard to case, as MAILTO shows, and the same https address is
  // opened or not depending on whether the user started the navigation.
  const Case cases[] = {
      {"https://kuvo.example/notes", true, true},   {"MAILTO:team@kuvo.example", true, true},
      {"https://kuvo.example/notes", false, false}, {"javascript:alert(1)", true, false},
      {"file:///etc/passwd", true, false},          {"about:blank", false, false},
  };
  for (const Case& c : cases) {
    NavigateEvent e;
    e.URL = c.url;
    e.UserInitiated = c.user;
    std::vector<std::string> outside;
    refuseNavigation(e, [&](std::string url) { outside.push_back(std::move(url)); });
    // Prevented in the opened cases too: the link goes to the outside browser and the update
    // window stays on its page.
    EXPECT_TRUE(e.DefaultPrevented()) << c.url;
    EXPECT_EQ(outside, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{})
        << c.url;
  }
}

TEST(WebWindow, UseRefusesASecondUpdaterByName) {
  Harness first;
  Harness second;
  ASSERT_TRUE(orvo::use("updater", serviceFor(first.shared()), [&] { return first.u().setup(); }));
  base::Result<void> again =
      orvo::use("updater", serviceFor(second.shared()), [&] { return second.u().setup(); });
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Message(), "orvo: plugin updater is already used");
  // The refused registration must leave the first updater in place as the active one.
  EXPECT_EQ(updater::active(), first.shared());
}

// ---- The page in headless Chromium ----

constexpr char kSecret[] = "SECRETSECRETSECRETSECRET22";

class Page : public ::testing::Test {
 protected:
  // Loads the document with its first view and reads the calls made while loading. The fixture's
  // other helpers rely on the browser, channel and key set here.
  void open(const std::string& icon, const View& first) {
    base::Result<bridge::testing::Chromium*> browser = bridge::testing::Chromium::Shared();
    ASSERT_TRUE(browser.has_value()) << browser.error().Message();
    chrome = *browser;
    bridge::Config config{.Platform = "darwin",
                          .WindowID = 1,
                          .Version = bridge::FrameworkVersion(),
                          .Secret = kSecret,
                          .Locale = "en",
                          .Dir = "ltr"};
    base::Result<std::string> html =
        page(frontend::texts(frontend::newText("en", {})), icon, first);
    ASSERT_TRUE(html);
    // The recording handler is placed ahead of the bridge script so that it is there when the
    // bridge starts.
    base::Result<void> opened = chrome->Open(
        std::string(bridge::testing::kRecordingHandler) + bridge::Script(config), *html);
    ASSERT_TRUE(opened.has_value()) << opened.error().Message();
    // The page's first call watches the views.
    std::vector<nlohmann::json> first_calls = calls();
    ASSERT_FALSE(first_calls.empty());
    for (const nlohmann::json& c : first_calls) {
      if (c["m"] == "plugin:updater.Watch") {
        // The Watch call carries the channel id as its first argument and the key beside the
        // arguments; a delivery has to present both.
        channel = c["a"][0].get<int>();
        key = c["k"].get<std::string>();
      } else {
        fits.push_back(c);
      }
    }
    // The id starts at 0, so this fails when no Watch call was among those read.
    ASSERT_GT(channel, 0);
  }
  void TearDown() override {
    if (chrome != nullptr) chrome->Close();
  }
  std::string eval(const std::string& expression) {
    base::Result<std::string> v = chrome->Eval(expression);
    EXPECT_TRUE(v.has_value()) << (v ? "" : v.error().Message());
    return v ? *v : "";
  }
  // The bridge calls the page made since the last look.
  std::vector<nlohmann::json> calls() {
    // The timeout resolves after a turn of the page's task queue, which lets work already queued
    // there post its calls before they are taken.
    eval("new Promise(r=>setTimeout(r,0))");
    base::Result<std::vector<std::string>> posts = chrome->TakePosts(sizeof kSecret - 1);
    EXPECT_TRUE(posts.has_value());
    std::vector<nlohmann::json> out;
    for (const std::string& p : posts.value_or(std::vector<std::string>{})) {
      // With exceptions off, text that isn't JSON gives a discarded value. The is_object test must
      // come first, since looking up a member in such a value would throw.
      nlohmann::json msg = nlohmann::json::parse(p, nullptr, false);
      if (msg.is_object() && msg["t"] == "call") out.push_back(msg);
    }
    return out;
  }
  // Returns the argument lists of one method's calls. Calls to other methods read along the way
  // are dropped, so asking for "Fit" also loses a "Respond" that was waiting.
  std::vector<nlohmann::json> named(const std::string& method) {
    std::vector<nlohmann::json> out;
    for (nlohmann::json& c : calls()) {
      if (c["m"] == "plugin:updater." + method) out.push_back(c["a"]);
    }
    return out;
  }
  // The scripted Watch channel delivers a view.
  void send(const View& v) {
    eval("__orvo.receive({t:'chan',c:" + std::to_string(channel) + ",k:'" + key +
         "',p:" + newPageView(v) + "});0");
  }

  // Shared between tests and not owned here; null until open has obtained a browser.
  bridge::testing::Chromium* chrome = nullptr;
  int channel = 0;
  std::string key;
  std::vector<nlohmann::json> fits;
};

TEST_F(Page, RendersViewsFromTheWatchChannel) {
  frontend::text t = frontend::newText("en", {});
  frontend::appInfo app{"Kuvo", "1.0", true};
  open("", frontend::checkingView(t));
  ASSERT_EQ(fits.size(), 1u);
  EXPECT_EQ(eval("document.body.classList.contains('noicon')"), "true");
  // Without an icon the image takes no width and the text column moves to the left edge's margin.
  EXPECT_EQ(eval("document.getElementById('icon').getBoundingClientRect().width"), "0");
  EXPECT_EQ(eval("document.getElementById('body').getBoundingClientRect().left"), "20");

  // A progress of 0 is left out of the view: the bar stays indeterminate.
  View downloading = frontend::downloadingView(t, 0, 4000000);
  downloading.Prompt = 1;
  send(downloading);
  // Sizes are shown in millions of bytes: 4000000 becomes 4.0 MB.
  EXPECT_EQ(eval("[document.getElementById('bar').className, "
                 "document.getElementById('message').textContent]"),
            R"(["indeterminate","0.0 MB of 4.0 MB"])");
  EXPECT_EQ(named("Fit").size(), 1u);  // the message line makes the page taller
  downloading = frontend::downloadingView(t, 1000000, 4000000);
  downloading.Prompt = 1;
  send(downloading);
  // 1000000 of 4000000 bytes is 25 percent, which must reach both the drawn width and the value
  // read by assistive technology.
  EXPECT_EQ(
      eval("[document.getElementById('bar').className, document.getElementById('fill').style.width,"
           " document.getElementById('bar').getAttribute('aria-valuenow')]"),
      R"(["","25%","25"])");
  // The same size again: no Fit.
  EXPECT_TRUE(named("Fit").empty());

  release r{.version = "2.0", .notes = "# New\n- one"};
  View available = frontend::availableView(t, app, r, true);
  available.Prompt = 2;
  // Cleared by hand first, so that a checked box afterwards can come only from the view being
  // sent.
  eval("document.getElementById('check').checked = false;0");
  send(available);
  EXPECT_EQ(eval("[document.getElementById('check').checked,"
                 " [...document.querySelectorAll('#aside button')].map(b=>b.textContent),"
                 " [...document.querySelectorAll('#main button')].map(b=>b.textContent),"
                 " document.querySelector('#main .default').textContent,"
                 " document.getElementById('notes').innerHTML]"),
            R"([true,["Skip This Version"],["Remind Me Later","Install Update"],"Install Update",)"
            R"("<h1>New</h1><ul><li>one</li></ul>"])");
  std::vector<nlohmann::json> fit = named("Fit");
  ASSERT_EQ(fit.size(), 1u);  // the release layout's key changed

  // Two quick clicks answer once; the buttons stay disabled.
  eval(
      "document.querySelector('#main .default').click();document.querySelector('#main "
      ".default').click();0");
  std::vector<nlohmann::json> answers = named("Respond");
  ASSERT_EQ(answers.size(), 1u);
  // The answer holds the prompt number of the view shown, the action of the clicked button and the
  // state of the checkbox.
  EXPECT_EQ(answers[0].dump(), R"([2,"install",true])");
  EXPECT_EQ(eval("[...document.querySelectorAll('#footer button')].every(b=>b.disabled)"), "true");
}

TEST_F(Page, KeysAnswerTheFirstEnabledButtons) {
  frontend::text t = frontend::newText("en", {});
  View installing = frontend::installingView(t);
  installing.Prompt = 4;
  open("\x89PNG\r\n", installing);
  EXPECT_EQ(eval("document.body.classList.contains('noicon')"), "false");
  // This local name hides the fixture's key member inside the test; send still uses the member.
  auto key = [&](const std::string& name) {
    eval("document.dispatchEvent(new KeyboardEvent('keydown',{key:'" + name +
         "',cancelable:true}));0");
    return named("Respond");
  };
  EXPECT_TRUE(key("Escape").empty());  // the only cancel button is disabled
  View ready = frontend::readyView(t, {"Kuvo", "1.0", true}, release{.version = "2.0"});
  ready.Prompt = 5;
  send(ready);
  std::vector<nlohmann::json> escape = key("Escape");
  ASSERT_EQ(escape.size(), 1u);
  EXPECT_EQ(escape[0].dump(), R"([5,"later",false])");
  // An answered view keeps its buttons disabled, so Enter needs a fresh view. The new number also
  // shows that the answer belongs to the latest prompt.
  ready.Prompt = 6;
  send(ready);
  std::vector<nlohmann::json> enter = key("Enter");
  ASSERT_EQ(enter.size(), 1u);
  EXPECT_EQ(enter[0].dump(), R"([6,"relaunch",false])");
}

}  // namespace
}  // namespace orvo::updater
