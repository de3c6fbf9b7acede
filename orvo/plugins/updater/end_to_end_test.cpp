// A user check against the updater core over a loopback update mirror: the
// window offers the release with its notes, "install" downloads, checks and
// stages it while the window follows, and "relaunch" asks for the relaunch.

#include <gtest/gtest.h>

#include <condition_variable>
#include <regex>
#include <thread>

#include "base/files.h"
#include "base/http_curl.h"
#include "orvo/internal/update/archive_test_support.h"
#include "orvo/plugins/updater/updater_test_support.h"
#include "orvo/plugins/updater/web_window.h"
#include "orvo/updater_module.h"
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
  static std::string line(const View& v) {
    return v.Title + (v.Message.empty() ? "" : " | " + v.Message) + (v.Release ? " | notes" : "");
  }

 private:
  void record(const View& v) {
    std::lock_guard lock(mu_);
    if (seen_.empty() || seen_.back() != line(v)) seen_.push_back(line(v));
    cv_.notify_all();
  }
  testing::Harness& h_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> seen_;
};

TEST(EndToEnd, UserCheckInstallsAndRelaunches) {
  base::Result<std::string> dir = base::MkdirTemp("", "updater-e2e-*");
  ASSERT_TRUE(dir);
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
  standin::updates::Mirror mirror;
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
  UpdaterModule core(std::move(s));

  testing::Harness h({}, base::TimePoint(std::chrono::hours(24 * 20522)));
  h.version = "1.1.0";
  Watcher watcher(h);
  h.outcome = [&]() -> base::Result<std::optional<release>> {
    base::Result<std::optional<Update>> found = core.Check(base::Background());
    if (!found) return base::Fail(found.error());
    if (!*found) return std::nullopt;
    auto update = std::make_shared<Update>(std::move(**found));
    return release{
        .version = update->Version,
        .notes = update->Notes,
        .install = [update, &watcher, &h](const base::Context& ctx,
                                          const std::function<void(int64_t, int64_t)>& progress) {
          watcher.waitSeen(h.u().current()->Current().first);
          return update->Install(ctx, [&](int64_t done, int64_t total) {
            progress(done, total);
            // Every view reaches the window before the next.
            watcher.waitSeen(h.u().current()->Current().first);
          });
        }};
  };
  ASSERT_TRUE(core.Enabled());
  h.beginAsync(true);
  View available = h.waitView("A new version of Kuvo is available!");
  watcher.start(h.u().current());
  watcher.waitSeen(available);
  EXPECT_TRUE(available.Release);
  EXPECT_EQ(
      newPageView(available).substr(newPageView(available).find("\"notes\"")),
      R"("notes":"\u003ch2\u003eChanges\u003c/h2\u003e\u003cul\u003e\u003cli\u003eFaster )"
      R"(\u003cem\u003esync\u003c/em\u003e\u003c/li\u003e\u003cli\u003eSee \u003ca )"
      R"(href=\"https://kuvo.example/blog\"\u003ethe blog\u003c/a\u003e\u003c/li\u003e\u003c/ul\u003e"})");
  EXPECT_EQ(h.waitOpened(1), 1u);

  h.respond("install", true);
  watcher.waitSeen(h.waitView("Ready to Relaunch"));
  std::vector<std::string> seen = watcher.seen();
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(),
            "A new version of Kuvo is available! | Kuvo 1.2.0 is now available—you have 1.1.0. "
            "Would you like to install it now? | notes");
  EXPECT_EQ(seen[1], "Downloading update…");
  const std::regex progress(R"(Downloading update… \| \d\.\d MB of 2\.5 MB)");
  for (size_t k = 2; k + 2 < seen.size(); k++)
    EXPECT_TRUE(std::regex_match(seen[k], progress)) << seen[k];
  EXPECT_GE(seen.size(), 5u);  // at least one view with the bytes counted
  EXPECT_EQ(seen[seen.size() - 2], "Installing update…");
  EXPECT_EQ(seen.back(),
            "Ready to Relaunch | Kuvo 1.2.0 is installed and starts the next time you open Kuvo. "
            "Relaunch now "
            "to start using it.");
  EXPECT_TRUE(core.staged());

  h.respond("relaunch");
  h.waitIdle();
  EXPECT_EQ(h.relaunches, 1);
  EXPECT_EQ(h.stateBytes(),
            R"({"automaticDownloads":true,"lastCheck":")" + formatTime(h.clock.Now()) + R"("})");
  (void)base::RemoveAll(*dir);  // this test's own folder
}

}  // namespace
}  // namespace orvo::updater
