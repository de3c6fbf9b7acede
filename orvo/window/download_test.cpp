/*
 * Checks download names, scheme downloads and the window handler's started and finished steps
 * against real files in a temporary folder. Each window test makes a tempDir and then, inside the
 * running application, a downloads object that points the application's downloads path at it and
 * collects done events. Scheme downloads run on tasks of their own while the test steps the
 * backend on the main thread, where their done events are posted. Page downloads are played by
 * calling the handler directly, so the test itself makes the finished call that releases a name.
 */
#include "orvo/window/download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <latch>

#include "base/filepath.h"
#include "base/files.h"
#include "base/go.h"
#include "orvo/window/page.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::WindowApp;

// A temporary folder, removed with everything in it at the end.
class tempDir {
 public:
  tempDir() : path_(*base::MkdirTemp("", "downloads-*")) {}
  ~tempDir() { EXPECT_TRUE(base::RemoveAll(path_)); }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return base::filepath::Join({path_, name}); }

 private:
  std::string path_;
};

TEST(DownloadNames, SuggestedNamesKeepTheirLastElement) {
  // A trailing separator is ignored, so "dir/" gives "dir", while "/" and ".." leave no usable
  // name. The bytes C3 A9 are UTF-8 for é and must come through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"../../x/y.txt", "y.txt"},
      {"a\\b\\c.txt", "c.txt"},
      {"", "download"},
      {"/", "download"},
      {"..", "download"},
      {"dir/", "dir"},
      {"r\xC3\xA9sum\xC3\xA9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
  };
  for (const auto& [suggested, want] : cases) EXPECT_EQ(cleanDownloadName(suggested), want);
}

TEST(DownloadNames, UniquePathsSkipTakenNames) {
  tempDir dir;
  for (const char* name : {"report.pdf", "report (2).pdf", "notes", "archive.tar.gz", ".bashrc"})
    ASSERT_TRUE(base::WriteFile(dir / name, "x", 0644));
  // The number goes before the last extension, so archive.tar.gz splits into archive.tar and .gz.
  // The dot of .bashrc starts an extension after an empty stem, which is why its new name begins
  // with a space.
  const std::pair<const char*, const char*> cases[] = {
      {"report.pdf", "report (3).pdf"},
      {"notes", "notes (2)"},
      {"archive.tar.gz", "archive.tar (2).gz"},
      {".bashrc", " (2).bashrc"},
      {"free.txt", "free.txt"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(uniquePath(dir / name), dir / want) << name;
}

// A window whose downloads go to a temporary folder, and its done events.
struct downloads {
  std::shared_ptr<Window> w;
  // Filled by the listener on the main thread, where wait reads it too, so there is no lock.
  std::vector<Download> done;

  explicit downloads(const tempDir& dir, WindowOptions options = {}) {
    // Set on the application and not on the window, so another window made in the same test uses
    // the folder too.
    App().SetPath("downloads", dir.path());
    w = NewWindow(std::move(options));
    // The listener holds a pointer to this object, which must therefore stay in place and outlive
    // the events it collects.
    w->Page()->OnDownloadDone([this](const Download& d) { done.push_back(d); });
  }
  // Runs the scheme download with the handler and waits for n done events
  // in all.
  void fetch(httpserve::Handler handler, const std::string& url, size_t n) {
    start(std::move(handler), url);
    wait(n);
  }
  // Starts the download on a task of its own, as the window handler does.
  void start(httpserve::Handler handler, const std::string& url) {
    // Shared with the task, so the promise still exists when the task sets it after start has
    // returned.
    auto ended = std::make_shared<std::promise<void>>();
    tasks.push_back(ended->get_future());
    base::Go([w = w, handler = std::move(handler), url, ended]() mutable {
      // Moving w gives up the task's own reference, so the task no longer holds the window when
      // ended is set.
      downloadScheme(std::move(w), handler, url);
      ended->set_value();
    });
  }
  // Waits for n done events in all, then for the tasks to return from their
  // last post, which the application must outlive.
  void wait(size_t n) {
    while (done.size() < n) App().backend().Step();
    // This blocks the main thread without stepping the backend, so n must cover each started
    // download: a task that still needed the main thread would never end.
    for (std::future<void>& task : tasks) task.wait();
    tasks.clear();
  }
  std::vector<std::future<void>> tasks;
};

httpserve::Handler writes(std::string body, std::string disposition = "") {
  return [body, disposition](httpserve::ResponseWriter& rw, httpserve::Request&) {
    if (!disposition.empty()) rw.Header().Set("Content-Disposition", disposition);
    // An empty body means no Write at all, so that case checks that a download without bytes still
    // makes a file.
    if (!body.empty()) rw.Write(body);
  };
}

TEST(SchemeDownloads, FilesAndTheirNames) {
  tempDir dir;
  WindowApp t;
  t.runWith([&] {
    downloads d(dir);
    struct Case {
      httpserve::Handler handler;
      const char* url;
      const char* name;
      const char* body;
    };
    // The name is the last element of the URL's path without the query, so /files/a.txt?x=1 gives
    // a.txt. A Content-Disposition name wins over the URL's x and is reduced in the same way. In
    // the filename* form the escapes are decoded first: %5C becomes a backslash, which then
    // separates ".." from the name.
    const Case cases[] = {
        {writes("one"), "orvo://localhost/files/a.txt?x=1", "a.txt", "one"},
        {writes(""), "orvo://localhost/", "download", ""},
        {writes("two", "attachment; filename=\"../../evil/b.txt\""), "orvo://localhost/x", "b.txt",
         "two"},
        {writes("three", "attachment; filename*=UTF-8''..%5Cr%C3%A9sum%C3%A9.txt"),
         "orvo://localhost/x", "r\xC3\xA9sum\xC3\xA9.txt", "three"},
    };
    for (const Case& c : cases) {
      // done grows over the cases, so each one waits for one event more than it found.
      size_t before = d.done.size();
      d.fetch(c.handler, c.url, before + 1);
      const Download& got = d.done.back();
      EXPECT_EQ(got.URL, c.url);
      EXPECT_EQ(got.Path, dir / c.name) << c.url;
      EXPECT_FALSE(got.Err) << got.Err.Message();
      // The fallback text matches no case, so a missing file is not taken for the empty one.
      EXPECT_EQ(base::ReadFile(got.Path).value_or("<missing>"), c.body) << c.url;
    }
  });
}

TEST(SchemeDownloads, FailuresReportOnceAndLeaveNoFile) {
  tempDir dir;
  WindowApp t;
  t.runWith([&] {
    downloads d(dir);
    // A 404 makes no file.
    d.fetch(
        [](httpserve::ResponseWriter& rw, httpserve::Request& r) {
          rw.WriteHeader(404);
          rw.Write("gone");
          EXPECT_EQ(r.Method, "GET");
        },
        "orvo://localhost/a.txt", 1);
    // An error status is reported without a path, while the failures below that had a destination
    // still name it.
    EXPECT_EQ(d.done[0].Path, "");
    EXPECT_TRUE(d.done[0].Err.Message().ends_with("404 Not Found")) << d.done[0].Err.Message();
    // No handler.
    d.fetch(nullptr, "other://x/a.txt", 2);
    EXPECT_EQ(d.done[1].Err.Message(), "orvo: cannot download other://x/a.txt");
    // A write error: the listener's path leads to a device that is always full.
    ASSERT_EQ(symlink("/dev/full", (dir / "full.bin").c_str()), 0);
    // The listener replaces the offered f.bin, and writing to the link reaches the full device.
    auto off = d.w->Page()->OnWillDownload([&](DownloadEvent& e) { e.Path = dir / "full.bin"; });
    d.fetch(writes("bytes"), "orvo://localhost/f.bin", 3);
    EXPECT_EQ(d.done[2].Path, dir / "full.bin");
    EXPECT_TRUE(d.done[2].Err) << "a full device reported success";
    // Lstat looks at the link itself. Following it would find the device, which exists whether or
    // not the link was removed.
    EXPECT_FALSE(base::Lstat(dir / "full.bin")) << "the partial file stayed";
    // Without this the next download would be sent to full.bin as well.
    off();
    // A handler that throws after writing removes its partial file.
    d.fetch(
        [](httpserve::ResponseWriter& rw, httpserve::Request&) {
          rw.Write("part");
          throw std::runtime_error("boom");
        },
        "orvo://localhost/p.txt", 4);
    EXPECT_EQ(d.done[3].Path, dir / "p.txt");
    // The exception arrives as the event's error and does not end the process.
    EXPECT_TRUE(d.done[3].Err);
    EXPECT_FALSE(base::PathExists(dir / "p.txt"));
  });
}

TEST(Downloads, ListenersAndUntrustedWindowsDecide) {
  tempDir dir;
  WindowApp t;
  t.runWith([&] {
    downloads d(dir);
    platform::WindowHandler& h = *d.w->handler();
    struct Case {
      std::function<void(DownloadEvent&)> listener;
      std::string want;
    };
    // A listener that does nothing accepts the offered name. Clearing the path and preventing the
    // default both decline, which the handler reports as an empty string.
    const Case cases[] = {
        {[](DownloadEvent&) {}, dir / "y.txt"},
        {[](DownloadEvent& e) { e.Path.clear(); }, ""},
        {[](DownloadEvent& e) { e.PreventDefault(); }, ""},
        {[&](DownloadEvent& e) { e.Path = dir / "chosen.txt"; }, dir / "chosen.txt"},
    };
    for (const Case& c : cases) {
      auto off = d.w->Page()->OnWillDownload(c.listener);
      std::string got = h.DownloadStarted("https://x/y", "../../x/y.txt");
      EXPECT_EQ(got, c.want);
      // This releases y.txt after the first case. If it stayed remembered, the untrusted window at
      // the end would be offered "y (2).txt".
      h.DownloadFinished("https://x/y", got, {});
      off();
    }
    std::shared_ptr<Window> untrusted = NewWindow({.Page = {.Untrusted = true}});
    // With no will-download listener an untrusted window declines; adding one that leaves the
    // event alone is enough to accept the offered name.
    EXPECT_EQ(untrusted->handler()->DownloadStarted("https://x/y", "y.txt"), "");
    untrusted->Page()->OnWillDownload([](DownloadEvent&) {});
    EXPECT_EQ(untrusted->handler()->DownloadStarted("https://x/y", "y.txt"), dir / "y.txt");
  });
}

TEST(Downloads, OfferedNamesAreKeptApartUntilReleased) {
  tempDir dir;
  WindowApp t;
  t.runWith([&] {
    downloads d(dir);
    platform::WindowHandler& h = *d.w->handler();
    // Two page downloads ask before either file exists.
    std::string first = h.DownloadStarted("https://x/a", "a.txt");
    // Nothing has been written yet, so it is the remembered offer of a.txt that moves this one to
    // "a (2).txt".
    std::string second = h.DownloadStarted("https://x/a", "a.txt");
    EXPECT_EQ(first, dir / "a.txt");
    EXPECT_EQ(second, dir / "a (2).txt");
    // Both names are released here, or the a.txt expected further down would come out as "a
    // (3).txt".
    h.DownloadFinished("https://x/a", first, {});
    h.DownloadFinished("https://x/a", second, {});
    // A declined download and one its listener moved give the name back.
    auto off = d.w->Page()->OnWillDownload([](DownloadEvent& e) { e.PreventDefault(); });
    EXPECT_EQ(h.DownloadStarted("https://x/a", "a.txt"), "");
    off();
    off = d.w->Page()->OnWillDownload([&](DownloadEvent& e) { e.Path = dir / "moved.txt"; });
    EXPECT_EQ(h.DownloadStarted("https://x/a", "a.txt"), dir / "moved.txt");
    off();
    // Neither the declined nor the moved download got a finished call, so a.txt is free again only
    // if DownloadStarted itself gave it back.
    EXPECT_EQ(h.DownloadStarted("https://x/a", "a.txt"), dir / "a.txt");
    h.DownloadFinished("https://x/a", dir / "a.txt", {});

    // Two scheme downloads of one name, both writing while the other has begun.
    std::latch started(2);
    auto both = [&](httpserve::ResponseWriter& rw, httpserve::Request& r) {
      // The query is the body, which tells the two downloads apart although they share a handler
      // and a file name.
      rw.Write(r.URL.RawQuery);
      // Each handler stops here until the other has also made its first write, so the downloads
      // are certain to overlap. Run one after the other, the first would wait forever.
      started.arrive_and_wait();
      for (int i = 0; i < 100; ++i) rw.Write(r.URL.RawQuery);
    };
    size_t before = d.done.size();
    d.start(both, "orvo://localhost/same.txt?one");
    d.start(both, "orvo://localhost/same.txt?two");
    // Both tasks have returned after this, so nothing uses the latch any more when the scope ends.
    d.wait(before + 2);
    std::map<std::string, std::string> files;
    for (size_t i = before; i < d.done.size(); ++i) {
      const Download& done = d.done[i];
      EXPECT_FALSE(done.Err);
      files[done.Path] = base::ReadFile(done.Path).value_or("");
    }
    std::string one, two;
    // One write before the latch and 100 after it make 101 repeats.
    for (int i = 0; i < 101; ++i) one += "one", two += "two";
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files.contains(dir / "same.txt"));
    EXPECT_TRUE(files.contains(dir / "same (2).txt"));
    std::set<std::string> contents;
    for (const auto& [path, content] : files) contents.insert(content);
    // Which download gets same.txt depends on timing, so the contents are compared as a set. Bytes
    // mixed between the files would match neither string.
    EXPECT_EQ(contents, (std::set<std::string>{one, two}));
  });
}

}  // namespace
}  // namespace orvo
