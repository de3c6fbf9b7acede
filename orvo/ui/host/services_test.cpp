/*
 * Checks the URL filter with a table and the window handle against a recording host. The handle is
 * tried in the states it can meet: engine open, closed but alive, destroyed, never attached, and
 * closing while another thread uses it. The recorder starts with "copied" on its clipboard, so a
 * read shows whether the host was reached and an unchanged value shows that a write was dropped.
 */
#include "orvo/ui/host/services.h"

#include <gtest/gtest.h>

#include <thread>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

TEST(Services, SafeToOpenTable) {
  struct Case {
    const char* url;
    bool safe;
  } cases[] = {
      {"https://example.com/a?b", true},
      {"HTTP://example.com", true},
      {"MAILTO:someone@example.com", true},
      {"hTtPs:", true},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://example.com\\evil", false},
      {"https://example.com/\tx", false},
      {"https://example.com/\nx", false},
      {"https://example.com/\x7f", false},
      {"example.com", false},
      {"", false},
      {" https://example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeToOpen(c.url), c.safe) << c.url;
}

// An engine over a recording host, with the services of its Context.
struct OwnedEngine {
  OwnedEngine() {
    holder = newRuntime([](context&) {}, &host);
    holder->text = nullptr;
  }
  Services services() const { return holder->publicContext.Services(); }
  // Declared before holder, so it is destroyed after it: the engine keeps a pointer to this host
  // and must go first.
  testing::RecordingHost host;
  std::unique_ptr<engine> holder;
};

TEST(Services, ReachTheHostWhileTheEngineIsOpen) {
  OwnedEngine w;
  Services services = w.services();
  EXPECT_EQ(services.ReadClipboard(), "copied");
  services.WriteClipboard("new");
  EXPECT_EQ(w.host.clipboard, "new");
  EXPECT_EQ(services.ClipboardFormats(), std::vector<transfer::Format>{"text/plain"});
  services.OpenURL("https://example.com");
  EXPECT_EQ(w.host.opened, std::vector<std::string>{"https://example.com"});
}

TEST(Services, AfterCloseAnswerZeroButStillInvalidate) {
  OwnedEngine w;
  Services services = w.services();
  w.holder->close();
  EXPECT_EQ(services.ReadClipboard(), "");
  EXPECT_TRUE(services.ClipboardFormats().empty());
  EXPECT_TRUE(services.ReadClipboardData("text/plain").IsEmpty());
  services.WriteClipboard("ignored");
  // Still the recorder's starting text, so the write never reached the host.
  EXPECT_EQ(w.host.clipboard, "copied");
  services.OpenURL("https://example.com");
  EXPECT_TRUE(w.host.opened.empty());
  services.Invalidate();
  // The closed engine is still linked to its host, so this one gets through; the count must stay
  // at 1 once the engine is destroyed.
  EXPECT_EQ(w.host.anyThreadInvalidations.load(), 1);

  w.holder.reset();  // the engine is gone
  services.Invalidate();
  EXPECT_EQ(w.host.anyThreadInvalidations.load(), 1);
}

// A default handle has a null owner; the calls without a result pass by not crashing.
TEST(Services, ZeroValueAnswersZero) {
  Services services;
  EXPECT_EQ(services.ReadClipboard(), "");
  EXPECT_TRUE(services.ClipboardFormats().empty());
  services.Invalidate();
  services.WriteClipboard("x");
}

TEST(Services, UsableFromOtherThreadsWhileTheWindowCloses) {
  OwnedEngine w;
  Services services = w.services();
  std::thread reader([services] {
    for (int i = 0; i < 2000; i++) {
      std::string text = services.ReadClipboard();
      // The read races with close, so either answer is right: "copied" before it, empty after it.
      // Anything else would be a torn or stale result.
      if (text != "copied" && !text.empty()) ADD_FAILURE() << text;
      services.Invalidate();
    }
  });
  w.holder->close();
  reader.join();
  EXPECT_EQ(services.ReadClipboard(), "");
  // Holds however the race went, since invalidations pass even after close and the engine lives
  // until the end of the test.
  EXPECT_GT(w.host.anyThreadInvalidations.load(), 0);
}

}  // namespace
}  // namespace orvo::ui
