/*
 * Checks the transfer payload by building Data from fixed bytes or from lazy providers and reading
 * it back by format, as URLs and as local files. The read tests cover how items combine; the
 * provider tests count calls, because an outcome is made once and then shared by later reads and
 * by copies. Snapshot and Materialize are checked against that same sharing. Provider lambdas
 * capture test locals by reference, so those locals have to outlive the reads. Misuse ends the
 * process, which is why it is tested with death tests.
 */
#include "orvo/transfer/data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "orvo/transfer/file_url.h"

namespace orvo::transfer {
namespace {

// Folds bytes and failure into one string, so that a single EXPECT_EQ covers both; a failed read
// then shows its message in the test output.
std::string readOrError(const Data& data, std::string_view format) {
  base::Result<std::string> bytes = data.Read(format);
  return bytes ? *bytes : "error: " + bytes.error().Message();
}

TEST(Data, ReadJoinsTextAndURLListsButNotOtherFormats) {
  Data texts = New({NewItem({Bytes("text/plain", "one")}), NewItem({Bytes("text/plain", "two")})});
  EXPECT_EQ(readOrError(texts, "text/plain"), "one\ntwo");

  base::Result<Data> files = FileData({"/a", "/b c"});
  ASSERT_TRUE(files.has_value());
  // The lines are joined by CRLF with none after the last, and the space in "/b c" is already
  // escaped.
  EXPECT_EQ(readOrError(*files, "text/uri-list"), "file:///a\r\nfile:///b%20c");
  EXPECT_EQ(readOrError(*files, std::string(kFileList)), "file:///a\r\nfile:///b%20c");

  Data pictures =
      New({NewItem({Bytes("image/png", "first")}), NewItem({Bytes("image/png", "second")})});
  // Two encoded pictures cannot be joined into one, so the first item's bytes are the answer.
  EXPECT_EQ(readOrError(pictures, "image/png"), "first");
  // Formats are matched byte for byte: a difference in case alone makes the format unavailable.
  EXPECT_EQ(readOrError(pictures, "Image/PNG"), "error: transfer: representation unavailable");
  EXPECT_TRUE(base::Is(pictures.Read("text/html").error(), ErrRepresentationUnavailable()));
}

TEST(Data, FormatsAndPreferencesFollowOrder) {
  Data data = New({NewItem({Bytes("text/html", "<b>"), Bytes("text/plain", "b")}),
                   NewItem({Bytes("text/plain", "c"), Bytes("image/png", "p")})});
  // The union over both items in order of first appearance: text/plain of the second item adds no
  // second entry.
  EXPECT_EQ(data.Formats(), (std::vector<Format>{"text/html", "text/plain", "image/png"}));
  // The caller's order decides: image/png wins although the data lists text/plain before it.
  EXPECT_EQ(data.Preferred({"image/png", "text/plain"}), "image/png");
  EXPECT_EQ(data.Preferred({"text/uri-list"}), std::nullopt);
  EXPECT_EQ(data.Items()[1].Formats(), (std::vector<Format>{"text/plain", "image/png"}));
}

TEST(Data, FailingProviderIsCalledOnceAndKeepsItsError) {
  int calls = 0;
  const base::Error failure = base::Error::New("render failed");
  Data data = New({NewItem({Lazy("image/png", [&]() -> base::Result<std::string> {
    ++calls;
    return base::Fail(failure);
  })})});
  // The copy shares the provider's outcome with the original, so reading through it must not add a
  // call.
  Data copy = data;
  for (const Data* reader : {&data, &copy, &data}) {
    base::Result<std::string> bytes = reader->Read("image/png");
    ASSERT_FALSE(bytes.has_value());
    // Is compares against the provider's own error, so a wrapper that lost the cause would fail
    // here.
    EXPECT_TRUE(base::Is(bytes.error(), failure));
  }
  // Three reads, one call: a failure is kept just as a success would be.
  EXPECT_EQ(calls, 1);
}

// An exception must not escape Read; it comes back as an error that carries the text of what().
TEST(Data, ThrowingProviderBecomesErrProviderPanicked) {
  Data data = New({NewItem({Lazy("text/plain", []() -> base::Result<std::string> {
    throw std::runtime_error("index out of range");
  })})});
  base::Result<std::string> bytes = data.Read("text/plain");
  ASSERT_FALSE(bytes.has_value());
  EXPECT_TRUE(base::Is(bytes.error(), ErrProviderPanicked()));
  EXPECT_EQ(bytes.error().Message(), "transfer: provider panicked: index out of range");
  EXPECT_TRUE(base::Is(data.Read("text/plain").error(), ErrProviderPanicked()));
}

TEST(Data, ConcurrentReadersShareOneProviderCall) {
  // Atomic because a broken guarantee would run the provider on several threads at once, and the
  // count must still be right.
  std::atomic<int> calls = 0;
  Data data = New({NewItem({Lazy("text/plain", [&]() -> base::Result<std::string> {
    calls.fetch_add(1);
    return std::string("made");
  })})});
  std::vector<std::thread> readers;
  std::atomic<int> good = 0;
  for (int i = 0; i < 8; ++i) {
    // The threads use data and good by reference, so they are joined before either goes out of
    // scope.
    readers.emplace_back([&] {
      base::Result<std::string> bytes = data.Read("text/plain");
      if (bytes && *bytes == "made") good.fetch_add(1);
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(good.load(), 8);
}

TEST(Data, ReadHandsOutCopies) {
  Data data = TextData("hello");
  base::Result<std::string> first = data.Read("text/plain");
  ASSERT_TRUE(first.has_value());
  (*first)[0] = 'j';
  // The write turned the caller's string into "jello"; the stored bytes must not follow.
  EXPECT_EQ(readOrError(data, "text/plain"), "hello");
}

TEST(Data, URLsSkipCommentsAndBlankLines) {
  // Lines are split at CRLF and trimmed: the spaces around the https URL go, and the comment and
  // the empty line yield no entry.
  Data data = New(
      {NewItem({Bytes("text/uri-list", "# comment\r\n https://a.example/x \r\n\r\nfile:///b")})});
  base::Result<std::vector<std::string>> urls = data.URLs();
  ASSERT_TRUE(urls.has_value());
  EXPECT_EQ(*urls, (std::vector<std::string>{"https://a.example/x", "file:///b"}));
}

TEST(Data, FilesTakesLocalFileURLsOnly) {
  // Entries that are not local files are skipped without failing the call: another scheme, a host
  // other than localhost, an encoded NUL and a drive path. The scheme is matched without regard to
  // case, so the FILE entry stays.
  Data data = New({NewItem(
      {Bytes("text/uri-list",
             "file:///tmp/a\r\n# note\r\nabout:blank\r\nfile://localhost/tmp/b\r\n"
             "file://server/share/c\r\nfile:///tmp/d%00e\r\nFILE:///tmp/f\r\nfile:///C:/x")})});
  base::Result<std::vector<std::string>> files = data.Files();
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(*files, (std::vector<std::string>{"/tmp/a", "/tmp/b", "/tmp/f"}));
}

TEST(Data, FilesPrefersTheFileListAndPassesOtherErrors) {
  // The file list is used alone when present; the URI list is not merged into it.
  Data both = New({NewItem({Bytes(kFileList, "file:///list"), Bytes(kURIList, "file:///uri")})});
  EXPECT_EQ(both.Files().value(), std::vector<std::string>{"/list"});

  const base::Error failure = base::Error::New("gone");
  // Fallback to the URI list is for a missing file list only. A file list that fails must report
  // its error, even though the URI list here could be read.
  Data failing = New(
      {NewItem({Lazy(kFileList, [&]() -> base::Result<std::string> { return base::Fail(failure); }),
                Bytes(kURIList, "file:///uri")})});
  EXPECT_TRUE(base::Is(failing.Files().error(), failure));

  EXPECT_TRUE(base::Is(TextData("x").Files().error(), ErrRepresentationUnavailable()));
}

TEST(Data, FileDataRoundTripsAwkwardPaths) {
  // Unescaped, "?" and "#" would end the path and "%" would start an escape, so the way back would
  // give other paths.
  const std::vector<std::string> paths = {"/tmp/what?#1", "/tmp/100% sure/ä", "/tmp/a+b,c;d=e@f"};
  base::Result<Data> data = FileData(paths);
  ASSERT_TRUE(data.has_value());
  std::string list = readOrError(*data, "text/uri-list");
  EXPECT_NE(list.find("file:///tmp/what%3F%231"), std::string::npos) << list;
  // The "ä" is two bytes in UTF-8, C3 and A4, and each is escaped by itself.
  EXPECT_NE(list.find("file:///tmp/100%25%20sure/%C3%A4"), std::string::npos) << list;
  EXPECT_NE(list.find("file:///tmp/a+b,c;d=e@f"), std::string::npos) << list;
  EXPECT_EQ(data->Files().value(), paths);
}

TEST(Data, FileDataRefusesRelativePathsWhole) {
  // One bad path fails the whole call; the good "/ok" is not handed out alone.
  base::Result<Data> data = FileData({"/ok", "notes/a.md"});
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(data.error().Message(), "transfer: file path must be absolute: \"notes/a.md\"");
  // The length of 4 keeps the NUL and the "b". Without it the string would end at the NUL and be
  // the valid path "/a".
  EXPECT_FALSE(FileData({std::string("/a\0b", 4)}).has_value());
}

TEST(Data, SnapshotCallsProvidersAfresh) {
  int calls = 0;
  Data data = New({NewItem({Lazy("text/plain",
                                 [&]() -> base::Result<std::string> {
                                   ++calls;
                                   return "v" + std::to_string(calls);
                                 }),
                            Bytes("image/png", "png")})});
  EXPECT_EQ(readOrError(data, "text/plain"), "v1");
  // The original has its outcome "v1" by now; the snapshot must not inherit it.
  Data snapshot = data.Snapshot();
  EXPECT_EQ(readOrError(snapshot, "text/plain"), "v2");
  EXPECT_EQ(readOrError(snapshot, "image/png"), "png");
  // The second call, made for the snapshot, leaves the original's outcome as it was.
  EXPECT_EQ(readOrError(data, "text/plain"), "v1");
  EXPECT_EQ(calls, 2);
}

TEST(Data, MaterializeKeepsRequestedFormatsAsBytes) {
  int calls = 0;
  Data data = New({NewItem({Bytes("text/html", "<i>"), Lazy("text/plain",
                                                            [&]() -> base::Result<std::string> {
                                                              ++calls;
                                                              return std::string("i");
                                                            })}),
                   NewItem({Bytes("image/png", "p")})});
  base::Result<Data> kept = data.Materialize({"text/plain"});
  ASSERT_TRUE(kept.has_value());
  // The picture item has none of the requested formats, so it is dropped whole, not kept empty.
  ASSERT_EQ(kept->Items().size(), 1u);
  EXPECT_EQ(kept->Formats(), std::vector<Format>{"text/plain"});
  EXPECT_EQ(readOrError(*kept, "text/plain"), "i");
  EXPECT_EQ(readOrError(data, "text/plain"), "i");
  // Materialize and the later read of the original share one provider call.
  EXPECT_EQ(calls, 1);

  Data pictures = New({NewItem({Bytes("image/png", "p")})});
  // When nothing requested is left, the result is an error, not an empty Data.
  EXPECT_TRUE(
      base::Is(pictures.Materialize({"text/plain"}).error(), ErrRepresentationUnavailable()));
}

TEST(DataDeathTest, MisuseStopsTheProgram) {
  EXPECT_DEATH(Bytes("", "x"), "transfer: invalid format");
  // A line break inside a format is refused as well as an empty one.
  EXPECT_DEATH(Bytes("text/plain\n", "x"), "transfer: invalid format");
  EXPECT_DEATH(Lazy("text/plain", nullptr), "transfer: nil provider");
  // A format may occur once per item; separate items may repeat it, as the tests above do.
  EXPECT_DEATH(NewItem({Bytes("text/plain", "a"), Bytes("text/plain", "b")}),
               "transfer: invalid or duplicate representation");
}

}  // namespace
}  // namespace orvo::transfer
