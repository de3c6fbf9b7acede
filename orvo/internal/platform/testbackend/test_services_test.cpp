/*
 * Exercises the fake services through a TestBackend: who releases clipboard data and when, how
 * missing secrets are reported, how a cancelled dialog completes and how power assertions are
 * counted. Each test builds its own backend, so records and counters start fresh.
 */
#include "orvo/internal/platform/testbackend/test_services.h"

#include <gtest/gtest.h>

#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/transfer/data.h"

namespace orvo::platform::testbackend {
namespace {

TEST(TestClipboard, DataWithoutFormatsClearsAndReleasesAtOnce) {
  TestBackend backend;
  TestClipboard& clipboard = backend.clipboard();
  // Earlier content gives the empty reads below something to prove: the write must have removed
  // "old".
  clipboard.WriteText("old");
  bool released = false;
  ASSERT_TRUE(clipboard.WriteData(transfer::Data(), [&] { released = true; }).has_value());
  EXPECT_TRUE(released);
  EXPECT_EQ(clipboard.ReadText(), "");
  EXPECT_TRUE(clipboard.Formats().empty());
}

TEST(TestClipboard, LazyDataStaysLazyUntilReadAndIsReleasedOnce) {
  TestBackend backend;
  TestClipboard& clipboard = backend.clipboard();
  int made = 0;
  int releases = 0;
  transfer::Data data = transfer::New(
      {transfer::NewItem({transfer::Lazy("text/plain", [&]() -> base::Result<std::string> {
        // Counts runs of the producer, which shows when the bytes are really made.
        ++made;
        return std::string("lazy");
      })})});
  ASSERT_TRUE(clipboard.WriteData(data, [&] { ++releases; }).has_value());
  EXPECT_EQ(made, 0);
  EXPECT_EQ(clipboard.Formats(), std::vector<transfer::Format>{"text/plain"});
  ASSERT_TRUE(clipboard.Flush().has_value());
  EXPECT_EQ(made, 1);
  // Flush stores finished bytes and then lets go of the writer, taking releases from 0 to 1.
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(clipboard.ReadText(), "lazy");
  clipboard.Close();
  // After the flush no callback is left, so Close neither releases again nor drops the data.
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(clipboard.ReadText(), "lazy");  // flushed data survives closing

  const base::Error refused = base::Error::New("pasteboard busy");
  clipboard.writeError = refused;
  // A refused write must leave the caller's callback alone, as the clipboard never took the data.
  bool called = false;
  EXPECT_TRUE(base::Is(clipboard.WriteData(transfer::TextData("x"), [&] { called = true; }).error(),
                       refused));
  EXPECT_FALSE(called);
}

TEST(TestClipboard, ALaterWriteReleasesTheEarlierData) {
  TestBackend backend;
  TestClipboard& clipboard = backend.clipboard();
  int releases = 0;
  ASSERT_TRUE(clipboard.WriteData(transfer::TextData("a"), [&] { ++releases; }).has_value());
  // This write brings no callback of its own, yet it must still run the one that came with "a".
  clipboard.WriteHTML("<b>b</b>");
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(clipboard.ReadHTML(), "<b>b</b>");
  // Two arbitrary bytes will do, because the image is never decoded.
  ASSERT_TRUE(clipboard.WriteImage({1, 2}).has_value());
  EXPECT_EQ(clipboard.ReadImage(), (Bytes{1, 2}));
}

TEST(TestSecrets, MissingItemsAreNoErrorToDeleteAndNotFoundToRead) {
  TestBackend backend;
  TestSecrets& secrets = backend.secrets();
  EXPECT_TRUE(secrets.DeleteSecret("kuvo", "never").has_value());
  EXPECT_TRUE(base::Is(secrets.Secret("kuvo", "never").error(), ErrSecretNotFound()));
  ASSERT_TRUE(secrets.SetSecret("kuvo", "token", {7}).has_value());
  EXPECT_EQ(secrets.Secret("kuvo", "token").value(), Bytes{7});
}

TEST(TestDialogs, ACancelledOpenDialogCompletesWithNoPathsAndNoError) {
  TestBackend backend;
  // Both variables start with values a cancelled dialog never gives, so the checks fail if the
  // completion doesn't run.
  std::vector<std::string> paths = {"unset"};
  base::Error err = base::Error::New("unset");
  backend.dialogs().ShowOpenDialog(nullptr, {.Title = "Open"},
                                   [&](std::vector<std::string> p, base::Error e) {
                                     paths = std::move(p);
                                     err = e;
                                   });
  // The completion waits in the backend's loop until this step; nothing has been written to paths
  // or err before it.
  backend.Step();
  EXPECT_TRUE(paths.empty());
  EXPECT_FALSE(err);
  EXPECT_EQ(backend.dialogs().shown, std::vector<std::string>{"Open"});
}

TEST(TestPower, KeepingTheSystemAwakeLetsTheDisplaySleep) {
  TestBackend backend;
  TestPower& power = backend.power();
  std::function<void()> release = power.KeepAwake(/*display=*/false, "download");
  EXPECT_EQ(power.systemAwake, 1);
  EXPECT_EQ(power.displayAwake, 0);
  release();
  // The second call must change nothing; a plain decrement would leave systemAwake at -1.
  release();
  EXPECT_EQ(power.systemAwake, 0);
}

}  // namespace
}  // namespace orvo::platform::testbackend
