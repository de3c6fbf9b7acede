/*
 * Exercises composer drafts from adding and uploading to sending and drawing, against an App whose
 * background tasks are held in a queue. A test adds items, then either runs the queue on its own
 * thread or moves a task to a real thread when that task has to block. Results come back through
 * uiUpdate at once, so the draft can be checked as soon as the task has ended. Retry waits run on
 * a fake clock, and the strip is checked by building one frame and collecting its texts and
 * labels.
 */
#include "apps/mac/chat/draft_attachments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/chat/session_files.h"
#include "apps/mac/chat/thumbnails.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/views/deferred_texts.h"
#include "base/files.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/pictures/picture_files_test_support.h"

namespace kuvo::mac {
namespace {

namespace fs = std::filesystem;
namespace pics = orvo::ui::testing;

// The application's background work is kept here and run on the test's
// thread when asked, so that results land (through uiUpdate, at once while
// there is no main window) where the test can look at them.
class DraftAttachments : public testing::appFixture {
 protected:
  // From holdDispatch() on, tasks wait in queued, so an item stays in its uploading state until
  // the test lets its task run.
  void SetUp() override {
    appFixture::SetUp();
    make();
    holdDispatch();
  }
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = home + "/files/" + name;
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The root has to be set before anything is added: addPath and addBytes choose their way of
  // sending by it, and upload copies it when it starts.
  std::shared_ptr<attachDraft> localDraft() {
    std::shared_ptr<attachDraft> d = app->attachFor("session:s1");
    d->local = home + "/store";
    return d;
  }
};

// A status of 503 carried as payload is what makes the upload treat the engine as unreachable and
// try again.
base::Error engine503() {
  zibapi::Error e;
  e.Status = 503;
  return base::Error::WithPayload(e, "zibapi: 503 Service Unavailable");
}

TEST_F(DraftAttachments, TwentyItemsAndTheOverLimitLine) {
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  EXPECT_EQ(app->attachFor("chat"), d) << "one draft per identity";
  EXPECT_NE(app->attachFor("task:1"), d);
  // None of these uploads is ever run, which shows that items without an id count toward the limit
  // too.
  for (int i = 0; i < 20; ++i) app->addBytes(d, "n" + std::to_string(i) + ".txt", "x");
  EXPECT_EQ(d->items.size(), 20u);
  EXPECT_TRUE(d->note.empty());
  app->addBytes(d, "21.txt", "x");
  EXPECT_EQ(d->items.size(), 20u);
  EXPECT_EQ(d->note, keepM1Text("attachLimit", {{"count", 20}}));
  EXPECT_EQ(sayM1Text(d->note), locales::AttachLimit(20));
  d->remove(d->items.front().key);
  EXPECT_TRUE(d->note.empty());

  std::shared_ptr<attachDraft> restored = app->attachFor("task:2");
  std::vector<std::string> ids;
  for (int i = 0; i < 21; ++i) ids.push_back("id" + std::to_string(i));
  // Restoring skips the limit: 21 pictures and 2 files make 23 items, 3 over.
  app->restore(restored, ids,
               {{.ID = "f1", .Name = "a.pdf", .Size = 3}, {.ID = "f2", .Name = "b"}});
  ASSERT_EQ(restored->items.size(), 23u);
  EXPECT_EQ(restored->overLimitText(), locales::AttachOverLimit(20, 3));
  EXPECT_FALSE(restored->ready());
  EXPECT_TRUE(restored->items[0].image);
  EXPECT_EQ(restored->items[22].name, "b");
  EXPECT_EQ(restored->items[22].id, "f2");
  // The first 20 items are all restored pictures with ids, so cutting the list to them makes the
  // draft ready again.
  restored->items.resize(20);
  EXPECT_TRUE(restored->overLimitText().empty());
  EXPECT_TRUE(restored->ready());
}

TEST_F(DraftAttachments, RefusedFilesLeaveANote) {
  std::string folder = home + "/files/folder";
  fs::create_directories(folder);
  // Opening a pipe for reading would block without a writer, so this case also shows that addPath
  // refuses it before opening it.
  std::string fifo = home + "/files/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct tc {
    std::string path, note;
  } cases[] = {
      {home + "/files/missing.txt", keepM1Text("attachReadFailed", {{"name", "missing.txt"}})},
      {folder, keepM1Text("attachReadFailed", {{"name", "folder"}})},
      {fifo, keepM1Text("attachReadFailed", {{"name", "pipe"}})},
      {file("empty.txt", ""), keepM1Text("attachEmptyFile", {{"name", "empty.txt"}})},
      {file(".uuremote_photo.jpg", ""), keepM1Text("attachUUPlaceholder")},
  };
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  for (const tc& c : cases) {
    app->addPath(d, c.path);
    EXPECT_TRUE(d->items.empty()) << c.path;
    EXPECT_EQ(d->note, c.note) << c.path;
  }
  std::string link = home + "/files/link.txt";
  fs::create_symlink(file("real.txt", "abc"), link);
  app->addPath(d, link);
  ASSERT_EQ(d->items.size(), 1u) << "a link to a regular file is followed";
  // The name is the link's own, while the size below is that of the file it points to.
  EXPECT_EQ(d->items[0].name, "link.txt");
  EXPECT_EQ(d->items[0].size, 3);
  EXPECT_TRUE(d->note.empty());
}

TEST_F(DraftAttachments, ThumbnailsUpToEightMebibytes) {
  std::string jpeg = pics::encodeTestJPEG(880, 320, pics::blockPicture(880, 320));
  ASSERT_LT(jpeg.size(), size_t(kThumbFileMaxBytes));
  // Zero bytes after the picture's end do not disturb decoding, so the file can be brought to
  // exactly 8388608 bytes and still be a valid picture.
  std::string exact = jpeg + std::string(kThumbFileMaxBytes - jpeg.size(), '\0');
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  app->addPath(d, file("exact.jpg", exact));
  // The capital extension still counts as a picture's, so it is the one extra byte alone that
  // denies the thumbnail.
  app->addPath(d, file("over.JPG", exact + '\0'));
  app->addPath(d, file("picture.txt", jpeg));
  ASSERT_EQ(d->items.size(), 3u);
  EXPECT_TRUE(d->items[0].image);
  // Fitting 880 by 320 into 440 by 320 halves the width, and the height follows to 160 to keep the
  // proportions.
  EXPECT_EQ(d->items[0].thumb.Size(), std::make_pair(440, 160));
  EXPECT_EQ(d->items[0].size, kThumbFileMaxBytes);
  EXPECT_FALSE(d->items[1].image) << "one byte over: attached as a file";
  EXPECT_FALSE(d->items[1].thumb);
  EXPECT_FALSE(d->items[2].image) << "not an image name";

  app->addBytes(d, "Pasted image.png", pics::encodeTestPNG(4, 2, pics::blockPicture(4, 2)));
  // For bytes the content decides and not the name, so these words fail to decode and stay a plain
  // file.
  app->addBytes(d, "notes.txt", "plain words");
  EXPECT_TRUE(d->items[3].image);
  ASSERT_TRUE(d->items[3].load);
  EXPECT_EQ(d->items[3].load(base::Background()).value().size(),
            pics::encodeTestPNG(4, 2, pics::blockPicture(4, 2)).size());
  EXPECT_FALSE(d->items[4].image);
}

// A dropped link is followed to its file, for the picture as for the upload.
TEST_F(DraftAttachments, ALinkToAPictureGetsItsThumbnail) {
  std::string link = home + "/files/link.png";
  fs::create_symlink(file("real.png", pics::encodeTestPNG(4, 2, pics::blockPicture(4, 2))), link);
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  app->addPath(d, link);
  ASSERT_EQ(d->items.size(), 1u);
  EXPECT_TRUE(d->items[0].image);
  // A picture smaller than the thumbnail box keeps its size and is not enlarged.
  EXPECT_EQ(d->items[0].thumb.Size(), std::make_pair(4, 2));
}

TEST_F(DraftAttachments, LocalDraftsStoreAndRemoveSessionFiles) {
  std::shared_ptr<attachDraft> d = localDraft();
  app->addBytes(d, "notes.txt", "hello");
  app->addPath(d, file("plan.md", "# plan"));
  runQueued();
  ASSERT_EQ(d->items.size(), 2u);
  for (const attachItem& i : d->items) {
    EXPECT_TRUE(underRoot(d->local, i.id)) << i.id;
    EXPECT_TRUE(i.err.empty()) << i.err;
  }
  // The id of a stored item is a path that can be read directly.
  EXPECT_EQ(*base::ReadFile(d->items[1].id), "# plan");
  std::string stored = d->items[0].id;
  d->remove(d->items[0].key);
  EXPECT_FALSE(base::PathExists(stored));

  // An engine attachment that was uploaded is only dropped from the draft.
  std::shared_ptr<attachDraft> chat = app->attachFor("chat");
  std::string kept = file("kept.txt", "k");
  // The id is deliberately the path of a real file. The draft has no local root, so remove() must
  // not take the id for a path and delete it.
  app->restore(chat, {}, {{.ID = kept, .Name = "kept.txt"}});
  chat->remove(chat->items[0].key);
  EXPECT_TRUE(chat->items.empty());
  EXPECT_TRUE(base::PathExists(kept));
}

// A file removed from a session's draft while its copy was being made does
// not stay in the store unseen.
TEST_F(DraftAttachments, RemovingALocalFileWhileItIsStoredLeavesNoCopy) {
  std::shared_ptr<attachDraft> d = localDraft();
  app->addBytes(d, "notes.txt", "hello");
  app->addPath(d, file("plan.md", "# plan"));
  ASSERT_EQ(queued.size(), 2u);
  // Removed before its task has started. The task still makes the copy, since storing does not
  // look at the context, then sees the cancellation and deletes the copy again.
  d->remove(d->items[1].key);
  runQueued();
  ASSERT_EQ(d->items.size(), 1u);
  std::vector<std::string> stored;
  // Walks the whole store, so a leftover copy is found in whatever folder it lies.
  for (const auto& e : fs::recursive_directory_iterator(d->local)) {
    if (e.is_regular_file()) stored.push_back(e.path().string());
  }
  EXPECT_EQ(stored, std::vector<std::string>{d->items[0].id});
}

TEST_F(DraftAttachments, RemovingAnUploadCancelsItSilently) {
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  // Put in by hand so that upload can be given a send function of the test's own.
  d->items.push_back({.key = ++d->next, .name = "big.zip"});
  int64_t key = d->next;
  std::atomic<bool> sawCancel = false;
  app->upload(d, key, [&](const base::Context& ctx) -> base::Result<zibapi::Attachment> {
    // Blocks until the item is removed. If the removal comes first, the wait ends at once, so the
    // test does not depend on which thread is faster.
    ctx.Wait();
    sawCancel = base::Is(ctx.Err(), base::ErrCanceled());
    return base::Fail(ctx.Err());
  });
  ASSERT_EQ(queued.size(), 1u);
  // A real thread is needed because this send returns only after remove(), which the test's thread
  // has yet to call.
  std::thread uploading(std::move(queued.front()));
  queued.clear();
  d->remove(key);
  // Joined before the checks, and before the locals that the send function holds by reference go
  // away.
  uploading.join();
  EXPECT_TRUE(sawCancel);
  EXPECT_TRUE(d->items.empty());
  EXPECT_TRUE(d->note.empty());
}

// Counts the tries and plays the waits on the fake clock. The failures column says how many calls
// fail before one would succeed, so 3 still ends well on the fourth try while 4 uses up all the
// tries.
TEST_F(DraftAttachments, UnreachableEngineRetriedAtTwoFourAndEightSeconds) {
  struct tc {
    const char* name;
    int failures;
    base::Error failure;
    int wantCalls;
    bool wantID;
  } cases[] = {
      {"three 503s then success", 3, engine503(), 4, true},
      {"a fourth 503 fails", 4, engine503(), 4, false},
      {"a transport failure is retried", 1,
       zibapi::NewTransportError(base::Error::New("connection refused")), 2, true},
      {"another failure fails at once", 1, base::Error::New("not connected"), 1, false},
  };
  for (const tc& c : cases) {
    // A draft of its own for each case, so that items[0] is the item of this case.
    std::shared_ptr<attachDraft> d = app->attachFor(std::string("retry:") + c.name);
    d->items.push_back({.key = ++d->next, .name = "a.txt"});
    // Shared because the send function is copied into the item and the task; a plain counter would
    // be counted in a copy.
    auto calls = std::make_shared<std::atomic<int>>(0);
    base::TimePoint start = clock.Now();
    app->upload(d, d->next, [=](const base::Context&) -> base::Result<zibapi::Attachment> {
      if ((*calls)++ < c.failures) return base::Fail(c.failure);
      return zibapi::Attachment{.ID = "uploaded"};
    });
    std::thread uploading(std::move(queued.front()));
    queued.clear();
    // Each try after the first waits on the fake clock: 2 s, 4 s, 8 s.
    const int waits[] = {2, 4, 8};
    for (int i = 0; i < c.wantCalls - 1; ++i) {
      // Waits until the upload is asleep on the clock. Advancing earlier would let the time pass
      // before the sleep began, and the thread would then never wake.
      clock.BlockUntilPending(1);
      clock.Advance(std::chrono::seconds(waits[i]));
    }
    uploading.join();
    EXPECT_EQ(*calls, c.wantCalls) << c.name;
    const attachItem& item = d->items[0];
    EXPECT_EQ(!item.id.empty(), c.wantID) << c.name;
    if (!c.wantID) {
      EXPECT_EQ(item.err, c.failure.Message()) << c.name;
    }
    if (c.failures == 3) {
      // The sum of all three waits: 2 + 4 + 8.
      EXPECT_EQ(clock.Now() - start, std::chrono::seconds(14)) << c.name;
    }
  }
}

TEST_F(DraftAttachments, TooLargeForTheStoreSaysSo) {
  std::shared_ptr<attachDraft> d = localDraft();
  d->items.push_back({.key = ++d->next, .name = "huge.bin"});
  app->upload(d, d->next, [](const base::Context&) -> base::Result<zibapi::Attachment> {
    // This error does not count as an unreachable engine, so no wait follows and the queue can run
    // on the test's own thread.
    return base::Fail(errSessionFileTooLarge());
  });
  runQueued();
  EXPECT_EQ(d->items[0].err, keepM1Text("sessionFilesTooLarge"));
  EXPECT_EQ(sayM1Text(d->items[0].err), locales::SessionFilesTooLarge());
}

TEST_F(DraftAttachments, PasteTakesFilesBeforeAPicture) {
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  std::string png = pics::encodeTestPNG(2, 2, pics::blockPicture(2, 2));
  auto none = [] { return std::vector<std::string>{}; };
  auto noPicture = [] { return std::string(); };
  // With neither files nor a picture the paste is not taken and the draft stays untouched.
  EXPECT_FALSE(app->pastedFrom(d, none, noPicture));
  EXPECT_TRUE(d->items.empty());
  std::string path = file("a.txt", "a");
  // Both are on offer here; the single item that results is the file, so the picture was left
  // alone.
  EXPECT_TRUE(app->pastedFrom(
      d, [&] { return std::vector<std::string>{path}; }, [&] { return png; }));
  ASSERT_EQ(d->items.size(), 1u);
  EXPECT_EQ(d->items[0].name, "a.txt");
  EXPECT_TRUE(app->pastedFrom(d, none, [&] { return png; }));
  ASSERT_EQ(d->items.size(), 2u);
  EXPECT_EQ(d->items[1].name, "Pasted image.png");
  EXPECT_TRUE(d->items[1].image);
}

TEST_F(DraftAttachments, TakePutBackAndSentFrom) {
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  for (std::string id : {"a", "", "b", "c"}) d->items.push_back({.key = ++d->next, .id = id});
  EXPECT_FALSE(d->ready()) << "one is still uploading";
  // The ids are listed out of order and with an empty one: the items come back in draft order, and
  // the one still uploading is not matched by the empty id.
  std::vector<attachItem> taken = d->take({"c", "a", ""});
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].id, "a");
  EXPECT_EQ(taken[1].id, "c");
  EXPECT_EQ(d->ids(), (std::vector<std::string>{"", "b"}));
  d->putBack(std::move(taken));
  // The taken items return to the front, not to their old places: "c" now stands before the
  // uploading item.
  EXPECT_EQ(d->ids(), (std::vector<std::string>{"a", "c", "", "b"}));

  d->note = "refused";
  std::string text = "  hello \n";
  // The text differs from what was sent only in surrounding space, so it is cleared. Of the items
  // "a" and "b" go, while "c", which was not sent, and the unfinished one stay.
  app->sentFrom("chat", text, "hello", {"a", "b"});
  EXPECT_EQ(text, "");
  EXPECT_EQ(d->ids(), (std::vector<std::string>{"c", ""}));
  EXPECT_TRUE(d->note.empty());
  text = "typed since";
  // The text no longer matches what was sent, so it must survive.
  app->sentFrom("chat", text, "hello", {});
  EXPECT_EQ(text, "typed since");
}

TEST(DraftAttachmentTexts, SizesNamesAndLines) {
  // The expected lines below contain English words, so the language is fixed for this test.
  locales::ScopedLocale locale("en");
  struct sizeCase {
    int64_t n;
    const char* want;
  } sizes[] = {{0, "0 B"},
               {1023, "1023 B"},
               {1024, "1 KB"},
               {1048575, "1023 KB"},
               {1048576, "1.0 MB"},
               {1073741823, "1024.0 MB"},
               {1073741824, "1.0 GB"},
               {int64_t{5} << 30, "5.0 GB"}};
  for (const sizeCase& c : sizes) EXPECT_EQ(humanSize(c.n), c.want) << c.n;

  struct nameCase {
    const char* name;
    bool want;
  } names[] = {{"a.PNG", true}, {"b.jpeg", true},        {"c.webp", true},
               {"d.gif", true}, {"e.jpg", true},         {"f.svg", false},
               {"png", false},  {"dir.png/file", false}, {"", false}};
  for (const nameCase& c : names) EXPECT_EQ(imageName(c.name), c.want) << c.name;

  EXPECT_EQ(
      withAttachments("  see these ", 2, {{.Name = "a.pdf", .Size = 2048}}, {0, 1, 3}),
      "  see these \n📎 a.pdf · 2 KB\n🖼 2 images\n📎 1 attachment\n📎 3 attachments");
  EXPECT_EQ(withAttachments(" ", 1, {}, {}), "🖼 1 image");
}

TEST_F(DraftAttachments, HugePictureHeadersStayPlainFiles) {
  // A header declaring 50,000 x 50,000 pixels, with its checksum made good.
  std::string png = pics::encodeTestPNG(1, 1, {1, 2, 3, 4});
  // Width and height are big-endian numbers at bytes 16 and 20 of a PNG. The bytes 0, 0, 0xc3,
  // 0x50 make 195 * 256 + 80 = 50,000.
  for (size_t at : {16u, 20u}) {
    png[at] = 0, png[at + 1] = 0, png[at + 2] = static_cast<char>(0xc3),
    png[at + 3] = static_cast<char>(0x50);
  }
  uint32_t crc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  app->addBytes(d, "Pasted image.png", png);
  ASSERT_EQ(d->items.size(), 1u);
  // The picture is refused for a thumbnail but the item is still attached.
  EXPECT_FALSE(d->items[0].image);
  EXPECT_FALSE(d->items[0].thumb);
}

// Texts and accessible labels of a built tree, in order.
void collectStrip(const orvo::ui::node* n, std::vector<std::string>& out) {
  // Walks the siblings in a loop and the children by recursion, so a node's own text comes before
  // those inside it.
  for (; n != nullptr; n = n->next) {
    if (!n->text.empty()) out.push_back(n->text);
    if (!n->extra().label.empty()) out.push_back("label " + n->extra().label);
    if (n->extra().widget == "Spinner") out.push_back("spinner");
    collectStrip(n->first, out);
  }
}

// The texts and labels of the draft's strip, built in a frame of its own.
std::vector<std::string> stripSeen(App& app, const std::shared_ptr<attachDraft>& d) {
  orvo::ui::frametest::recordingHost host;
  orvo::ui::node* root = nullptr;
  auto rt = orvo::ui::frametest::testRuntime(
      [&](orvo::ui::context& c) {
        orvo::ui::Context ctx = orvo::ui::makeContext(&c);
        orvo::ui::Column(ctx).Children([&] {
          app.attachStrip(ctx, d);
          // Taken while the frame is being built; the tree is read after runFrame, while the
          // runtime is still alive.
          root = ctx.Root().node();
        });
      },
      host);
  rt->runFrame();
  std::vector<std::string> seen;
  if (root != nullptr) collectStrip(root->first, seen);
  return seen;
}

TEST_F(DraftAttachments, StripShowsChipsStatesAndNotes) {
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  app->setFront(true);
  auto send = [](const base::Context&) -> base::Result<zibapi::Attachment> {
    return zibapi::Attachment{.ID = "again"};
  };
  // The three items stand for the three states: failed with a send function to retry, still
  // uploading because id and err are empty, and finished with a thumbnail.
  d->items.push_back({.key = 1, .name = "a.txt", .size = 2048, .err = "refused", .send = send});
  d->items.push_back({.key = 2, .name = "b.txt"});
  d->items.push_back({.key = 3, .name = "c.png", .size = 5, .image = true, .id = "c"});
  d->items[2].thumb = *thumbnailIn(pics::encodeTestPNG(4, 4, pics::blockPicture(4, 4)), 440, 320);
  d->note = keepM1Text("attachEmptyFile", {{"name", "e.txt"}});

  std::vector<std::string> seen = stripSeen(*app, d);
  auto has = [&](const std::string& s) {
    return std::find(seen.begin(), seen.end(), s) != seen.end();
  };
  EXPECT_TRUE(has("a.txt"));
  EXPECT_TRUE(has(humanSize(2048)));
  EXPECT_TRUE(has("label " + locales::AttachRetry("a.txt")));
  EXPECT_TRUE(has("spinner")) << "b.txt still uploads";
  EXPECT_TRUE(has("label " + locales::AttachView("c.png")));
  // An err that is plain text and not a stored note is shown as it is, after the item's name.
  EXPECT_TRUE(has("a.txt: refused"));
  EXPECT_TRUE(has(locales::AttachEmptyFile("e.txt")));
  EXPECT_FALSE(has("label " + locales::AttachRemove("a.txt"))) << "only while hovered";

  // With no items and no note the strip builds nothing at all.
  EXPECT_TRUE(stripSeen(*app, app->attachFor("empty")).empty());
}

// A picture put back from the engine has no name of its own: until its
// thumbnail comes, and when it never does, its chip calls it an image.
TEST_F(DraftAttachments, ARestoredPictureWithoutAThumbnailIsCalledAnImage) {
  locales::ScopedLocale locale("en");
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  app->restore(d, {"0123456789abcdef0123456789abcdef"}, {});
  // Dropping the task leaves the item as restore() made it, with an id but without name or
  // thumbnail.
  queued.clear();  // the download of its thumbnail never comes back

  std::vector<std::string> seen = stripSeen(*app, d);
  EXPECT_NE(std::find(seen.begin(), seen.end(), locales::AttachImage()), seen.end());
}

}  // namespace
}  // namespace kuvo::mac
