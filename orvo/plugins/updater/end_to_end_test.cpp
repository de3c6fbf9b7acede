// A user check against the updater core over a loopback update mirror: the
// window offers the release with its notes, "install" downloads, checks and
// stages it while the window follows, and "relaunch" asks for the relaunch;
// once with stand-in windows, once with the web update window on the
// platform contract's test backend.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <thread>

#include "base/files.h"
#include "base/http_curl.h"
#include "orvo/internal/update/archive_test_support.h"
#include "orvo/plugins/updater/updater_test_support.h"
#include "orvo/plugins/updater/web_window.h"
#include "orvo/selfupdate/updater_module.h"
#include "orvo/window/window_test_support.h"
#include "standin/updates/mirror.h"

namespace orvo::updater {
namespace {

using update::testing::TarEntry;

std::string plist(std::string_view version) {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>CFBundleExecutable</key><string>run</string>"
      "<key>CFBundleShortVersionString</key><string>{}</string></dict></plist>\n",
      version);
}

// Bytes that do not compress, so that the download takes several reads.
std::string noise(size_t n) {
  std::string out(n, '\0');
  uint32_t x = 2463534242u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

// Records every distinct view the open session shows, as a window would.
class Watcher {
 public:
  explicit Watcher(testing::Harness& h) : h_(h) {}
  ~Watcher() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void start(std::shared_ptr<session> s) {
    thread_ = std::thread([this, s] {
      while (!stop_ && !s->context().Done()) {
        auto [view, changed] = s->Current();
        record(view);
        changed->done().WaitFor(std::chrono::milliseconds(20));
      }
    });
  }
  // Blocks until the watcher has seen this view.
  void waitSeen(const View& v) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !seen_.empty() && seen_.back() == line(v); });
  }
  std::vector<std::string> seen() {
    std::lock_guard lock(mu_);
    return seen_;
  }
  static std::string line(const View& v) { return line(v.Title, v.Message, v.Release); }
  static std::string line(const std::string& title, const std::string& message, bool release) {
    return title + (message.empty() ? "" : " | " + message) + (release ? " | notes" : "");
  }
  // A view as the page receives it.
  void recordPage(const std::string& json) {
    nlohmann::json v = nlohmann::json::parse(json);
    record(line(v.value("title", ""), v.value("message", ""), v.value("release", false)));
  }

 private:
  void record(const View& v) { record(line(v)); }
  void record(const std::string& l) {
    std::lock_guard lock(mu_);
    if (seen_.empty() || seen_.back() != l) seen_.push_back(l);
    cv_.notify_all();
  }
  testing::Harness& h_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> seen_;
};

// A bundle of version 1.1.0, and a mirror offering 1.2.0 as a signed
// archive of about 2.5 MB with release notes.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> dir = base::MkdirTemp("", "updater-e2e-*");
    ASSERT_TRUE(dir);
    folder = *dir;
    std::string bundle = *dir + "/Kuvo.app";
    ASSERT_TRUE(base::MkdirAll(bundle + "/Contents/MacOS", 0755));
    ASSERT_TRUE(base::WriteFile(bundle + "/Contents/MacOS/run", "#!/bin/sh\n", 0755));
    ASSERT_TRUE(base::WriteFile(bundle + "/Contents/Info.plist", plist("1.1.0"), 0644));

    update::testing::KeyPair key = update::testing::NewKeyPair();
    std::string archive = update::testing::MakeTarGz({
        {TarEntry::Kind::Folder, "Kuvo.app/", "", 0755},
        {TarEntry::Kind::File, "Kuvo.app/Contents/MacOS/run", "#!/bin/sh\n", 0755},
        {TarEntry::Kind::File, "Kuvo.app/Contents/Resources/data", noise(2500000), 0644},
        {TarEntry::Kind::File, "Kuvo.app/Contents/Info.plist", plist("1.2.0"), 0644},
    });
    mirror.Put(
        "/feed.json",
        fmt::format(
            R"j({{"version":"1.2.0","notes":"## Changes\n- Faster *sync*\n- See )j"
            R"j([the blog](https://kuvo.example/blog)","url":"{}","size":{},"signature":"{}"}})j",
            mirror.httpsURL("/a.tar.gz"), archive.size(), update::testing::SignFile(key, archive)));
    mirror.Put("/a.tar.gz", archive);

    UpdaterSettings s;
    s.feedURL = mirror.httpsURL("/feed.json");
    s.publicKey = key.publicKeyText();
    s.production = "1";
    s.executable = bundle + "/Contents/MacOS/run";
    s.workingDir = *dir;
    s.pid = ::getpid();
    s.args = {s.executable};
    s.version = [] { return std::string("1.1.0"); };
    s.env = [](const char*) { return std::string(); };
    s.exit = [](int) {};
    s.transport = base::NewCurlTransport({.proxy = "", .extraCAFile = mirror.caFile()});
    core.emplace(std::move(s));
  }
  void TearDown() override { (void)base::RemoveAll(folder); }  // this test's own folder

  // Checks against the mirror; every view of the install reaches `seen`
  // before the next is made.
  void answerFrom(testing::Harness& h, Watcher& seen) {
    h.version = "1.1.0";
    h.outcome = [&]() -> base::Result<std::optional<release>> {
      base::Result<std::optional<Update>> found = core->Check(base::Background());
      if (!found) return base::Fail(found.error());
      if (!*found) return std::nullopt;
      auto update = std::make_shared<Update>(std::move(**found));
      return release{
          .version = update->Version,
          .notes = update->Notes,
          .install = [update, &seen, &h](const base::Context& ctx,
                                         const std::function<void(int64_t, int64_t)>& progress) {
            seen.waitSeen(h.u().current()->Current().first);
            return update->Install(ctx, [&](int64_t done, int64_t total) {
              progress(done, total);
              seen.waitSeen(h.u().current()->Current().first);
            });
          }};
    };
  }

  // The views seen from the offer to the ready view.
  static void expectInstallViews(const std::vector<std::string>& seen) {
    ASSERT_GE(seen.size(), 5u);  // at least one view with the bytes counted
    EXPECT_EQ(seen.front(),
              "A new version of Kuvo is available! | Kuvo 1.2.0 is now available—you have 1.1.0. "
              "Would you like to install it now? | notes");
    EXPECT_EQ(seen[1], "Downloading update…");
    const std::regex progress(R"(Downloading update… \| \d\.\d MB of 2\.5 MB)");
    for (size_t k = 2; k + 2 < seen.size(); k++)
      EXPECT_TRUE(std::regex_match(seen[k], progress)) << seen[k];
    EXPECT_EQ(seen[seen.size() - 2], "Installing update…");
    EXPECT_EQ(seen.back(),
              "Ready to Relaunch | Kuvo 1.2.0 is installed and starts the next time you open "
              "Kuvo. Relaunch now to start using it.");
  }

  std::string folder;
  standin::updates::Mirror mirror;
  std::optional<UpdaterModule> core;
};

const char* const kNotesJSON =
    R"("notes":"\u003ch2\u003eChanges\u003c/h2\u003e\u003cul\u003e\u003cli\u003eFaster )"
    R"(\u003cem\u003esync\u003c/em\u003e\u003c/li\u003e\u003cli\u003eSee \u003ca )"
    R"(href=\"https://kuvo.example/blog\"\u003ethe blog\u003c/a\u003e\u003c/li\u003e\u003c/ul\u003e"})";

TEST_F(EndToEnd, UserCheckInstallsAndRelaunches) {
  testing::Harness h({}, base::TimePoint(std::chrono::hours(24 * 20522)));
  Watcher watcher(h);
  answerFrom(h, watcher);
  ASSERT_TRUE(core->Enabled());
  h.beginAsync(true);
  View available = h.waitView("A new version of Kuvo is available!");
  watcher.start(h.u().current());
  watcher.waitSeen(available);
  EXPECT_TRUE(available.Release);
  EXPECT_EQ(newPageView(available).substr(newPageView(available).find("\"notes\"")), kNotesJSON);
  EXPECT_EQ(h.waitOpened(1), 1u);

  h.respond("install", true);
  watcher.waitSeen(h.waitView("Ready to Relaunch"));
  expectInstallViews(watcher.seen());
  EXPECT_TRUE(core->staged());

  h.respond("relaunch");
  h.waitIdle();
  EXPECT_EQ(h.relaunches, 1);
  EXPECT_EQ(h.stateBytes(),
            R"({"automaticDownloads":true,"lastCheck":")" + formatTime(h.clock.Now()) + R"("})");
}

// The page's end of the Watch channel: every view it is sent.
class pageEnd final : public channelSink {
 public:
  explicit pageEnd(Watcher& seen) : seen_(seen) {}
  base::Error send(std::string json) override {
    seen_.recordPage(json);
    std::lock_guard lock(mu_);
    sent_.push_back(std::move(json));
    return {};
  }
  void closeFromApp() override {}
  std::vector<std::string> sent() {
    std::lock_guard lock(mu_);
    return sent_;
  }

 private:
  Watcher& seen_;
  std::mutex mu_;
  std::vector<std::string> sent_;
};

// The same check with the web update window on the test backend: a real
// framework window whose page receives the offer, the application's own
// activation, and the page's bridge calls made as from that window.
TEST_F(EndToEnd, TheWebWindowFollowsTheSessionOnTheTestBackend) {
  orvo::testing::WindowApp t;
  testing::Harness h({}, base::TimePoint(std::chrono::hours(24 * 20522)));
  Watcher watcher(h);
  answerFrom(h, watcher);
  h.adjustHooks = [](hooks& k) {
    hooks app = appHooks();
    k.newWindow = app.newWindow;
    k.activation = app.activation;
  };
  h.opener = openWindow;
  std::thread driver;
  std::shared_ptr<orvo::Window> w;
  std::string html;
  bool shownAtOnce = false;
  auto page = std::make_shared<pageEnd>(watcher);
  auto drive = [&] {
    h.beginAsync(true);
    View available = h.waitView("A new version of Kuvo is available!");
    h.waitOpened(1);
    std::shared_ptr<session> s = h.u().current();
    ASSERT_NE(s->window(), nullptr);
    w = s->window()->framework();
    ASSERT_NE(w, nullptr);
    t.app().onMain([&] {
      orvo::platform::testbackend::TestWindow& native = t.native(*w);
      html = native.page().html;
      // The user asked: the page's first load shows the window at once.
      native.handler().LoadFinished();
      shownAtOnce = native.IsVisible() && native.IsFocused();
    });

    service svc(h.shared(), [&](const base::Context&) { return w; });
    auto [watching, stopWatching] = base::WithCancel(base::Background());
    Channel<tsgen::RawJSON> views;
    views.init(page);
    std::thread watch([&, watching] { (void)svc.Watch(watching, &views); });
    watcher.waitSeen(available);
    EXPECT_FALSE(svc.Respond(base::Background(), available.Prompt, "install", true));
    watcher.waitSeen(h.waitView("Ready to Relaunch"));
    EXPECT_FALSE(svc.Respond(base::Background(), s->Current().first.Prompt, "relaunch", false));
    h.waitIdle();
    stopWatching();
    watch.join();
  };
  t.runWith([&] {
    std::function<void()> done = t.hold();
    driver = std::thread([&, done] {
      drive();
      done();
    });
  });
  driver.join();
  EXPECT_NE(html.find(R"(var first = {"prompt":1,"title":"Checking for updates…")"),
            std::string::npos)
      << "the window opened as the check began";
  std::vector<std::string> sent = page->sent();
  EXPECT_TRUE(std::ranges::any_of(sent, [](const std::string& v) {
    return v.find(kNotesJSON) != std::string::npos;
  })) << "the offer and its notes as HTML over the Watch channel";
  EXPECT_TRUE(shownAtOnce);
  expectInstallViews(watcher.seen());
  EXPECT_TRUE(core->staged());
  EXPECT_EQ(h.relaunches, 1);
  EXPECT_EQ(h.stateBytes(),
            R"({"automaticDownloads":true,"lastCheck":")" + formatTime(h.clock.Now()) + R"("})");
}

}  // namespace
}  // namespace orvo::updater
