// The output cache against the stand-in engine's output-file call: where a
// copy goes, when it is reused or fetched again, and what a failed unpack
// leaves behind.

#include "apps/mac/review/outputs_fetch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/process.h"

namespace kuvo::mac {
namespace {

namespace fs = std::filesystem;

class OutputCache : public appstate::StandinFixture {
 protected:
  void SetUp() override {
    MakeState();
    // Process id and counter together keep roots apart between test processes and between tests of
    // one process. The folder itself is not made here; fetchOutputCopy creates it.
    root = base::filepath::Join({::testing::TempDir(), "outputs-" + std::to_string(::getpid()) +
                                                           "-" + std::to_string(++made)});
    fetch = [this](const base::Context& ctx, std::string_view ref,
                   const zibapi::ChunkWriter& write) {
      // Counted before the call, so a failing fetch counts too.
      ++fetches;
      return state().FetchOutput(ctx, ref, write);
    };
  }
  void TearDown() override {
    (void)base::RemoveAll(root);
    appstate::StandinFixture::TearDown();
  }
  void files(const std::string& json) { Load(R"({"files": )" + json + "}"); }
  // The names in the output's cache folder.
  std::vector<std::string> leftIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The default unpacker is an empty function, and calling it would throw, so folder outputs must
  // pass their own.
  base::Result<std::string> get(const zibapi::Output& output, const outputUnzip& unzip = {}) {
    return fetchOutputCopy(base::Background(), output, root, fetch, unzip);
  }

  // Static because googletest builds a new fixture object for each test; an ordinary member would
  // start at 0 every time.
  static inline int made = 0;
  std::string root;
  int fetches = 0;
  outputFetch fetch;
};

TEST(OutputNames, CopyNameAndFolder) {
  struct {
    const char* name;
    const char* want;
  } cases[] = {{"report.pdf", "report.pdf"},
               {"/a/b/table.csv", "table.csv"},
               {".", "output"},
               {"", "output"},
               {"..", "output"},
               {"/", "output"},
               {"dir/", "dir"}};
  for (const auto& c : cases) {
    EXPECT_EQ(outputCopyName(zibapi::Output{.Name = c.name}), c.want) << c.name;
  }
  // The expected value uses the same hash function, so this checks the cut to 16 digits and the
  // join, not the hash itself.
  EXPECT_EQ(outputCacheFolder("/c", "/src/app/report.pdf"),
            "/c/" + zibapi::BodySHA256("/src/app/report.pdf").substr(0, 16));
}

TEST_F(OutputCache, AFileIsFetchedOnceWhileItMatches) {
  files(R"({"/far/report.txt": "hello"})");
  // Size 5 is the length of "hello", and the 123 ms at the end of the time show that fractions of
  // a second survive being written to the file and read back.
  zibapi::Output out{.Ref = "/far/report.txt",
                     .Path = "/far/report.txt",
                     .Name = "report.txt",
                     .Size = 5,
                     .ModifiedAt = 1'700'000'000'123};
  base::Result<std::string> path = get(out);
  ASSERT_TRUE(path) << path.error().Message();
  const std::string folder = outputCacheFolder(root, out.Ref);
  EXPECT_EQ(*path, folder + "/report.txt");
  EXPECT_EQ(*base::ReadFile(*path), "hello");
  EXPECT_EQ(base::Stat(folder)->Permissions(), 0700u);
  EXPECT_EQ(leftIn(folder), std::vector<std::string>{"report.txt"}) << "no download left";

  ASSERT_TRUE(get(out));
  EXPECT_EQ(fetches, 1) << "the same size and millisecond time reuse the copy";

  // The new text is also five bytes long, so the size cannot give the change away; the time moved
  // on by one millisecond must.
  files(R"({"/far/report.txt": "hullo"})");
  out.ModifiedAt = *out.ModifiedAt + 1;
  ASSERT_TRUE(get(out));
  EXPECT_EQ(fetches, 2) << "a rewritten output is fetched again";
  EXPECT_EQ(*base::ReadFile(*path), "hullo");
}

TEST_F(OutputCache, NamelessOutputsAreStoredAsOutput) {
  // Two references are used so that the copies, both called "output", go to separate folders and
  // the second cannot pass by finding the first.
  files(R"({"/far/x": "1", "/far/y": "2"})");
  for (auto [ref, name] : {std::pair{"/far/x", "."}, std::pair{"/far/y", ""}}) {
    base::Result<std::string> path = get({.Ref = ref, .Name = name});
    ASSERT_TRUE(path) << name;
    EXPECT_EQ(fs::path(*path).filename(), "output") << name;
  }
}

TEST_F(OutputCache, AFailedFetchLeavesNoCopy) {
  // No file is loaded for this reference, so the engine has nothing to send. The cache folder is
  // made before the fetch, which is why it can be listed afterwards.
  zibapi::Output out{.Ref = "/far/gone.txt", .Name = "gone.txt"};
  base::Result<std::string> path = get(out);
  ASSERT_FALSE(path);
  EXPECT_TRUE(leftIn(outputCacheFolder(root, out.Ref)).empty());
}

TEST_F(OutputCache, AFolderIsUnpackedAndMustHoldOneFolder) {
  files(R"({"/far/site": "zip bytes"})");
  zibapi::Output out{.Ref = "/far/site", .Name = "site", .Folder = true};
  // The unpacker, as the archive describes: the top-level entries it makes.
  std::vector<std::string> entries;
  // Takes entries by reference, so changing the list between the calls changes what the next
  // archive seems to hold.
  outputUnzip unzip = [&entries](const base::Context&, const std::string& zip,
                                 const std::string& into) -> base::Result<void> {
    // Reading the archive here also shows that the download is complete and still under its
    // temporary name when the unpacker runs.
    EXPECT_EQ(*base::ReadFile(zip), "zip bytes");
    // The inner folder gives the test something to find after the move, proving that the contents
    // came along.
    for (const std::string& e : entries) fs::create_directories(fs::path(into) / e / "inner");
    return {};
  };
  entries = {"site"};
  base::Result<std::string> path = get(out, unzip);
  ASSERT_TRUE(path) << path.error().Message();
  EXPECT_TRUE(fs::is_directory(fs::path(*path) / "inner"));
  const std::string folder = outputCacheFolder(root, out.Ref);
  EXPECT_EQ(leftIn(folder), std::vector<std::string>{"site"});

  // The output is unchanged, yet it is fetched and unpacked again because folders are never
  // reused. Two top-level entries break the rule of one, and the "site" folder from the first call
  // must survive.
  entries = {"a", "b"};
  path = get(out, unzip);
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().Message(), "unzip: not one folder");
  EXPECT_EQ(leftIn(folder), std::vector<std::string>{"site"}) << "no .unzip nor .fetch- left";
}

// Makes a zip archive at path whose entries are the given names, each
// holding its own name (python's zipfile, outside the code under test).
void makeZip(const std::string& path, const std::vector<std::string>& names) {
  std::string script = "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n";
  script += "    for n in sys.argv[2:]: z.writestr(n, n)\n";
  // With "-c", sys.argv[0] is "-c" itself, so the archive path is argv[1] and the entry names
  // follow from argv[2].
  base::Command cmd{.Path = "/usr/bin/python3", .Args = {"-c", script, path}};
  for (const std::string& n : names) cmd.Args.push_back(n);
  base::Result<base::ProcessResult> ran = base::Run(base::Background(), std::move(cmd));
  ASSERT_TRUE(ran && !ran->Err()) << path;
}

TEST_F(OutputCache, DittoUnpacksInsideTheFolderOnly) {
  // dittoUnzip is called without fetchOutputCopy, so the root has to be made by hand before the
  // archive can be written.
  fs::create_directories(root);
  const std::string zip = root + "/site.zip";
  makeZip(zip, {"site/index.html", "site/css/a.css"});
  ASSERT_TRUE(dittoUnzip(base::Background(), zip, root + "/one"));
  // makeZip stores each name as the entry's contents, so the text read back also tells which entry
  // landed here.
  EXPECT_EQ(*base::ReadFile(root + "/one/site/css/a.css"), "site/css/a.css");

  for (const char* bad : {"../escape.txt", "/abs.txt", "site/../../x"}) {
    makeZip(zip, {"site/ok.txt", bad});
    base::Result<void> unpacked = dittoUnzip(base::Background(), zip, root + "/bad");
    ASSERT_FALSE(unpacked) << bad;
    EXPECT_NE(unpacked.error().Message().find("refused"), std::string::npos) << bad;
    EXPECT_FALSE(fs::exists(root + "/bad")) << "nothing written for " << bad;
    EXPECT_FALSE(fs::exists(root + "/escape.txt"));
  }
}

class OutputsPage : public testing::viewFrames {
 protected:
  // Prepares three rows, one for each case the page tells apart: a file on disk, one that must be
  // fetched, and one marked missing.
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {900, 800, 1};
    here = base::filepath::Join({::testing::TempDir(), "here-" + std::to_string(::getpid())});
    // Five bytes, to agree with the Size of 5 below; the real presence test runs here because
    // outputs.here is left unset, and it compares the two.
    ASSERT_TRUE(base::WriteFile(here, "12345", 0600));
    app->outputs.look = [this](const std::string& path) {
      looked.push_back(path);
      return base::Error();
    };
    app->outputs.fetch = [this](const base::Context&, std::string_view ref,
                                const zibapi::ChunkWriter&) -> base::Result<void> {
      fetched.push_back(std::string(ref));
      return base::Fail(base::Errorf("engine away"));
    };
    app->outputs.cache =
        base::filepath::Join({::testing::TempDir(), "cache-" + std::to_string(::getpid())});
    snap.Review.Ready = true;
    snap.Review.OutputsReady = true;
    snap.Review.Outputs =
        std::make_shared<const std::vector<zibapi::Output>>(std::vector<zibapi::Output>{
            {.Task = 3,
             .Title = "Report",
             .Ref = "r1",
             .At = 0,
             .Path = here,
             .Name = "here.txt",
             .Size = 5},
            {.Task = 3,
             .Title = "Report",
             .Ref = "r2",
             .Path = "/nowhere/a.txt",
             .Name = "a.txt",
             .Size = 1},
            {.Task = 4,
             .Title = "Other",
             .Ref = "r3",
             .Path = "/nowhere/b.txt",
             .Name = "b.txt",
             .Missing = true},
        });
    // The work is thrown away unrun, so the clearing of outputs.fetching never happens and the
    // page stays in its fetching state for the whole test.
    app->dispatch = [](std::function<void()>) {};  // a fetch stays under way
    app->sel = "review:outputs";
    // The frame goes through reviewPane, so the selection set above is what brings up the outputs
    // page.
    view = [this](const orvo::ui::Context& ctx) { app->reviewPane(ctx, snap); };
  }
  void TearDown() override {
    (void)base::Remove(here);
    (void)base::RemoveAll(app->outputs.cache);
    viewFrames::TearDown();
  }
  // The test compares whole phrases, so the language must not depend on the machine's settings.
  locales::ScopedLocale english{"en"};
  appstate::Snapshot snap;
  std::string here;
  std::vector<std::string> looked;
  std::vector<std::string> fetched;
};

// Follows one fetch that never ends and tries the other rows meanwhile. Each check of drawn text
// comes after a new frame, since a click changes state that is drawn the next time.
TEST_F(OutputsPage, APresentOutputOpensAtOnceWhileAFetchRuns) {
  frame();
  EXPECT_NE(textNode("5 B · #3 Report"), nullptr) << "no time part for at 0";
  EXPECT_NE(textNode("no longer there · #4 Other"), nullptr);
  click(textNode("a.txt"));
  frame();
  EXPECT_EQ(app->outputs.fetching, "a.txt");
  EXPECT_NE(textNode("Getting a.txt…"), nullptr);
  // The missing row's button is disabled, so this click must change nothing.
  click(textNode("b.txt"));
  click(textNode("here.txt"));
  frame();
  EXPECT_EQ(looked, std::vector<std::string>{here}) << "the present output opens from its path";
  EXPECT_EQ(app->outputs.fetching, "a.txt") << "a second fetch is ignored";

  // Narrowing to task 4 leaves the missing output alone in the list. The heading takes its title,
  // "Other", from that row, and the rows of task 3 disappear.
  app->outputs.task = 4;
  frame();
  EXPECT_NE(textNode("Task #4 Other"), nullptr);
  EXPECT_EQ(textNode("here.txt"), nullptr);
}

}  // namespace
}  // namespace kuvo::mac
