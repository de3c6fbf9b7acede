// The main chat end to end, headless: the state model paired with the
// stand-in engine, the page built in toolkit frames from its snapshots, and
// clicks on its cards and pending rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/zibapi/events/events.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/json.h"
#include "fmt/format.h"
#include "standin/zib/engine.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::StateTestAccess;

class ChatPane : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {900, 2000, 1};
    StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    view = [this](const ui::Context& ctx) { app->chatPane(ctx, app->state->Snapshot()); };
  }
  void TearDown() override {
    settle();
    viewFrames::TearDown();
  }
  void settle() {
    std::vector<std::thread> started;
    {
      std::lock_guard<std::mutex> lock(tasksMu);
      started.swap(tasks);
    }
    for (std::thread& t : started) t.join();
  }
  void load(const std::string& world) {
    ASSERT_TRUE(standin.engine->Data().Load(world));
    refresh();
  }
  void refresh() {
    settle();
    app->state->LoadLatest(base::Background());
    app->state->RefreshPending(base::Background());
    frame();
  }
  void press(const std::string& label) {
    ui::node* n = textNode(label);
    ASSERT_NE(n, nullptr) << label;
    click(n);
    frame();
    settle();
  }
  // Hands the newest event to the state as the event stream would.
  void echo() {
    appstate::Snapshot snap = app->state->Snapshot();
    ASSERT_TRUE(snap.Events && !snap.Events->empty());
    const zibapi::Event& last = (*snap.Events)[snap.Events->size() - 1];
    app->state->HandleEvent(zibapi::StreamEvent{.ID = last.ID, .Event = last});
    frame();
  }
  bool shows(const std::string& text) { return textNode(text) != nullptr; }
  // The bodies of the calls of method and path, parsed.
  std::vector<base::Json> bodies(std::string_view method, std::string_view path) {
    std::vector<base::Json> out;
    for (const standin::zib::Call& call : standin.engine->Received()) {
      if (call.method == method && call.path() == path) out.push_back(base::Json::parse(call.body));
    }
    return out;
  }

  appstate::PairedStandin standin = appstate::StartPairedStandin();
  locales::ScopedLocale language{"en"};
};

// An approval announced in the chat, and its pending card.
constexpr std::string_view kApprovalWorld = R"({
  "events": [{"id": 1, "kind": "out", "type": "approval", "text": "Run ls",
              "approval": {"id": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1", "tool": "Bash", "preview": "ls"}}],
  "pending": [{"target": "approval", "id": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1", "eventId": 1,
               "approval": {"id": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1", "tool": "Bash", "preview": "ls"}}]})";

// The chat's rows are made once per change of what they show, not on every
// frame, and a frame draws only the rows in view of a long history.
TEST_F(ChatPane, TheRowsAreMadeOncePerChangeAndDrawnOnlyInView) {
  constexpr int kEvents = 400;
  std::string events;
  for (int i = 1; i <= kEvents; i++) {
    events += fmt::format(R"({}{{"id": {}, "kind": "in", "text": "message {}", "createdAt": {}}})",
                          i == 1 ? "" : ",", i, i, 1'765'000'000'000 + i * 60'000);
  }
  load(R"({"events": [)" + events + "]}");
  for (int page = 0; page < 4; page++) app->state->LoadOlder(base::Background());
  const size_t loaded = app->state->Snapshot().Events->size();
  ASSERT_GT(loaded, 100u);
  frame();
  const int64_t made = app->chatMade.made;
  for (int i = 0; i < 5; i++) frame();
  EXPECT_EQ(app->chatMade.made, made) << "nothing changed, nothing is made again";
  std::vector<std::string> all = texts();
  const auto drawn = std::count_if(all.begin(), all.end(),
                                   [](const std::string& t) { return t.starts_with("message "); });
  EXPECT_GT(drawn, 0);
  EXPECT_LT(static_cast<size_t>(drawn), loaded / 2) << "only the rows in view of " << loaded;
  EXPECT_TRUE(shows(fmt::format("message {}", kEvents))) << "the list follows the end";

  ASSERT_TRUE(standin.engine->Data().AppendEvent(
      fmt::format(R"({{"kind": "in", "text": "one more", "createdAt": {}}})",
                  1'765'000'000'000 + (kEvents + 1) * 60'000)));
  refresh();
  EXPECT_EQ(app->chatMade.made, made + 1);
  EXPECT_TRUE(shows("one more"));
}

TEST_F(ChatPane, ApprovingACardReachesTheEngineAndItsRowShowsTheOutcome) {
  load(std::string(kApprovalWorld));
  ASSERT_TRUE(shows("Approve"));
  press("Approve");
  EXPECT_EQ(
      appstate::CallsTo(*standin.engine, "POST", "/api/approvals/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1"),
      1);
  refresh();
  EXPECT_FALSE(shows("Approve"));
  std::vector<std::string> all = texts();
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& t) {
    return t.ends_with(" · approved");
  })) << ::testing::PrintToString(all);
}

TEST_F(ChatPane, RejectTwiceClosesTheReasonPanelAndSendsNothing) {
  load(std::string(kApprovalWorld));
  press("Reject");
  EXPECT_TRUE(shows("Reject with reason"));
  press("Reject");
  EXPECT_FALSE(shows("Reject with reason"));
  EXPECT_EQ(
      appstate::CallsTo(*standin.engine, "POST", "/api/approvals/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1"),
      0);
}

TEST_F(ChatPane, AFailedSendShowsRetryAndDeleteAndRetryDeliversIt) {
  load(R"({"events": []})");
  appstate::Refuse(*standin.engine, "POST", "/api/messages", 500, "boom", 2);
  app->chatDraft = "hello";
  app->chatSend("hello", {});
  EXPECT_EQ(app->chatDraft, "");
  settle();
  frame();
  ASSERT_TRUE(shows("Retry"));
  ASSERT_TRUE(shows("Delete"));
  std::vector<std::string> all = texts();
  EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                          [](const std::string& t) { return t.starts_with("Couldn’t send ("); }));

  press("Retry");
  frame();
  EXPECT_TRUE(shows("Retry")) << "the second refusal shows again";
  press("Retry");
  refresh();
  echo();
  EXPECT_EQ(appstate::CallsTo(*standin.engine, "POST", "/api/messages"), 3);
  EXPECT_FALSE(shows("Retry"));
  EXPECT_TRUE(shows("hello"));
  EXPECT_TRUE(app->state->Snapshot().Outgoing.empty()) << "the echo replaced the pending row";

  appstate::Refuse(*standin.engine, "POST", "/api/messages", 500, "boom");
  app->chatSend("bye", {});
  settle();
  frame();
  press("Delete");
  frame();
  EXPECT_FALSE(shows("bye"));
  EXPECT_TRUE(app->state->Snapshot().Outgoing.empty());
}

TEST_F(ChatPane, ARefusedSendKeepsTheDraftAndSaysWhy) {
  load(R"({"events": []})");
  app->chatDraft = "   ";
  app->chatSend("   ", {});
  EXPECT_EQ(app->chatSendErr, "A message must contain 1–10000 characters.");
  EXPECT_EQ(app->chatDraft, "   ");
  frame();
  EXPECT_TRUE(shows("A message must contain 1–10000 characters."));
}

TEST_F(ChatPane, SpacesWithAnAttachmentGoAsAnEmptyText) {
  load(R"({"events": []})");
  base::Result<zibapi::Attachment> up =
      app->state->UploadBytes(base::Background(), "note.txt", "hello");
  ASSERT_TRUE(up.has_value());
  app->chatSend("   ", {up->ID});
  settle();
  std::vector<base::Json> sent = bodies("POST", "/api/messages");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("text", "missing"), "");
  EXPECT_EQ(sent[0]["attachments"], base::Json::array({up->ID}));
}

TEST_F(ChatPane, QuestionsAndPlansSendWhatTheirButtonsSay) {
  load(R"({
    "events": [
      {"id": 1, "kind": "out", "type": "question", "text": "Pick",
       "question": {"id": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb1", "index": 0, "item": {"question": "Which ones?", "multiSelect": true,
         "options": [{"label": "Alpha"}, {"label": "Beta"}, {"label": "Gamma"}]}}},
      {"id": 2, "kind": "out", "type": "question", "text": "Plan",
       "question": {"id": "ccccccccccccccccccccccccccccccc1", "index": 0, "kind": "plan", "item": {"question": "Do the thing"}}}],
    "pending": [
      {"target": "question", "id": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb1", "index": 0, "eventId": 1,
       "question": {"id": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb1", "index": 0, "item": {"question": "Which ones?", "multiSelect": true,
         "options": [{"label": "Alpha"}, {"label": "Beta"}, {"label": "Gamma"}]}}},
      {"target": "question", "id": "ccccccccccccccccccccccccccccccc1", "index": 0, "eventId": 2,
       "question": {"id": "ccccccccccccccccccccccccccccccc1", "index": 0, "kind": "plan", "item": {"question": "Do the thing"}}}]})");
  press("Gamma");
  press("Alpha");
  EXPECT_EQ(
      appstate::CallsTo(*standin.engine, "POST", "/api/questions/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb1"),
      0);
  press("Submit");
  std::vector<base::Json> sent = bodies("POST", "/api/questions/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["selected"], base::Json::parse("[0, 2]"));

  ui::node* revise = textNode("Revise");
  ASSERT_NE(revise, nullptr);
  press("Revise");
  EXPECT_EQ(
      appstate::CallsTo(*standin.engine, "POST", "/api/questions/ccccccccccccccccccccccccccccccc1"),
      0)
      << "Revise is off without a request";
  app->cardDraft["q:ccccccccccccccccccccccccccccccc1:0"] = "Change the order";
  frame();
  press("Go");
  sent = bodies("POST", "/api/questions/ccccccccccccccccccccccccccccccc1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("approve", false), true);
  EXPECT_FALSE(sent[0].contains("text"));
}

TEST_F(ChatPane, AScrollToAnEventWaitsForTheHistory) {
  app->scrollCard = 99;
  frame();
  EXPECT_EQ(app->scrollCard, 99) << "nothing loaded yet";
  EXPECT_TRUE(shows("Loading…"));
  load(R"({"events": [{"id": 1, "kind": "in", "text": "hi"}]})");
  EXPECT_EQ(app->scrollCard, 0) << "loaded, though the event is not there";
  app->scrollCard = 1;
  frame();
  EXPECT_EQ(app->scrollCard, 0);
  load(R"({"events": []})");
  EXPECT_TRUE(shows("Nothing yet. This box talks to Kuvo."));
}

TEST_F(ChatPane, LongPreviewsFoldToSixLines) {
  auto world = [](const std::string& preview) {
    base::Json approval = {
        {"id", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1"}, {"tool", "Read"}, {"preview", preview}};
    base::Json w = {
        {"events",
         base::Json::array(
             {{{"id", 1}, {"kind", "out"}, {"type", "approval"}, {"approval", approval}}})},
        {"pending", base::Json::array({{{"target", "approval"},
                                        {"id", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1"},
                                        {"eventId", 1},
                                        {"approval", approval}}})}};
    return w.dump();
  };
  std::string five = "1\n2\n3\n4\n5" + std::string(290, 'x');
  load(world(five));
  EXPECT_TRUE(shows(five));
  EXPECT_FALSE(shows("Show all"));

  load(world("1\n2\n3\n4\n5\n6\n7"));
  EXPECT_TRUE(shows("1\n2\n3\n4\n5\n6…"));
  press("Show all");
  EXPECT_TRUE(shows("1\n2\n3\n4\n5\n6\n7"));
  EXPECT_TRUE(shows("Show less"));
}

}  // namespace
}  // namespace kuvo::mac
