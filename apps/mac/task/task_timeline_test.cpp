// Timeline entries of the task page: badges, the engine's note line and its
// cause link, the user's message with its reply link, labelled blocks, and
// the hand-off button's states against the stand-in engine.

#include "apps/mac/task/task_timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/chat/chat_row_views.h"
#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_test_engine.h"
#include "apps/mac/views/formatting.h"
#include "base/json.h"
#include "standin/zib/engine.h"

namespace kuvo::mac {
namespace {

// Milliseconds since the Unix epoch. The clock is shown in the local zone, so the tests build the
// expected time with clockText instead of writing it out.
constexpr int64_t kEntryAt = 1'767'225'600'000;  // 2026-01-01T00:00:00Z

// The last two rows stand for statuses without a badge: one that needs none and an empty one.
TEST(TimelineWords, BadgesOfEntryStatuses) {
  locales::ScopedLocale english{"en"};
  struct tc {
    std::string status;
    std::string label;
    bool strong;
  } cases[] = {
      {"sent", "Working on this", true},
      {"sending", "Working on this", true},
      {"queued", "Queued", false},
      {"interrupted", "Interrupted", false},
      {"uncertain", "Interrupted", false},
      {"answered", "", false},
      {"", "", false},
  };
  for (const tc& c : cases) {
    entryBadge b = entryState(c.status);
    EXPECT_EQ(b.label, c.label) << c.status;
    EXPECT_EQ(b.strong, c.strong) << c.status;
    // Label and tooltip come together or not at all, so no chip appears without its explanation.
    EXPECT_EQ(b.tooltip.empty(), c.label.empty()) << c.status;
  }
}

// Covers both ways to have no cause, a missing one and one with event id 0, and then a cause with
// and without a time.
TEST(TimelineWords, NotesAndTheirCauses) {
  locales::ScopedLocale english{"en"};
  using cause = std::optional<zibapi::TimelineCause>;
  struct tc {
    std::string name;
    cause c;
    std::string want;
  } cases[] = {
      {"no cause", std::nullopt, ""},
      {"no chat event", zibapi::TimelineCause{.EventID = 0, .At = kEntryAt}, ""},
      {"no time", zibapi::TimelineCause{.EventID = 4, .At = 0}, "· You said this in chat"},
      {"a time", zibapi::TimelineCause{.EventID = 4, .At = kEntryAt},
       "· You said this in chat at " + clockText(kEntryAt)},
  };
  for (const tc& c : cases) EXPECT_EQ(causeText(c.c), c.want) << c.name;
  // The spaces and the line break around the text must be gone. "allow" picks the wording for
  // roles, and "add" below stands for any other note.
  EXPECT_EQ(zibNoteText({.Kind = "zib", .Text = " tests \n", .Note = "allow"}),
            "Kuvo changed roles: tests");
  EXPECT_EQ(zibNoteText({.Kind = "zib", .Text = "a reviewer", .Note = "add"}),
            "Kuvo added: a reviewer");
}

class TimelineRows : public testing::taskViews {
 protected:
  void SetUp() override {
    taskViews::SetUp();
    // Has to follow the base's SetUp, which puts taskEngine in place; the later call wins.
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    // The engine must know task 7, because draw() gives that id to each entry and the hand-off
    // sends it along.
    ASSERT_TRUE(standin.engine->Data().Load(R"({"tasks": [{"id": 7, "status": "idle"}]})"));
  }
  void TearDown() override {
    // Waits for background work before the app is taken down, so nothing still running reaches for
    // it.
    appstate::StateTestAccess::WaitIdle(*app->state);
    taskViews::TearDown();
  }
  void draw(const zibapi::TaskTimelineEntry& entry, int64_t took = 0, entryFrame around = {}) {
    // The view is kept and runs again on later frames, after draw() has returned, so it holds
    // copies of the arguments. No quick-reply offer and an empty reply function are passed, which
    // sends reports through the plain text block.
    view = [this, entry, took, around](const orvo::ui::Context& ctx) {
      app->timelineEntry(ctx, 7, "task/7/1:x:0", wordTaskEntry(entry, took), std::nullopt, {},
                         entry, around);
    };
    frame();
  }

  appstate::PairedStandin standin = appstate::StartPairedStandin();
};

// Each case lists texts that must be drawn whole and texts that must not. The first two differ
// just in Note: with it the entry is one worded line without a "Kuvo" label, without it a block
// under that label. The hand-off case has a command but no reference, so the button must stay
// away.
TEST_F(TimelineRows, EachKindIsDrawnItsOwnWay) {
  struct tc {
    std::string name;
    zibapi::TaskTimelineEntry entry;
    int64_t took;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  } cases[] = {
      {"an engine note",
       {.Kind = "zib", .At = kEntryAt, .Text = "a tester", .Note = "add"},
       0,
       {"Kuvo added: a tester"},
       {"Kuvo"}},
      {"an engine entry without a note",
       {.Kind = "zib", .At = kEntryAt, .Text = "hello"},
       0,
       {"Kuvo", "hello"},
       {"Kuvo added: hello"}},
      {"the user's message while worked on",
       {.Kind = "owner", .At = kEntryAt, .Text = "go", .Status = "sending"},
       0,
       {"Working on this", "go", clockText(kEntryAt)},
       {}},
      {"the user's answered message",
       {.Kind = "owner", .Text = "go", .Status = "answered"},
       0,
       {"go"},
       {"Working on this", "Queued", "Interrupted"}},
      {"a report with its turn time",
       {.Kind = "report", .Text = "Done"},
       65'000,
       {"Took " + tookText(65'000)},
       {}},
      {"a report without a turn time",
       {.Kind = "report", .Text = "Done"},
       0,
       {},
       {"Took " + tookText(0)}},
      {"a hand-off without a reference",
       {.Kind = "report", .Text = "Run it?", .Handoff = "make test"},
       0,
       {},
       {"Send to Kuvo"}},
      {"a report naming its outputs",
       {.Kind = "report", .Text = "Done", .Outputs = 3},
       0,
       {locales::OutputsCount(3)},
       {}},
      {"an interrupted note of another kind",
       {.Kind = "step", .Text = "compiling", .Status = "interrupted"},
       0,
       {"Interrupted", "compiling"},
       {}},
  };
  // Each draw() replaces the view of the case before, so the hidden texts are checked against this
  // entry alone.
  for (const tc& c : cases) {
    draw(c.entry, c.took);
    for (const std::string& t : c.shown) EXPECT_TRUE(shows(t)) << c.name << ": " << t;
    for (const std::string& t : c.hidden) EXPECT_FALSE(shows(t)) << c.name << ": " << t;
  }
}

// With no picture size to go by, the tile takes 4:3 at the fixed height: 240 * 4 / 3 = 320 wide.
TEST_F(TimelineRows, AReportsPictureIsATileTwoHundredFortyHigh) {
  zibapi::TaskTimelineEntry report{.Kind = "report", .Text = "Look"};
  report.Attachments = {{.ID = std::string(32, 'e'), .Kind = "image"}};
  draw(report);
  orvo::ui::node* placeholder = textNode("Loading…");
  // Which of the two texts stands in the tile depends on how far loading has got by this frame, so
  // either will do.
  if (placeholder == nullptr) placeholder = textNode("Image");
  ASSERT_NE(placeholder, nullptr);
  // The text is centred content; the size under test is that of the box around it.
  orvo::ui::Rect tile = placeholder->parent->Bounds();
  EXPECT_EQ(tile.W, 320) << "4:3 until the picture is known";
  EXPECT_EQ(tile.H, 240);
}

TEST_F(TimelineRows, TheListsSpaceAndRingAreTheEntrysOwn) {
  // The page's list gives each entry 6 points above and below and 28 at the
  // sides, which the entry's column or row adds to its own padding; a search
  // hit rings that whole box.
  const palette& p = themes()[0].light;
  struct {
    const char* name;
    zibapi::TaskTimelineEntry entry;
    float padY, padX;  // the entry's own
  } cases[] = {
      {"the user's message", {.Kind = "owner", .At = kEntryAt, .Text = "go"}, 5, 5},
      {"a report", {.Kind = "report", .At = kEntryAt, .Text = "Done"}, 8, 8},
      {"an engine note", {.Kind = "zib", .At = kEntryAt, .Text = "a tester", .Note = "add"}, 2, 5},
      {"a step", {.Kind = "step", .At = kEntryAt, .Text = "compiling"}, 5, 5},
  };
  for (const auto& c : cases) {
    // The same sizes are expected with and without the ring, so a search hit must not move the
    // entry.
    for (bool hit : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (hit ? ", ringed" : ""));
      draw(c.entry, 0, {.padY = 6, .padX = 28, .ringed = hit});
      const orvo::ui::node* root = top->first;
      ASSERT_NE(root, nullptr);
      // A sibling here would mean the entry was drawn as several elements, and the ring on the
      // first would miss the rest.
      EXPECT_EQ(root->next, nullptr) << "one element holds the entry";
      // The sides run top, right, bottom, left. A report gives 8 + 6 = 14 at indexes 0 and 2 and 8
      // + 28 = 36 at 1 and 3; an engine note gives 2 + 6 = 8 and 5 + 28 = 33.
      EXPECT_EQ(root->pad[0], c.padY + 6);
      EXPECT_EQ(root->pad[2], c.padY + 6);
      EXPECT_EQ(root->pad[1], c.padX + 28);
      EXPECT_EQ(root->pad[3], c.padX + 28);
      // The padding lies inside the width, so the entry still fills the 600 points of the column.
      EXPECT_NEAR(root->Bounds().W, 600, 0.01);
      EXPECT_EQ(root->bg, hit ? p.accentSoft : Color{});
    }
  }
}

TEST_F(TimelineRows, TheUsersMessageStandsAtTheEndNoWiderThanItsBubble) {
  // The view's column is 600 points wide; the entry keeps 5 from its edges.
  // A word longer than the bubble wraps inside it, and the line of the
  // message it replies to keeps to the same width.
  for (const std::string& text : {std::string("yes"), std::string(300, 'w')}) {
    SCOPED_TRACE(text.size());
    zibapi::TaskTimelineEntry owner{.Kind = "owner", .At = kEntryAt, .Text = text};
    owner.Reply = zibapi::TaskReply{.Ref = "r1", .Text = std::string(200, 'q')};
    draw(owner);
    const orvo::ui::node* words = textNode(text);
    ASSERT_NE(words, nullptr);
    // For the message it is the text's parent, the bubble's box, that has to meet the edge; the
    // reply line is measured by its own text.
    for (const orvo::ui::node* part : {words->parent, textNode("↩ " + std::string(200, 'q'))}) {
      ASSERT_NE(part, nullptr);
      orvo::ui::Rect b = part->Bounds();
      // The right edge is the column's 600 less the entry's 5. A short message has to reach it as
      // well, which shows that it lies against the end and not the start.
      EXPECT_NEAR(b.X + b.W, 595, 0.01);
      EXPECT_LE(b.W, kOwnerBubbleWidth + 0.01);
    }
  }
}

// Presses both links and reads the result from the app's fields. The cause has no time, so its
// link text is the same in any zone and can be pressed by its exact words.
TEST_F(TimelineRows, TheLinksJumpToTheReportAndToTheChat) {
  zibapi::TaskTimelineEntry owner{.Kind = "owner", .At = kEntryAt, .Text = "yes"};
  owner.Reply = zibapi::TaskReply{.Ref = "r1", .Text = "Go on?"};
  draw(owner);
  press("↩ Go on?");
  EXPECT_EQ(app->taskJump, "r1");

  zibapi::TaskTimelineEntry note{.Kind = "zib", .At = kEntryAt, .Text = "a tester", .Note = "add"};
  note.Cause = zibapi::TimelineCause{.EventID = 42, .At = 0};
  draw(note);
  press("· You said this in chat");
  // Following a cause takes two steps: the chat is selected, and the event to scroll to is
  // remembered by its id.
  EXPECT_EQ(app->sel, "chat");
  EXPECT_EQ(app->scrollCard, 42);
}

TEST_F(TimelineRows, AHandOffGoesToKuvoOnceAndSaysWhyItFailed) {
  zibapi::TaskTimelineEntry report{
      .Kind = "report", .At = kEntryAt, .Text = "Run it?", .Ref = "r1", .Handoff = "make test"};
  // The refusal is used up by the first request, so the second press below goes through.
  appstate::Refuse(*standin.engine, "POST", "/api/messages", 500, "internal");
  draw(report);
  press("Send to Kuvo");
  // The press has already run the hand-off to its end, but the texts on screen are those of an
  // earlier frame; another one is needed to show the new state.
  frame();
  EXPECT_TRUE(app->handoffs["r1"].err.size() > 0);
  std::string failed;
  for (const std::string& t : texts()) {
    // Just the opening words are checked, which leaves the wording of the reason free.
    if (t.starts_with("Not sent: ")) failed = t;
  }
  EXPECT_FALSE(failed.empty()) << "the failure shows under the button";
  EXPECT_TRUE(shows("Send to Kuvo")) << "and the button is offered again";

  press("Send to Kuvo");
  frame();
  EXPECT_TRUE(shows("Sent to Kuvo. See the result in Main chat."));
  // Once sent, the line takes the button's place, so the command cannot be handed over again from
  // here.
  EXPECT_FALSE(shows("Send to Kuvo"));
  int handed = 0;
  for (const standin::zib::Call& c : standin.engine->Received()) {
    // The engine records whatever the client asks of it, refused requests included, so other calls
    // are passed over.
    if (c.method != "POST" || c.path() != "/api/messages") continue;
    base::Result<base::Json> body = base::ParseJSON(c.body);
    ASSERT_TRUE(body);
    // What is sent is the proposed command, not the report's own text.
    EXPECT_EQ(body->value("text", ""), "make test");
    // A missing task field reads as 0 and so fails against 7.
    EXPECT_EQ((*body)["handoff"].value("task", int64_t{0}), 7);
    ++handed;
  }
  EXPECT_EQ(handed, 2) << "the refused try and the one that went";
}

}  // namespace
}  // namespace kuvo::mac
