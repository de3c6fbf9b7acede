// The application's source and the framework's updater together, against the
// loopback mirror: the way an installed application updates itself.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "apps/mac/internal/updates/source.h"
#include "base/files.h"
#include "base/process.h"
#include "base/std_log.h"
#include "base/testing/patience.h"
#include "orvo/internal/update/archive_test_support.h"
#include "orvo/internal/update/delta_test_support.h"
#include "orvo/netproxy/transport.h"
#include "orvo/selfupdate/http_get.h"
#include "orvo/selfupdate/updater_module.h"
#include "standin/updates/mirror.h"

namespace kuvo::updates {
namespace {

using orvo::update::testing::TarEntry;

// The bundle's program reports its version, its arguments and how many work
// folders are left beside its bundle.
std::string bundleProgram(std::string_view version) {
  // From Kuvo.app/Contents/MacOS, three levels up is the folder that holds the bundle. The report
  // is written under another name and then moved, so that a test polling for ran.txt cannot find
  // it half written.
  return fmt::format(
      "#!/bin/sh\nhere=$(dirname \"$0\")/../../..\n"
      "left=$(ls -A \"$here\" | grep -c '^\\.Kuvo\\.app\\.update-')\n"
      "echo \"{} $* left=$left\" > \"$here/ran.tmp\" && mv \"$here/ran.tmp\" \"$here/ran.txt\"\n",
      version);
}

// The short version string is the entry that the source's archive check reads. The tests also
// compare the installed file with this text byte for byte.
std::string bundlePlist(std::string_view version) {
  return fmt::format(
      "<?xml version=\"1.0\"?>\n<plist "
      "version=\"1.0\"><dict><key>CFBundleExecutable</key><string>run</string>"
      "<key>CFBundleShortVersionString</key><string>{}</string></dict></plist>\n",
      version);
}

// Lays out an installed 1.1.0 in a temporary folder, with a loopback mirror to update from and a
// sleeping process in the part of the running application. A test publishes first, then makes the
// updater, checks and installs, and ends the process when the swap is to happen.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = *base::MkdirTemp("", "install-test-*");
    bundle_ = tmp_ + "/Kuvo.app";
    ASSERT_TRUE(base::MkdirAll(bundle_ + "/Contents/MacOS", 0755));
    ASSERT_TRUE(base::WriteFile(bundle_ + "/Contents/MacOS/run", bundleProgram("1.1.0"), 0755));
    ASSERT_TRUE(base::WriteFile(bundle_ + "/Contents/Info.plist", bundlePlist("1.1.0"), 0644));
    key_ = orvo::update::testing::NewKeyPair();
    log_ = std::make_shared<std::string>();
    base::SetLogFlags(base::LogFlags{});
    // The sink holds its own share of the text, so a line logged late still has somewhere to go.
    previous_output_ = base::SetLogOutput([log = log_](std::string_view line) { *log += line; });
    // Its process id is what the updater is given as the application's. It sleeps far longer than
    // a test needs and is killed by appExits.
    base::Command sleeper{.Path = "/bin/sleep", .Args = {"600"}};
    app_ = std::move(*base::Process::Start(base::Background(), std::move(sleeper)));
  }
  void TearDown() override {
    base::SetLogOutput(previous_output_);
    // Null when the test has already ended the application itself.
    if (app_) appExits();
    // An installed update's helper swaps the bundles once the application
    // has gone and removes its work folder last. Removed under it, the
    // folder came back empty in the temporary folder.
    (void)base::testing::Eventually([&] { return !workFolderLeft(); },
                                    std::chrono::milliseconds(20));
    (void)base::RemoveAll(tmp_);
  }
  // Whether an update's work folder is still beside the bundle.
  bool workFolderLeft() const {
    // With an error code given, a folder that cannot be opened is walked as an empty one instead
    // of throwing, and so counts as having nothing left.
    std::error_code ec;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(tmp_, ec)) {
      if (entry.path().filename().string().starts_with(".Kuvo.app.update-")) return true;
    }
    return false;
  }
  void appExits() {
    (void)app_->Signal(SIGKILL);
    app_->Wait();
    app_.reset();
  }

  std::unique_ptr<orvo::UpdaterModule> updater() {
    orvo::UpdaterSettings s;
    s.feedURL = "https://updates.example.com/unused";
    s.publicKey = key_.publicKeyText();
    s.production = "1";
    s.executable = bundle_ + "/Contents/MacOS/run";
    s.workingDir = tmp_;
    s.pid = app_->Pid();
    // The extra argument comes back through the program's $*, which shows that the relaunch passes
    // the arguments on.
    s.args = {s.executable, "--again"};
    s.version = [] { return std::string("1.1.0"); };
    s.env = [](const char*) { return std::string(); };
    // Does nothing, as really exiting would end the test program; the tests call appExits at the
    // moment they choose.
    s.exit = [](int) {};
    auto m = std::make_unique<orvo::UpdaterModule>(std::move(s));
    // The source asks a, then b, then the primary. Nothing is published under the primary, so a
    // download that went to the address in the manifest, and not to a mirror, would fail.
    base::Result<std::shared_ptr<Source>> source =
        newMirrored(mirror_.httpsURL("/dl/kuvo"),
                    {mirror_.httpsURL("/a/dl/kuvo"), mirror_.httpsURL("/b/dl/kuvo")}, transport_);
    m->SetSource(*source);
    return m;
  }

  // Publishes 1.2.0 in mirror b (a fails): its archive, whose bundle says
  // archive_version, and a delta from 1.1.0.
  void publish(std::string_view archive_version, bool damage_delta) {
    // The program inside is 1.2.0 in any case; only the plist follows archive_version. With 1.3.0
    // the archive is correctly signed and yet disagrees with the manifest.
    std::string archive = orvo::update::testing::MakeTarGz({
        {TarEntry::Kind::File, "Kuvo.app/Contents/MacOS/run", bundleProgram("1.2.0"), 0755},
        {TarEntry::Kind::File, "Kuvo.app/Contents/Info.plist", bundlePlist(archive_version), 0644},
    });
    using namespace orvo::update::testing;
    std::string delta =
        MakeDelta("1.1.0", "1.2.0",
                  {PatchedEntry("Contents/MacOS/run", "Contents/MacOS/run", bundleProgram("1.1.0"),
                                bundleProgram("1.2.0"), 0755),
                   NewFileEntry("Contents/Info.plist", bundlePlist("1.2.0"))});
    // The damage is done before the size and the signature are taken, so both match the damaged
    // bytes and the fault shows only when the delta is applied.
    std::string served_delta = damage_delta ? delta + "x" : delta;
    std::string primary = mirror_.httpsURL("/dl/kuvo");
    // The addresses name the primary folder although mirror b serves the files: the source refuses
    // a manifest that names its archive anywhere else. Doubled braces are literal ones to fmt.
    std::string manifest = fmt::format(
        R"({{"version":"1.2.0","url":"{0}/kuvo-1.2.0-darwin-arm64.tar.gz","size":{1},"signature":"{2}",)"
        R"("deltas":[{{"from":"1.1.0","url":"{0}/1.1.0-1.2.0.delta","size":{3},"signature":"{4}"}}]}})",
        primary, archive.size(), SignFile(key_, archive), served_delta.size(),
        SignFile(key_, served_delta));
    // The failure at a makes the source move on to b and remember it for the downloads.
    mirror_.FailWith("/a/dl/kuvo/update-darwin-arm64.json", 500);
    mirror_.Put("/b/dl/kuvo/update-darwin-arm64.json", manifest);
    mirror_.Put("/b/dl/kuvo/kuvo-1.2.0-darwin-arm64.tar.gz", archive);
    mirror_.Put("/b/dl/kuvo/1.1.0-1.2.0.delta", served_delta);
  }

  // A failed check, a check that finds nothing and a failed install each come back as an error, so
  // a test needs to look at one result only.
  base::Result<void> checkAndInstall(orvo::UpdaterModule& m) {
    base::Result<std::optional<orvo::Update>> u = m.Check(base::Background());
    if (!u) return base::Fail(u.error());
    if (!*u) return base::Fail(base::Error::New("test: no update"));
    EXPECT_EQ((*u)->Version, "1.2.0");
    return (*u)->Install(base::Background(), nullptr);
  }

  // Polls, at most base::testing::Patience(), for the helper's and the new
  // program's work.
  bool waitFor(const std::string& path) {
    return base::testing::Eventually([&] { return base::PathExists(path); },
                                     std::chrono::milliseconds(50));
  }

  standin::updates::Mirror mirror_;
  // Built from the mirror's certificate file, so mirror_ has to stay declared above it: members
  // are initialized in the order of their declaration.
  std::shared_ptr<base::HttpTransport> transport_ = orvo::netproxy::NewTransport(
      orvo::netproxy::ProcessSelector(), {.extraCAFile = mirror_.caFile()});
  std::string tmp_;
  std::string bundle_;
  orvo::update::testing::KeyPair key_;
  std::shared_ptr<std::string> log_;
  base::WriteFunc previous_output_;
  std::unique_ptr<base::Process> app_;
};

TEST_F(Install, DeltaFromTheMirrorThatAnsweredThenRelaunch) {
  publish("1.2.0", /*damage_delta=*/false);
  std::unique_ptr<orvo::UpdaterModule> m = updater();
  base::Result<void> installed = checkAndInstall(*m);
  ASSERT_TRUE(installed) << installed.error().Message();
  std::vector<std::string> asked = mirror_.askedPaths();
  // Mirror a is asked for the manifest only; the delta goes straight to b, which answered. No
  // archive is listed, so the delta was enough.
  EXPECT_EQ(asked, (std::vector<std::string>{"/a/dl/kuvo/update-darwin-arm64.json",
                                             "/b/dl/kuvo/update-darwin-arm64.json",
                                             "/b/dl/kuvo/1.1.0-1.2.0.delta"}));
  // The helper swaps the bundles only once the application has gone, so without appExits the wait
  // below would run out.
  m->relaunchNow();
  appExits();
  ASSERT_TRUE(waitFor(tmp_ + "/ran.txt"));
  // The new program ran, got its argument and found no work folder beside its bundle.
  EXPECT_EQ(*base::ReadFile(tmp_ + "/ran.txt"), "1.2.0 --again left=0\n");
  EXPECT_EQ(*base::ReadFile(bundle_ + "/Contents/Info.plist"), bundlePlist("1.2.0"));
}

TEST_F(Install, DamagedDeltaTakesTheArchive) {
  publish("1.2.0", /*damage_delta=*/true);
  std::unique_ptr<orvo::UpdaterModule> m = updater();
  base::Result<void> installed = checkAndInstall(*m);
  ASSERT_TRUE(installed) << installed.error().Message();
  EXPECT_NE(
      log_->find(
          "orvo: downloading the whole update, as its delta update failed: damaged delta update"),
      std::string::npos)
      << *log_;
  // The archive is the last thing asked for, so it was fetched after the delta had been tried.
  EXPECT_EQ(mirror_.askedPaths().back(), "/b/dl/kuvo/kuvo-1.2.0-darwin-arm64.tar.gz");
}

TEST_F(Install, ArchiveOfAnotherVersionLeavesTheBundleUntouched) {
  // The delta has to be damaged as well: a good one would be installed without the archive ever
  // being opened, and its 1.3.0 would go unseen.
  publish("1.3.0", /*damage_delta=*/true);
  std::unique_ptr<orvo::UpdaterModule> m = updater();
  base::Result<void> installed = checkAndInstall(*m);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().Message(),
            "orvo: installing the update: downloading: updates: the archive of version 1.2.0 holds "
            "version 1.3.0");
  EXPECT_FALSE(m->staged());
  EXPECT_EQ(*base::ReadFile(bundle_ + "/Contents/Info.plist"), bundlePlist("1.1.0"));
  for (const std::string& name : {std::string(".Kuvo.app.update-")}) {
    // With -A the listing includes names that begin with a dot, as the work folder's does.
    base::Result<base::ProcessResult> ls = base::Run(
        base::Background(),
        base::Command{.Path = "/bin/ls", .Args = {"-A", tmp_}, .Stdout = base::Output::Capture()});
    EXPECT_EQ(ls->Stdout.find(name), std::string::npos) << ls->Stdout;
  }
}

TEST_F(Install, HTTPSAnswerRedirectedToPlainHTTPIsRefused) {
  // Two redirects from HTTPS to plain HTTP: the first leads to another host and is refused by
  // name, the second leads to the mirror's own loopback address and is followed to its body.
  mirror_.RedirectTo("/feed.json", "http://updates.example.com/feed.json");
  mirror_.RedirectTo("/loop.json", mirror_.httpURL("/ok.json"));
  mirror_.Put("/ok.json", "{}");
  base::Result<std::unique_ptr<orvo::update::Stream>> got =
      orvo::httpGetVia(*transport_, base::Background(), mirror_.httpsURL("/feed.json"));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(),
            "refusing to download http://updates.example.com/feed.json: updates need HTTPS");
  got = orvo::httpGetVia(*transport_, base::Background(), mirror_.httpsURL("/loop.json"));
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(*base::ReadAll(**got, 16), "{}");
}

}  // namespace
}  // namespace kuvo::updates
