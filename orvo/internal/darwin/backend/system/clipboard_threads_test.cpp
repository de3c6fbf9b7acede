// The pasteboard clipboard over the stand-in's general pasteboard, which tests
// also use as other applications would.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/system/clipboard.h"
#include "orvo/internal/darwin/backend/system/pasteboard_types.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/png/png.h"
#include "standin/appkit/panels.h"
#include "standin/appkit/pasteboard.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

using standin::appkit::CopyAsOtherApplication;
using standin::appkit::PasteAsOtherApplication;
using testing::theBackend;

// Each test works on the one backend and pasteboard of the process, so what a test leaves there
// would be visible to the next; SetUp and TearDown both empty it. The counters are members, and
// since gtest makes a new fixture object for each test they start at zero.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Initialised, so that work posted to the main thread runs when the loop does.
    testing::theHandler();
    cb().Clear();
  }
  // Whatever a test left on the pasteboard goes while its counters live.
  void TearDown() override {
    // Close lets go of this process's current source, but flushed text and another application's
    // copy survive it, so Clear follows to empty the pasteboard itself.
    cb().Close();
    cb().Clear();
  }

  static platform::Clipboard& cb() { return *theBackend().Clipboard(); }

  // A released callback counting its calls into count.
  std::function<void()> counting(int& count) {
    // Holds count by reference, so the counter must live until the source is released. The
    // fixture's counters do, and a local one works when the write itself releases, as an empty
    // write does.
    return [&count] { ++count; };
  }
  // One item of lazy text whose provider counts its runs.
  transfer::Data lazyText(std::string text) {
    // The provider writes to the fixture through this and must not run after the test has ended.
    // The text is copied into it, since the bytes are asked for long after this function returned.
    return transfer::New({transfer::NewItem(
        {transfer::Lazy(transfer::kText, [this, text]() -> base::Result<std::string> {
          ++provided;
          return text;
        })})});
  }
  // Tests take one count before and one after the step they check and compare the two, so earlier
  // messages to the pasteboard do not matter.
  static std::size_t pasteboardCalls(std::string_view selector) {
    Id pb = send(classNamed("NSPasteboard"), "generalPasteboard");
    return standin::darwin::ObjectAt(pb).CallsTo(selector).size();
  }

  int provided = 0;
  int firstReleased = 0;
  int secondReleased = 0;
};

// Four reads follow one write, two by another application and two by this process, and together
// they may run the provider once. The bytes made for the first read must therefore serve the later
// ones on both paths.
TEST_F(ClipboardTest, WritesStayLazyAndAProviderRunsAtMostOncePerWrite) {
  ASSERT_TRUE(cb().WriteData(lazyText("lazy"), counting(firstReleased)).has_value());
  // The write has announced the type by now, but nobody has asked for its bytes.
  EXPECT_EQ(provided, 0);
  EXPECT_EQ(PasteAsOtherApplication("public.utf8-plain-text"), "lazy");
  EXPECT_EQ(PasteAsOtherApplication("public.utf8-plain-text"), "lazy");
  EXPECT_EQ(cb().ReadText(), "lazy");
  EXPECT_EQ(cb().ReadData({"text/plain"})->Read(transfer::kText).value(), "lazy");
  EXPECT_EQ(provided, 1);
  // Reading is not releasing: the source stays current however often it was read.
  EXPECT_EQ(firstReleased, 0);
}

// Separate counters show which source was let go: the second write must run the first callback and
// leave its own pending.
TEST_F(ClipboardTest, ASecondWriteReleasesTheFirstOnlyAndAnEmptyWriteClearsAndReleasesOnce) {
  ASSERT_TRUE(cb().WriteData(transfer::TextData("one"), counting(firstReleased)).has_value());
  ASSERT_TRUE(cb().WriteData(transfer::TextData("two"), counting(secondReleased)).has_value());
  EXPECT_EQ(firstReleased, 1);
  EXPECT_EQ(secondReleased, 0);
  EXPECT_EQ(cb().ReadText(), "two");

  int emptyReleased = 0;
  // An item without representations offers no type, so this write succeeds by clearing. Its
  // callback runs before WriteData returns, together with that of the source it replaces.
  ASSERT_TRUE(
      cb().WriteData(transfer::New({transfer::NewItem({})}), counting(emptyReleased)).has_value());
  EXPECT_EQ(emptyReleased, 1);
  EXPECT_EQ(secondReleased, 1);
  EXPECT_TRUE(cb().AvailableFormats().empty());
  EXPECT_TRUE(cb().Formats().empty());
}

TEST_F(ClipboardTest, ARefusedWriteReturnsItsErrorAndNeverReleases) {
  // Applies to one write; the write of "after" below succeeds.
  standin::appkit::RefuseNextPasteboardWrite();
  base::Result<void> refused = cb().WriteData(lazyText("x"), counting(firstReleased));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Message(), "orvo: cannot write pasteboard items");
  // The refused data must not linger as the current source, or Formats would still answer
  // text/plain.
  EXPECT_TRUE(cb().Formats().empty());
  // A later write releases whatever source was current. That firstReleased stays 0 afterwards
  // shows the refused one was not kept for a late release.
  ASSERT_TRUE(cb().WriteData(transfer::TextData("after"), nullptr).has_value());
  EXPECT_EQ(firstReleased, 0);
  EXPECT_EQ(provided, 0);
}

TEST_F(ClipboardTest, AnImageThatIsNoPNGLeavesThePasteboardAlone) {
  cb().WriteText("kept");
  // The change count tells whether anybody cleared or wrote the pasteboard. Comparing it catches a
  // clear made before the bytes were checked, which an error message alone would not show.
  std::int64_t before = standin::appkit::PasteboardChangeCount();
  base::Result<void> written = cb().WriteImage({'n', 'o', 't'});
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().Message(), "orvo: invalid image data");
  EXPECT_EQ(standin::appkit::PasteboardChangeCount(), before);
  EXPECT_EQ(cb().ReadText(), "kept");

  // One pixel of four channel bytes. The PNG must come back byte for byte, without being encoded
  // anew.
  base::Result<std::string> png = png::Encode(1, 1, std::vector<uint8_t>{1, 2, 3, 255});
  ASSERT_TRUE(cb().WriteImage({png->begin(), png->end()}).has_value());
  EXPECT_EQ(cb().ReadImage(), platform::Bytes(png->begin(), png->end()));
}

// Content that exists but offers none of the asked formats is an error, not an empty answer.
TEST_F(ClipboardTest, TextAnswersNoFiles) {
  CopyAsOtherApplication({{{"public.utf8-plain-text", "just text"}}});
  base::Result<transfer::Data> files =
      cb().ReadData({std::string(transfer::kFileList), std::string(transfer::kURIList)});
  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error().Message(), "transfer: representation unavailable");
}

TEST_F(ClipboardTest, AURIListOffersThePrivateTypeAndOneTrimmedURL) {
  ASSERT_TRUE(cb().WriteData(transfer::New({transfer::NewItem({transfer::Bytes(
                                 transfer::kURIList, "  https://a.example/x \nhttps://b/\n")})}),
                             nullptr)
                  .has_value());
  EXPECT_EQ(cb().AvailableFormats(),
            (std::vector<std::string>{std::string(kURIListType), "public.url"}));
  EXPECT_EQ(PasteAsOtherApplication("public.url"), "https://a.example/x");
  EXPECT_EQ(PasteAsOtherApplication(kURIListType), "  https://a.example/x \nhttps://b/\n");
}

TEST_F(ClipboardTest, AFileListReadsBackInTheSameProcessWithoutThePasteboard) {
  base::Result<transfer::Data> files = transfer::FileData({"/tmp/a b.txt", "/tmp/c"});
  ASSERT_TRUE(cb().WriteData(*files, nullptr).has_value());
  // Two files still give one set of types: the file URL, both private lists that can carry every
  // path, and the plain URL.
  EXPECT_EQ(cb().AvailableFormats(),
            (std::vector<std::string>{"public.file-url", std::string(kFileListType),
                                      std::string(kURIListType), "public.url"}));
  // Counted after AvailableFormats, so that its own questions to the pasteboard are not mistaken
  // for those of the read.
  std::size_t itemReads = pasteboardCalls("pasteboardItems");
  std::size_t dataReads = pasteboardCalls("dataForType:");
  base::Result<transfer::Data> read = cb().ReadData({std::string(transfer::kFileList)});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Files().value(), (std::vector<std::string>{"/tmp/a b.txt", "/tmp/c"}));
  // Neither items nor bytes were fetched, so the answer came from the source kept in this process.
  EXPECT_EQ(pasteboardCalls("pasteboardItems"), itemReads);
  EXPECT_EQ(pasteboardCalls("dataForType:"), dataReads);
}

TEST_F(ClipboardTest, AnotherApplicationsCopyReplacesTheSourceAndReleasesIt) {
  ASSERT_TRUE(cb().WriteData(lazyText("mine"), counting(firstReleased)).has_value());
  CopyAsOtherApplication({{{"public.html", "<b>x</b>"}, {"public.utf8-plain-text", "x"}}});
  EXPECT_EQ(cb().Formats(), (std::vector<transfer::Format>{"text/html", "text/plain"}));
  // Checked after Formats, so the test holds whether the release happens with the foreign copy or
  // when this process next looks at the pasteboard.
  EXPECT_EQ(firstReleased, 1);
  // A source can be replaced without its bytes ever having been made.
  EXPECT_EQ(provided, 0);
  EXPECT_EQ(cb().ReadHTML(), "<b>x</b>");
  // Nothing of this process is left to flush.
  EXPECT_TRUE(cb().Flush().has_value());
  // Flush with no current source succeeds and must leave the other application's content as it is.
  EXPECT_EQ(cb().ReadText(), "x");
}

// The picture is a red pixel followed by a blue one. Width 2 and a first pixel of 255, 0, 0, 255
// show that size, channel order and alpha survive the conversion.
TEST_F(ClipboardTest, TIFFListsAndReadsAsPNG) {
  std::string tiff = standin::appkit::TiffOf(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  CopyAsOtherApplication({{{"public.tiff", tiff}}});
  EXPECT_EQ(cb().Formats(), (std::vector<transfer::Format>{"image/png"}));
  base::Result<transfer::Data> read = cb().ReadData({"image/png"});
  ASSERT_TRUE(read.has_value());
  base::Result<png::Picture> picture = png::Decode(read->Read(transfer::kPNG).value());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->Width, 2);
  EXPECT_EQ(std::vector<uint8_t>(picture->Pixels.begin(), picture->Pixels.begin() + 4),
            (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(cb().ReadImage().size(), read->Read(transfer::kPNG)->size());

  // The type alone makes the pasteboard promise an image; the bytes fail in conversion. ReadData
  // can report that, while ReadImage has no error to return and answers empty.
  CopyAsOtherApplication({{{"public.tiff", "no tiff at all"}}});
  base::Result<transfer::Data> broken = cb().ReadData({"image/png"});
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().Message(), "orvo: cannot convert clipboard image");
  EXPECT_TRUE(cb().ReadImage().empty());
}

// The units are given as single chars because the text contains zero bytes, which would end a
// plain string literal. The leading FF FE sets the byte order and must not appear in the result.
// The last four bytes are the surrogate pair D83D DE00, which has to join into the one character
// U+1F600.
TEST_F(ClipboardTest, UTF16TextReadsAsUTF8) {
  // "Grüße 😀" in UTF-16, little-endian, the external form with its mark.
  std::string units = {'\xFF', '\xFE', 'G', 0,   'r', 0,      '\xFC', 0,      '\xDF',
                       0,      'e',    0,   ' ', 0,   '\x3D', '\xD8', '\x00', '\xDE'};
  CopyAsOtherApplication({{{"public.utf16-external-plain-text", units}}});
  EXPECT_EQ(cb().Formats(), (std::vector<transfer::Format>{"text/plain"}));
  EXPECT_EQ(cb().ReadData({"text/plain"})->Read(transfer::kText).value(), "Grüße 😀");
}

// The limit is 64 << 20 = 67108864 bytes, inclusive. The large representation sits in the second
// item, so one byte more shows that a single oversized one fails the whole read, even though the
// small text before it is fine.
TEST_F(ClipboardTest, ARepresentationOfExactly64MiBIsReadAndOneByteMoreFailsTheRead) {
  std::string big(kMaxClipboardRepresentation, 'a');
  CopyAsOtherApplication({{{"public.utf8-plain-text", "small"}}, {{"public.html", big}}});
  // An empty format list asks for everything on offer.
  base::Result<transfer::Data> read = cb().ReadData({});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Read("text/html")->size(), kMaxClipboardRepresentation);
  big.push_back('a');
  CopyAsOtherApplication({{{"public.utf8-plain-text", "small"}}, {{"public.html", big}}});
  base::Result<transfer::Data> over = cb().ReadData({});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().Message(), "orvo: clipboard representation exceeds 64 MiB");
}

// The first read drops the PNG item instead of answering it empty; the second, without a filter,
// keeps both items.
TEST_F(ClipboardTest, OnlyItemsOfferingTheAskedFormatAreAnswered) {
  base::Result<std::string> png = png::Encode(1, 1, std::vector<uint8_t>{0, 0, 0, 255});
  CopyAsOtherApplication({{{"public.utf8-plain-text", "t"}}, {{"public.png", *png}}});
  base::Result<transfer::Data> read = cb().ReadData({"text/plain"});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Items().size(), 1u);
  EXPECT_EQ(cb().ReadData({})->Items().size(), 2u);
}

// One file-names type is listed as two formats, and the URI list is built from the paths: joined
// by CR LF, with none after the last. A relative name has no file URL, so it fails the read even
// when no format was asked for.
TEST_F(ClipboardTest, FileNamesReadAsTheFileListAndRelativeNamesFail) {
  standin::appkit::CopyFileNamesAsOtherApplication({"/tmp/one", "/tmp/two"});
  EXPECT_EQ(cb().Formats(), (std::vector<transfer::Format>{std::string(transfer::kFileList),
                                                           std::string(transfer::kURIList)}));
  base::Result<transfer::Data> read = cb().ReadData({std::string(transfer::kURIList)});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Read(transfer::kURIList).value(), "file:///tmp/one\r\nfile:///tmp/two");
  standin::appkit::CopyFileNamesAsOtherApplication({"relative"});
  base::Result<transfer::Data> relative = cb().ReadData({});
  ASSERT_FALSE(relative.has_value());
  EXPECT_EQ(relative.error().Message(), "transfer: file path must be absolute: \"relative\"");
}

// Flush has the provider make its bytes at once, after which the source is no longer needed and is
// released. Close then finds nothing of this process to withdraw.
TEST_F(ClipboardTest, FlushMakesTheContentPermanentAndReleasesOnce) {
  ASSERT_TRUE(cb().WriteData(lazyText("kept"), counting(firstReleased)).has_value());
  ASSERT_TRUE(cb().Flush().has_value());
  EXPECT_EQ(provided, 1);
  EXPECT_EQ(firstReleased, 1);
  cb().Close();
  EXPECT_EQ(PasteAsOtherApplication("public.utf8-plain-text"), "kept");

  ASSERT_TRUE(cb().WriteData(lazyText("gone"), counting(secondReleased)).has_value());
  // Without a Flush the promised bytes go with the source: the provider is not run on closing, so
  // provided stays at 1 from the first write.
  cb().Close();
  EXPECT_EQ(secondReleased, 1);
  EXPECT_EQ(PasteAsOtherApplication("public.utf8-plain-text"), std::nullopt);
  EXPECT_EQ(provided, 1);
}

// When HTML is all there is, ReadText answers the markup as written: tags stay and &amp; is not
// turned into &.
TEST_F(ClipboardTest, WriteHTMLThenReadTextAnswersTheMarkup) {
  cb().WriteHTML("<p>a &amp; b</p>");
  EXPECT_EQ(cb().ReadText(), "<p>a &amp; b</p>");
  EXPECT_EQ(cb().ReadHTML(), "<p>a &amp; b</p>");
}

TEST(PasteboardTypes, UnknownFormatsRoundTripWithAndWithoutContentTypes) {
  theBackend();
  for (bool contentTypes : {false, true}) {
    standin::appkit::SetContentTypesAvailable(contentTypes);
    for (std::string format : {"application/x-kuvo-note", "text/x-odd; charset=utf-8"}) {
      // The suffix gives the second pass formats that the first did not use, so a mapping
      // remembered from the first cannot answer for the second.
      if (contentTypes) format += "-ut";
      std::string type = macType(format);
      EXPECT_EQ(macFormat(type), format) << type;
      // Asking again must give the same type, or a reader would look for another name than the
      // writer used.
      EXPECT_EQ(macType(format), type);
    }
  }
  // No macType call went before for this format, so the name has to be recovered from the type
  // itself, by dropping the prefix.
  EXPECT_EQ(macFormat("dyn.mime.text/x-never-written"), "text/x-never-written");
  // The loop ended with content types switched on; the setting belongs to the process and would
  // carry over to later tests.
  standin::appkit::SetContentTypesAvailable(false);
  // Behind the prefix stand the format's bytes in hexadecimal: 74 65 78 74 2f 78 reads "text/x". A
  // lone digit is no whole byte, so the next type comes back unchanged, as an unknown one does.
  EXPECT_EQ(macFormat("dev.orvo.mime.746578742f78"), "text/x");
  EXPECT_EQ(macFormat("dev.orvo.mime.7"), "dev.orvo.mime.7");
  EXPECT_EQ(macFormat("com.example.unknown"), "com.example.unknown");
  EXPECT_EQ(macClipboardFormat("public.utf16-plain-text"), "text/plain");
  EXPECT_EQ(macClipboardFormat("NSFilenamesPboardType"), "application/x-orvo-file-list");
}

// The window services call the platform clipboard on whatever thread they
// run: such calls are carried out on the main thread, while it reads too.
TEST_F(ClipboardTest, CallsFromOtherThreadsRunOnTheMainThreadAndAnswerAtOnceOnceTheLoopStopped) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  // Threads that still have calls to make. The main thread keeps the loop alive until this is
  // zero, because a waiting call is answered by the loop.
  std::atomic<int> running{kThreads};
  std::atomic<int> answered{0};
  // Touched on the main thread alone: filled by a posted task inside Run and joined after it.
  std::vector<std::thread> threads;
  // The main thread reads until every thread is done, then stops the loop,
  // leaving nothing of this test in the queue.
  int mainReads = 0;
  // Posts itself again instead of looping here. The other threads' calls are carried out between
  // two rounds; a plain loop would hold the main thread while they wait for it, and neither side
  // would finish.
  std::function<void()> readOnMain = [&] {
    (void)cb().ReadText();
    ++mainReads;
    if (running.load() > 0) {
      theBackend().post(readOnMain);
      return;
    }
    theBackend().Quit();
  };
  // The threads start once the loop runs.
  theBackend().post([&] {
    for (int t = 0; t < kThreads; ++t) {
      // t is copied because the loop goes on changing it while the threads run; the rest is shared
      // by reference and outlives the join.
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRounds; ++i) {
          std::string text = "t" + std::to_string(t) + "-" + std::to_string(i);
          if (cb().WriteData(transfer::TextData(text), [] {}).has_value()) ++answered;
          // Another thread may have written since, so the text can be anybody's. It is enough that
          // it starts with "t", as every text written here does.
          base::Result<transfer::Data> read = cb().ReadData({"text/plain"});
          if (read.has_value() && read->Read(transfer::kText).value().starts_with("t")) {
            ++answered;
          }
          if (!cb().Formats().empty()) ++answered;
        }
        // Comes after the thread's last call, so the loop is not stopped while one is still
        // waiting.
        --running;
      });
    }
    readOnMain();
  });
  ASSERT_TRUE(theBackend().Run());
  for (std::thread& t : threads) t.join();
  // Three checks a round: 8 * 40 * 3 = 960, so not one call may have failed.
  EXPECT_EQ(answered.load(), kThreads * kRounds * 3);
  EXPECT_GT(mainReads, 0);

  base::Result<void> late;
  // A value ReadText would not give by itself, so the empty answer below proves that the call
  // returned.
  std::string lateText = "unset";
  // Needs its own thread, since a call on the main thread does not have to be passed to the loop.
  // That join returns at all shows the calls do not wait for a loop that has ended.
  std::thread([&] {
    late = cb().WriteData(transfer::TextData("late"), nullptr);
    lateText = cb().ReadText();
  }).join();
  ASSERT_FALSE(late.has_value());
  EXPECT_TRUE(late.error().SameAs(platform::ErrEventLoopStopped()));
  EXPECT_EQ(lateText, "");
}

}  // namespace
}  // namespace orvo::darwin::backend
