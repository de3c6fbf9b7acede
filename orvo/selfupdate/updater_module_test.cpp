#include "orvo/selfupdate/updater_module.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <thread>

#include "base/files.h"
#include "base/http_curl.h"
#include "base/process.h"
#include "base/std_log.h"
#include "base/testing/patience.h"
#include "orvo/internal/update/archive_test_support.h"
#include "orvo/internal/update/delta_test_support.h"
#include "orvo/internal/update/signature.h"
#include "orvo/selfupdate/http_get.h"
#include "standin/updates/mirror.h"

namespace orvo {
namespace {

using update::testing::TarEntry;

// A bundle's program: a script that writes its version and arguments to a
// file beside the bundle, so a test sees which bundle ran.
std::string program(std::string_view version) {
  // Three folders up from Contents/MacOS is the folder that holds the bundle, so the file is
  // tmp_/ran.txt. $* joins the arguments with spaces: version 1.2.0 started with "--flag" and "two
  // words" writes "1.2.0 --flag two words".
  return fmt::format("#!/bin/sh\necho \"{} $*\" > \"$(dirname \"$0\")/../../../ran.txt\"\n",
                     version);
}

// The text differs only in the version, so comparing the installed Info.plist with plist("1.1.0")
// or plist("1.2.0") tells which bundle is in place. CFBundleExecutable names the script that open
// has to start.
std::string plist(std::string_view version) {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>CFBundleExecutable</key><string>run</string>"
      "<key>CFBundleShortVersionString</key><string>{}</string></dict></plist>\n",
      version);
}

// Serves files from memory and records what was asked.
class MemorySource final : public UpdateSource {
 public:
  std::map<std::string, std::string> files;
  // URLs passed to Open, in order. Manifest requests are not recorded, so a test sees just the
  // update downloads.
  std::vector<std::string> opened;

  base::Result<std::unique_ptr<update::Stream>> Manifest(const base::Context&, bool) override {
    return open("manifest");
  }
  base::Result<std::unique_ptr<update::Stream>> Open(const base::Context&,
                                                     const std::string& url) override {
    opened.push_back(url);
    return open(url);
  }

 private:
  base::Result<std::unique_ptr<update::Stream>> open(const std::string& name) {
    auto it = files.find(name);
    if (it == files.end()) return base::Fail(base::Errorf("GET {}: 404 Not Found", name));
    return update::NewBytesStream(it->second);
  }
};

// Holds an installed bundle, a signing key and a source for each test. Within this anonymous
// namespace the name hides the interface orvo::Updater.
class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> dir = base::MkdirTemp("", "updater-test-*");
    ASSERT_TRUE(dir);
    tmp_ = *dir;
    bundle_ = tmp_ + "/Kuvo.app";
    // installTarget climbs three folders from the executable, so the program has to lie at this
    // depth.
    ASSERT_TRUE(base::MkdirAll(bundle_ + "/Contents/MacOS", 0755));
    ASSERT_TRUE(base::WriteFile(bundle_ + "/Contents/MacOS/run", program("1.1.0"), 0755));
    ASSERT_TRUE(base::WriteFile(bundle_ + "/Contents/Info.plist", plist("1.1.0"), 0644));
    key_ = update::testing::NewKeyPair();
    source_ = std::make_shared<MemorySource>();
    logged_ = std::make_shared<std::string>();
    base::SetLogFlags(base::LogFlags{});
    // The sink shares ownership of the string, so it stays valid for as long as the sink exists.
    // The log output belongs to the whole process, which is why TearDown puts the previous one
    // back.
    previous_output_ = base::SetLogOutput([log = logged_](std::string_view line) { *log += line; });
  }
  void TearDown() override {
    base::SetLogOutput(previous_output_);
    if (waiter_) {
      waiter_->Signal(SIGKILL);
      waiter_->Wait();
    }
    (void)base::RemoveAll(tmp_);
  }

  // Settings with which Enabled is true; a test changes just what it is about. The feed URL is not
  // fetched once source_ is set on the module.
  UpdaterSettings settings() {
    UpdaterSettings s;
    s.feedURL = "https://updates.example.com/feed.json";
    s.publicKey = key_.publicKeyText();
    s.production = "1";
    s.executable = bundle_ + "/Contents/MacOS/run";
    s.workingDir = tmp_;
    // The helper waits for the test's own process: a helper that outlived it
    // (pid 1 never ends) would poll for ever after every run. By the time the
    // process ends its folder is gone and the helper finds nothing to swap.
    s.pid = ::getpid();
    s.args = {s.executable, "--flag", "two words"};
    s.version = [] { return std::string("1.1.0"); };
    s.env = [](const char*) { return std::string(); };
    s.exit = [this](int code) { exit_code_ = code; };
    return s;
  }

  // A process standing in for the running application, so that a helper
  // waits for it until the test lets it end.
  int standInApp() {
    base::Command cmd;
    cmd.Path = "/bin/sleep";
    cmd.Args = {"600"};
    waiter_ = std::move(*base::Process::Start(base::Background(), std::move(cmd)));
    return waiter_->Pid();
  }
  // The Wait matters after the kill: until its parent reaps it, a dead process still answers kill
  // -0, and the helper would go on polling. The reset keeps TearDown from signalling it a second
  // time.
  void appExits() {
    waiter_->Signal(SIGKILL);
    waiter_->Wait();
    waiter_.reset();
  }

  // A whole bundle under one Kuvo.app folder, since stageBundle accepts a single entry at the top.
  std::string archive(std::string_view version) {
    return update::testing::MakeTarGz({
        {TarEntry::Kind::Folder, "Kuvo.app/", "", 0755},
        {TarEntry::Kind::File, "Kuvo.app/Contents/MacOS/run", program(version), 0755},
        {TarEntry::Kind::File, "Kuvo.app/Contents/Info.plist", plist(version), 0644},
    });
  }

  // Takes 1.1.0 to 1.2.0: the program is patched from its old text, and Info.plist comes whole.
  // Paths are relative to the bundle, unlike the archive's. The starting version has to equal the
  // one in settings() for install to choose the delta.
  std::string delta() {
    using namespace update::testing;
    return MakeDelta("1.1.0", "1.2.0",
                     {PatchedEntry("Contents/MacOS/run", "Contents/MacOS/run", program("1.1.0"),
                                   program("1.2.0"), 0755),
                      NewFileEntry("Contents/Info.plist", plist("1.2.0"))});
  }

  // Serves a 1.2.0 manifest with its archive and, when given, a delta.
  void publish(const std::string& archive_bytes,
               std::optional<std::string> delta_bytes = std::nullopt) {
    // Spliced in right after the archive's signature, so the fragment begins with its own comma
    // and stays empty without a delta. Size and signature are made from the bytes given, so even a
    // damaged delta passes the download checks.
    std::string deltas;
    if (delta_bytes) {
      deltas = fmt::format(
          R"(,"deltas":[{{"from":"1.1.0","url":"d.delta","size":{},"signature":"{}"}}])",
          delta_bytes->size(), update::testing::SignFile(key_, *delta_bytes));
      source_->files["d.delta"] = *delta_bytes;
    }
    source_->files["manifest"] = fmt::format(
        R"({{"version":"1.2.0","notes":"n","date":"2026-12-01T10:00:00Z","url":"a.tar.gz",)"
        R"("size":{},"signature":"{}"{}}})",
        archive_bytes.size(), update::testing::SignFile(key_, archive_bytes), deltas);
    source_->files["a.tar.gz"] = archive_bytes;
  }

  // Keeps the outcomes of Check apart: a failure is passed on, no update becomes an error of its
  // own, and an offer is installed. The Update goes away on return, while the staging stays in the
  // module.
  base::Result<void> checkAndInstall(UpdaterModule& m) {
    base::Result<std::optional<Update>> u = m.Check(base::Background());
    if (!u) return base::Fail(u.error());
    if (!*u) return base::Fail(base::Error::New("test: no update"));
    return (*u)->Install(base::Background(), nullptr);
  }

  // Work folders beside the bundle.
  std::vector<std::string> workFolders() {
    std::vector<std::string> out;
    std::vector<std::string> names = listing(tmp_);
    for (const std::string& name : names) {
      if (name.starts_with(".Kuvo.app.update-")) out.push_back(name);
    }
    return out;
  }
  // Splits the output of ls at the newlines: "a\nb\n" gives a and b. -A is needed for the work
  // folders, whose names begin with a dot; it leaves out the entries for the folder itself and its
  // parent.
  static std::vector<std::string> listing(const std::string& dir) {
    base::Result<base::ProcessResult> ls = base::Run(
        base::Background(),
        base::Command{.Path = "/bin/ls", .Args = {"-A", dir}, .Stdout = base::Output::Capture()});
    std::vector<std::string> names;
    if (!ls) return {};
    std::string_view out = ls->Stdout;
    while (!out.empty()) {
      size_t nl = out.find('\n');
      names.emplace_back(out.substr(0, nl));
      out = nl == std::string_view::npos ? std::string_view() : out.substr(nl + 1);
    }
    return names;
  }

  // Waits, at most base::testing::Patience(), until path exists or not.
  static bool waitFor(const std::string& path, bool exists) {
    return base::testing::Eventually([&] { return base::PathExists(path) == exists; },
                                     std::chrono::milliseconds(50));
  }

  std::string tmp_;
  std::string bundle_;
  update::testing::KeyPair key_;
  std::shared_ptr<MemorySource> source_;
  std::shared_ptr<std::string> logged_;
  base::WriteFunc previous_output_;
  std::unique_ptr<base::Process> waiter_;
  std::optional<int> exit_code_;
};

TEST_F(Updater, EnabledOnlyForAWritableBundleOfAProductionBuild) {
  struct Case {
    const char* name;
    std::function<void(UpdaterSettings&)> change;
    bool want;
  };
  const Case cases[] = {
      {"all set", [](UpdaterSettings&) {}, true},
      {"no feed", [](UpdaterSettings& s) { s.feedURL.clear(); }, false},
      {"no key", [](UpdaterSettings& s) { s.publicKey.clear(); }, false},
      {"not production", [](UpdaterSettings& s) { s.production = ""; }, false},
      {"ORVO_ENV production",
       [](UpdaterSettings& s) {
         // Production is cleared first, so the environment variable alone has to enable the
         // updater.
         s.production = "";
         s.env = [](const char* n) { return std::string(n) == "ORVO_ENV" ? "production" : ""; };
       },
       true},
      {"not a bundle", [this](UpdaterSettings& s) { s.executable = tmp_ + "/run"; }, false},
  };
  for (const Case& c : cases) {
    UpdaterSettings s = settings();
    c.change(s);
    EXPECT_EQ(UpdaterModule(std::move(s)).Enabled(), c.want) << c.name;
  }
  EXPECT_TRUE(workFolders().empty());
}

TEST_F(Updater, CheckOffersOnlyNewerCompleteManifests) {
  UpdaterModule m(settings());
  m.SetSource(source_);
  struct Case {
    std::string manifest;
    std::optional<std::string> want_version;
    std::string want_error;
  };
  // An equal or an older version is no error, just no update. The fourth manifest names a newer
  // version but has an empty signature, so it counts as incomplete. The last one fails in the
  // decoder for its repeated member, before Check looks for the missing URL.
  const Case cases[] = {
      {R"({"version":"1.1.0","url":"u","signature":"s"})", std::nullopt, ""},
      {R"({"version":"1.0.9","url":"u","signature":"s"})", std::nullopt, ""},
      {R"({"version":"1.2.0","url":"u","signature":"s","date":"2026-12-01T10:00:00.5+01:00"})",
       "1.2.0", ""},
      {R"({"version":"1.2.0","url":"u","signature":""})", std::nullopt,
       "orvo: checking for updates: incomplete manifest"},
      {R"({"version":"1.2.0","version":"1.3.0"})", std::nullopt,
       "orvo: checking for updates: json: duplicate member version"},
  };
  for (const Case& c : cases) {
    source_->files["manifest"] = c.manifest;
    base::Result<std::optional<Update>> u = m.Check(base::Background());
    if (!c.want_error.empty()) {
      ASSERT_FALSE(u) << c.manifest;
      EXPECT_EQ(u.error().Message(), c.want_error);
      continue;
    }
    ASSERT_TRUE(u) << u.error().Message();
    EXPECT_EQ(u->has_value(), c.want_version.has_value()) << c.manifest;
    if (*u) {
      EXPECT_EQ((*u)->Version, *c.want_version);
      // 10:00:00 UTC on 2026-12-01 is 1796119200; the +01:00 zone takes off 3600 seconds, and the
      // .5 adds 500 ms.
      EXPECT_EQ((*u)->Date.time_since_epoch(),
                std::chrono::seconds(1796119200 - 3600) + std::chrono::milliseconds(500));
    }
  }
  source_->files.erase("manifest");
  base::Result<std::optional<Update>> failed = m.Check(base::Background());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "orvo: checking for updates: GET manifest: 404 Not Found");

  UpdaterSettings off = settings();
  off.production = "";
  base::Result<std::optional<Update>> disabled =
      UpdaterModule(std::move(off)).Check(base::Background());
  ASSERT_FALSE(disabled);
  EXPECT_EQ(disabled.error().Message(), "orvo: updates are not enabled for this build");
}

TEST_F(Updater, DatesBeyondTheClockReadAsUnknown) {
  UpdaterModule m(settings());
  m.SetSource(source_);
  struct Case {
    const char* date;
    int64_t want_seconds;  // zero: unknown
  };
  // The limit is 9223372035 seconds, in April 2262. The first date lies below it and is kept; 2300
  // lies above it and 1600 below the lower limit. The last date adds a full fraction and a zone
  // that pushes it further out, and must not wrap round into a valid date.
  const Case cases[] = {
      {"2262-01-01T00:00:00Z", 9214646400},
      {"2300-01-01T00:00:00Z", 0},
      {"1600-01-01T00:00:00Z", 0},
      {"9999-12-31T23:59:59.999999999-23:59", 0},
  };
  for (const Case& c : cases) {
    source_->files["manifest"] =
        fmt::format(R"({{"version":"1.2.0","url":"u","signature":"s","date":"{}"}})", c.date);
    base::Result<std::optional<Update>> u = m.Check(base::Background());
    ASSERT_TRUE(u && *u) << c.date;
    EXPECT_EQ((*u)->Date.time_since_epoch(), std::chrono::seconds(c.want_seconds)) << c.date;
  }
}

TEST_F(Updater, InstallsThroughTheDeltaAndTheHelperSwapsAndReopens) {
  UpdaterSettings s = settings();
  s.pid = standInApp();
  UpdaterModule m(std::move(s));
  m.SetSource(source_);
  publish(archive("1.2.0"), delta());
  base::Result<void> installed = checkAndInstall(m);
  ASSERT_TRUE(installed) << installed.error().Message();
  EXPECT_EQ(source_->opened, (std::vector<std::string>{"d.delta"}));
  ASSERT_TRUE(m.staged());
  std::string work = m.staged()->second;
  EXPECT_EQ(*base::ReadFile(bundle_ + "/Contents/Info.plist"),
            plist("1.1.0"));  // untouched until exit

  // With an update staged, this writes the marker and returns; the reopening is left to the
  // helper.
  m.relaunchNow();
  EXPECT_TRUE(base::PathExists(work + "/relaunch"));
  appExits();
  // Starting the new program is the helper's last step, after the swap and the removal of the work
  // folder.
  ASSERT_TRUE(waitFor(tmp_ + "/ran.txt", true));
  EXPECT_TRUE(waitFor(work, false));
  EXPECT_EQ(*base::ReadFile(bundle_ + "/Contents/Info.plist"), plist("1.2.0"));
  EXPECT_EQ(*base::ReadFile(tmp_ + "/ran.txt"), "1.2.0 --flag two words\n");
  EXPECT_TRUE(workFolders().empty());
}

TEST_F(Updater, DamagedDeltaFallsBackToTheArchive) {
  UpdaterModule m(settings());
  m.SetSource(source_);
  std::string damaged = delta();
  // Added before publish measures and signs the bytes, so size and signature match, and the damage
  // comes to light only in ApplyDelta.
  damaged += "junk";
  publish(archive("1.2.0"), damaged);
  base::Result<void> installed = checkAndInstall(m);
  ASSERT_TRUE(installed) << installed.error().Message();
  EXPECT_EQ(source_->opened, (std::vector<std::string>{"d.delta", "a.tar.gz"}));
  EXPECT_NE(
      logged_->find(
          "orvo: downloading the whole update, as its delta update failed: damaged delta update"),
      std::string::npos)
      << *logged_;
  // The one folder left is the staged one: its helper waits for this very process, so no swap
  // takes place during the test.
  EXPECT_EQ(workFolders().size(), 1u);
}

TEST_F(Updater, FailedInstallsLeaveNoWorkFolder) {
  std::string good = archive("1.2.0");
  struct Case {
    const char* name;
    // Runs after the module has taken its settings. The two length cases change the body after
    // publish, so the manifest still announces the old size. The cases about the bundle are
    // properly sized and signed, so they get as far as stageBundle.
    std::function<void()> publishIt;
    std::string want;
  };
  const Case cases[] = {
      {"one byte longer",
       [&] {
         publish(good);
         source_->files["a.tar.gz"] += "x";
       },
       fmt::format("orvo: installing the update: downloaded {} bytes, want {}", good.size() + 1,
                   good.size())},
      {"truncated",
       [&] {
         publish(good);
         source_->files["a.tar.gz"].pop_back();
       },
       fmt::format("orvo: installing the update: downloaded {} bytes, want {}", good.size() - 1,
                   good.size())},
      {"signed by another key",
       [&] {
         // publish signs with key_, so a new key stands there for the call, and the old one is put
         // back for the later cases. The module keeps the old public key throughout, as its
         // settings were taken before.
         update::testing::KeyPair mine = key_;
         key_ = update::testing::NewKeyPair();
         publish(good);
         key_ = mine;
       },
       "orvo: installing the update: the update is not signed with the app's key"},
      {"two bundles",
       [&] {
         publish(update::testing::MakeTarGz(
             {{TarEntry::Kind::Folder, "A.app/"}, {TarEntry::Kind::Folder, "B.app/"}}));
       },
       "orvo: installing the update: the update holds no app bundle"},
      {"a bundle and a stray file",
       [&] {
         publish(update::testing::MakeTarGz(
             {{TarEntry::Kind::Folder, "A.app/"}, {TarEntry::Kind::File, "x", "x"}}));
       },
       "orvo: installing the update: the update holds no app bundle"},
      {"a file named like a bundle",
       [&] {
         publish(update::testing::MakeTarGz({{TarEntry::Kind::File, "Kuvo.app", "x"}}));
       },
       "orvo: installing the update: the update holds no app bundle"},
      {"a link named like a bundle",
       [&] {
         // The link leads to a folder, so a check that followed it would be satisfied. Lstat looks
         // at the link itself and finds no folder.
         publish(update::testing::MakeTarGz({{TarEntry::Kind::Link, "Kuvo.app", "."}}));
       },
       "orvo: installing the update: the update holds no app bundle"},
  };
  for (const Case& c : cases) {
    UpdaterModule m(settings());
    m.SetSource(source_);
    c.publishIt();
    base::Result<void> installed = checkAndInstall(m);
    ASSERT_FALSE(installed) << c.name;
    EXPECT_EQ(installed.error().Message(), c.want) << c.name;
    EXPECT_TRUE(workFolders().empty()) << c.name;
    EXPECT_EQ(*base::ReadFile(bundle_ + "/Contents/Info.plist"), plist("1.1.0"));
  }
}

TEST_F(Updater, GitHubFeedOverHTTPSFindsTheStableReleaseOnALaterPage) {
  standin::updates::Mirror mirror;
  using Release = standin::updates::Mirror::GitHubRelease;
  // The newest 100 releases are a draft and pre-releases: the stable release
  // is on the second page.
  std::vector<Release> releases(100, Release{"v1.3.0-rc.1", false, /*prerelease=*/true});
  releases[0] = Release{"v2.0.0", /*draft=*/true};
  releases.push_back(Release{"v1.2.0"});
  releases.push_back(Release{"v1.1.0"});
  mirror.PutReleases("o/r", releases);
  std::string good = archive("1.2.0");
  std::string download = "/o/r/releases/download/v1.2.0/";
  mirror.Put(download + "update-darwin-arm64.json",
             fmt::format(R"({{"version":"1.2.0","url":"https://github.com{}kuvo.tar.gz",)"
                         R"("size":{},"signature":"{}"}})",
                         download, good.size(), update::testing::SignFile(key_, good)));
  mirror.Put(download + "kuvo.tar.gz", good);

  UpdaterSettings s = settings();
  // {version} is filled in from the release that is found: with v1.2.0 the path becomes the one
  // put on the mirror above.
  s.feedURL = "https://github.com/o/r/releases/download/v{version}/update-darwin-arm64.json";
  // No source is set on the module, so the default one runs and its requests go through this
  // transport. The mirror's CA file is added for the HTTPS connection.
  s.transport =
      mirror.ReachGitHubHere(base::NewCurlTransport({.proxy = "", .extraCAFile = mirror.caFile()}));
  UpdaterModule m(std::move(s));
  base::Result<void> installed = checkAndInstall(m);
  ASSERT_TRUE(installed) << installed.error().Message();
  // Two pages of the release list, then the manifest, then the archive, as this manifest offers no
  // delta.
  EXPECT_EQ(
      mirror.askedPaths(),
      (std::vector<std::string>{"/repos/o/r/releases", "/repos/o/r/releases",
                                download + "update-darwin-arm64.json", download + "kuvo.tar.gz"}));
  EXPECT_EQ(workFolders().size(), 1u);
}

TEST_F(Updater, BodiesCutShortOrLongerThanAnnouncedFailCleanly) {
  standin::updates::Mirror mirror;
  std::string good = archive("1.2.0");
  mirror.Put("/feed.json",
             fmt::format(R"({{"version":"1.2.0","url":"{}","size":{},"signature":"{}"}})",
                         mirror.httpsURL("/a.tar.gz"), good.size(),
                         update::testing::SignFile(key_, good)));
  mirror.Put("/a.tar.gz", good);
  struct Case {
    standin::updates::Mirror::Body body;
    std::string want_prefix;
  };
  // For the cut body just the prefix is compared, as the rest is the transport's own wording. For
  // the longer one reading succeeds, and the length check in download refuses it after size + 1
  // bytes.
  const Case cases[] = {
      {standin::updates::Mirror::Body::CutShort, "orvo: installing the update: downloading: "},
      {standin::updates::Mirror::Body::OneByteLonger,
       fmt::format("orvo: installing the update: downloaded {} bytes, want {}", good.size() + 1,
                   good.size())},
  };
  for (const Case& c : cases) {
    mirror.SendBody("/a.tar.gz", c.body);
    UpdaterSettings s = settings();
    s.feedURL = mirror.httpsURL("/feed.json");
    s.transport = base::NewCurlTransport({.proxy = "", .extraCAFile = mirror.caFile()});
    UpdaterModule m(std::move(s));
    base::Result<void> installed = checkAndInstall(m);
    ASSERT_FALSE(installed) << c.want_prefix;
    EXPECT_TRUE(installed.error().Message().starts_with(c.want_prefix))
        << installed.error().Message();
    EXPECT_FALSE(m.staged());
    EXPECT_TRUE(workFolders().empty());
    EXPECT_EQ(*base::ReadFile(bundle_ + "/Contents/Info.plist"), plist("1.1.0"));
  }
}

TEST_F(Updater, StagingAgainReplacesTheFirstHelper) {
  UpdaterSettings s = settings();
  s.pid = standInApp();
  UpdaterModule m(std::move(s));
  m.SetSource(source_);
  publish(archive("1.2.0"));
  ASSERT_TRUE(checkAndInstall(m));
  auto [first_pid, first_work] = *m.staged();
  ASSERT_TRUE(checkAndInstall(m));
  EXPECT_NE(m.staged()->second, first_work);
  EXPECT_FALSE(base::PathExists(first_work));
  EXPECT_NE(::kill(first_pid, 0), 0);  // killed and reaped
  EXPECT_EQ(workFolders().size(), 1u);
  std::string second_work = m.staged()->second;
  // Quitting without a relaunch installs without reopening.
  appExits();
  // Without the marker, removing the work folder is the helper's last step, so the swap is over
  // once the folder is gone.
  ASSERT_TRUE(waitFor(second_work, false));
  EXPECT_EQ(*base::ReadFile(bundle_ + "/Contents/Info.plist"), plist("1.2.0"));
  EXPECT_FALSE(base::PathExists(tmp_ + "/ran.txt"));
}

TEST_F(Updater, DevelopmentRelaunchExitsWith75) {
  UpdaterSettings s = settings();
  s.development = true;
  UpdaterModule m(std::move(s));
  // The hook in settings() records the code and comes back, unlike a real exit, so relaunchNow has
  // to return by itself instead of going on to open the bundle.
  m.relaunchNow();
  EXPECT_EQ(exit_code_, 75);
}

TEST_F(Updater, RelaunchWithoutAStagedUpdateReopensTheBundle) {
  UpdaterModule m(settings());
  m.relaunchNow();
  ASSERT_TRUE(waitFor(tmp_ + "/ran.txt", true));
  std::string ran;
  (void)base::testing::Eventually([&] {
    // The shell creates the file before echo writes to it, so it can be seen empty for a moment;
    // the test polls until there is text.
    ran = base::ReadFile(tmp_ + "/ran.txt").value_or("");
    return !ran.empty();
  });
  EXPECT_EQ(ran, "1.1.0 --flag two words\n");
}

TEST(HttpGet, OnlyHTTPSOrLoopbackHTTP) {
  httplib::Server server;
  // Sends back the User-Agent, so the body shows which one httpGet sent.
  server.Get("/ok", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("User-Agent"), "text/plain");
  });
  server.Get("/away", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://updates.example.com/x");
  });
  server.Get("/home",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
  server.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  std::string at = fmt::format("127.0.0.1:{}", port);
  struct Case {
    std::string url;
    std::string want;  // the body, or the error
    bool ok;
  };
  const Case cases[] = {
      {"HTTP://" + at + "/ok", "orvo-updater", true},
      {"http://" + at + "/home", "orvo-updater", true},
      {"http://" + at + "/gone", "GET http://" + at + "/gone: 404 Not Found", false},
      {"http://updates.example.com/x",
       "refusing to download http://updates.example.com/x: updates need HTTPS", false},
      {fmt::format("http://LOCALHOST:{}/ok", port),
       fmt::format("refusing to download http://LOCALHOST:{}/ok: updates need HTTPS", port), false},
      {"http://" + at + "/away",
       "refusing to download http://updates.example.com/x: updates need HTTPS", false},
  };
  for (const Case& c : cases) {
    base::Result<std::unique_ptr<update::Stream>> got = httpGet(base::Background(), c.url);
    ASSERT_EQ(got.has_value(), c.ok) << c.url << ": " << (got ? "" : got.error().Message());
    if (got) {
      EXPECT_EQ(*base::ReadAll(**got, 1024), c.want);
    } else {
      EXPECT_EQ(got.error().Message(), c.want);
    }
  }
  // stop ends listen_after_bind, so that the join returns; a thread still joinable at its
  // destruction would end the program.
  server.stop();
  thread.join();
}

}  // namespace
}  // namespace orvo
