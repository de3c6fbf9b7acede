// The shared composer in headless frames: the send gate and the send
// button's label, Enter and its chords, what the bar offers while the draft
// is empty or the agent works, and the box's own pieces.

#include "apps/mac/chat/composer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/chat/draft_attachments.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;

using sentMessage = std::pair<std::string, std::vector<std::string>>;

// The page's side of the contract is played by the fixture: it owns the draft string and the
// record, and the view reads both again at each frame. A test changes c or draft, calls frame()
// and looks at the drawn nodes, or sends input and looks at sent.
class Composer : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    view = [this](const ui::Context& ctx) { app->composerView(ctx, c); };
    fresh("chat");
  }
  // The main chat's settings over a draft of this identity, which no frame
  // has drawn yet: a new box, text area and attachment draft.
  void fresh(const std::string& id) {
    // The draft string keeps its address from case to case, so the new id alone separates a case
    // from the one before. Reusing an id would bring back that box's caret, undo history and
    // attachments.
    sent.clear();
    draft.clear();
    // This send records the message but leaves the draft alone, so a test can still read the draft
    // after Enter; clearing it is the page's business, not the composer's.
    c = composer{
        .draft = {&draft, id},
        .placeholder = "Message Kuvo…",
        .minLines = 2,
        .maxLines = 8,
        .autoFocus = true,
        .enabled = true,
        .attach = true,
        .send = [this](const std::string& text,
                       const std::vector<std::string>& ids) { sent.emplace_back(text, ids); },
    };
  }
  // Items already uploaded (with an engine id) or still on their way.
  void attachments(int uploaded, int uploading) {
    // Looks the draft up by the current id, so it has to be called after fresh(). For example,
    // attachments(1, 1) adds f0.txt with the id att-1 and f1.txt without one. The items are pushed
    // straight into the draft with no upload behind them, so the second stays unfinished for the
    // whole case.
    std::shared_ptr<attachDraft> d = app->attachFor(c.draft.id);
    for (int i = 0; i < uploaded + uploading; ++i) {
      attachItem item{.key = ++d->next, .name = "f" + std::to_string(i) + ".txt", .size = 3};
      if (i < uploaded) item.id = "att-" + std::to_string(i + 1);
      d->items.push_back(std::move(item));
    }
  }
  void type(const std::string& text) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventInsertText;
    ev.Text = text;
    // The event changes the text area at once; the frame after it lets the composer draw its
    // button and offers for the new text.
    rt->routeEvent(ev);
    frame();
  }
  // The send button, found by the label it shows; null when it is not drawn.
  ui::node* sendButton() {
    for (const char* label : {"Send", "Queue", "Sending…"}) {
      if (ui::node* n = textNode(label)) return n;
    }
    return nullptr;
  }

  locales::ScopedLocale english{"en"};
  std::string draft;
  composer c;
  std::vector<sentMessage> sent;
};

// The label and the gate are checked apart because they follow different settings: quiet changes
// only the label, held and enabled change only the gate, and busy changes both. An empty enter
// list means that Enter must send nothing and leave the draft as it was. The rows with 20 and 21
// items stand on either side of the limit.
TEST_F(Composer, TheGateAndTheLabelOfTheSendButton) {
  struct {
    const char* name;
    std::string draft;
    int uploaded = 0;
    int uploading = 0;
    std::function<void(composer&)> tune;
    std::string label;
    bool enabled = false;
    std::vector<sentMessage> enter;  // what Enter hands to send
  } cases[] = {
      {"spaces only", "   ", 0, 0, nullptr, "Send", false, {}},
      {"spaces and one uploaded item", "   ", 1, 0, nullptr, "Send", true, {{"", {"att-1"}}}},
      {"text, one item still uploading", "look", 0, 1, nullptr, "Send", false, {}},
      {"one uploaded, one uploading", "look", 1, 1, nullptr, "Send", false, {}},
      {"20 items",
       "",
       20,
       0,
       nullptr,
       "Send",
       true,
       {{"", {"att-1",  "att-2",  "att-3",  "att-4",  "att-5",  "att-6",  "att-7",
              "att-8",  "att-9",  "att-10", "att-11", "att-12", "att-13", "att-14",
              "att-15", "att-16", "att-17", "att-18", "att-19", "att-20"}}}},
      {"21 items", "look", 21, 0, nullptr, "Send", false, {}},
      {"text is trimmed", "  hello there \n", 0, 0, nullptr, "Send", true, {{"hello there", {}}}},
      {"working", "hi", 0, 0, [](composer& c) { c.working = true; }, "Queue", true, {{"hi", {}}}},
      {"working, direct",
       "hi",
       0,
       0,
       [](composer& c) {
         // Working alone would give "Queue"; direct turns the label back to "Send", and the gate
         // is open either way.
         c.working = true;
         c.direct = true;
       },
       "Send",
       true,
       {{"hi", {}}}},
      {"busy", "hi", 0, 0, [](composer& c) { c.busy = true; }, "Sending…", false, {}},
      {"busy, quiet",
       "hi",
       0,
       0,
       [](composer& c) {
         // Quiet hides only the "Sending…" label. The gate still sees busy, so the button stays
         // disabled and Enter sends nothing.
         c.busy = true;
         c.quiet = true;
       },
       "Send",
       false,
       {}},
      {"working and busy",
       "hi",
       0,
       0,
       [](composer& c) {
         // Busy is looked at before working, so "Sending…" wins over "Queue".
         c.working = true;
         c.busy = true;
       },
       "Sending…",
       false,
       {}},
      {"working and busy, quiet",
       "hi",
       0,
       0,
       [](composer& c) {
         // Quiet removes just the busy label, so the choice falls through to working and gives
         // "Queue", with the gate still closed by busy.
         c.working = true;
         c.busy = true;
         c.quiet = true;
       },
       "Queue",
       false,
       {}},
      {"held", "hi", 0, 0, [](composer& c) { c.held = true; }, "Send", false, {}},
      {"not enabled", "hi", 0, 0, [](composer& c) { c.enabled = false; }, "Send", false, {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The case's name serves as the draft's identity, so the names must differ from one another.
    fresh(tc.name);
    draft = tc.draft;
    attachments(tc.uploaded, tc.uploading);
    // Applied after fresh(), which replaces the whole record and would undo the change.
    if (tc.tune) tc.tune(c);
    frame();
    ui::node* button = sendButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text, tc.label);
    EXPECT_EQ(!button->IsDisabled(), tc.enabled);
    // Enter is tried in every case, also where the button is disabled, because both ways of
    // sending have to obey the same gate.
    testing::pressKey(*rt, platform::KeyEnter);
    EXPECT_EQ(sent, tc.enter);
    if (tc.enter.empty()) {
      EXPECT_EQ(draft, tc.draft) << "a closed gate inserts no line break";
    }
  }
}

// An empty draftAfter means that the text is not checked: for Option-Enter and Control-Enter the
// test asks only that nothing is sent. After a send the draft still reads "hello", since the
// fixture's send does not clear it.
TEST_F(Composer, EnterAndCommandEnterSendTheOtherChordsEditTheText) {
  struct {
    const char* name;
    platform::Modifiers mods;
    bool sends;
    std::string draftAfter;
  } cases[] = {
      {"Enter", platform::ModNone, true, "hello"},
      {"Command-Enter", platform::ModSuper, true, "hello"},
      {"Shift-Enter", platform::ModShift, false, "hello\n"},
      {"Option-Enter", platform::ModAlt, false, ""},
      {"Control-Enter", platform::ModCtrl, false, ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    fresh(tc.name);
    frame();
    type("hello");
    ASSERT_EQ(draft, "hello") << "the typed text reaches the draft";
    testing::pressKey(*rt, platform::KeyEnter, tc.mods);
    EXPECT_EQ(sent.size(), tc.sends ? 1u : 0u);
    if (tc.sends) {
      EXPECT_EQ(sent[0].first, "hello");
    }
    if (!tc.draftAfter.empty()) {
      EXPECT_EQ(draft, tc.draftAfter);
    }
  }
}

// The quit sequence closes the windows before its will-quit listener saves
// the drafts: text typed since the last frame is in the drafts file all the
// same.
TEST_F(Composer, TextTypedJustBeforeAQuitIsSavedWithTheDrafts) {
  // Uses the application's own draft string, because keepDrafts() saves the drafts App holds and
  // knows nothing of the fixture's.
  c.draft = {&app->chatDraft, "chat"};
  frame();
  type("draft");
  platform::SurfaceEvent typed;
  typed.Kind = platform::EventInsertText;
  typed.Text = " typed just before quitting";
  // Routed by hand and not through type(), which would draw a frame afterwards; the point is that
  // no frame follows this text before the window closes.
  rt->routeEvent(typed);
  rt->close();
  app->keepDrafts();
  // Forces the pending write out, so that the file can be read on the next line.
  app->drafts->flush();
  EXPECT_EQ(read(pref("drafts.json")), R"({"chat":"draft typed just before quitting"})");
}

// White space alone counts as an empty composer for sending, yet Shift-Enter must still edit it.
// The test searches for the line break anywhere, as it does not fix where the caret stands in a
// draft filled in by the page.
TEST_F(Composer, ShiftEnterBreaksALineInADraftOfSpaces) {
  draft = "  ";
  frame();
  testing::pressKey(*rt, platform::KeyEnter, platform::ModShift);
  EXPECT_TRUE(sent.empty());
  EXPECT_NE(draft.find('\n'), std::string::npos);
}

TEST_F(Composer, ASendThatClearsTheDraftEmptiesTheFieldAtOnce) {
  c.send = [this](const std::string& text, const std::vector<std::string>& ids) {
    sent.emplace_back(text, ids);
    // The page clears its string in the middle of the key's handling, while the text area still
    // holds "first".
    draft.clear();
  };
  frame();
  type("first");
  testing::pressKey(*rt, platform::KeyEnter);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(draft, "");
  // Had the field kept its old text, this would make the draft "firstsecond".
  type("second");
  EXPECT_EQ(draft, "second") << "the field held the cleared draft, not the sent text";
  EXPECT_EQ(textNode("Send")->IsDisabled(), false);
}

TEST_F(Composer, TheSetupPaneNeverSends) {
  // Enabled and held together: the pane accepts typing, which the last check confirms, while the
  // gate never opens.
  c = composer{.draft = {&draft, "new"},
               .placeholder = "Once setup is done, tell Kuvo what to do here",
               .minLines = 4,
               .maxLines = 12,
               .autoFocus = true,
               .enabled = true,
               .held = true,
               .send = [this](const std::string& text, const std::vector<std::string>& ids) {
                 sent.emplace_back(text, ids);
               }};
  frame();
  type("set up my repo");
  testing::pressKey(*rt, platform::KeyEnter);
  // Plain Enter, Command-Enter and the button are the three ways to send, and each is tried with a
  // draft that would otherwise be sendable.
  testing::pressKey(*rt, platform::KeyEnter, platform::ModSuper);
  click(textNode("Send"));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(draft, "set up my repo");
}

// The offers need an idle agent and a composer without content, and an item still uploading is
// content. While the agent works on an empty draft, stop takes the send button's place; without a
// stop function the button stays, labelled "Queue", and with text in the draft both can show.
TEST_F(Composer, WhatTheBarOffers) {
  bool stopped = false;
  struct {
    const char* name;
    std::string draft;
    int uploading = 0;
    bool working = false;
    bool withStop = true;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  } cases[] = {
      {"idle, empty",
       "",
       0,
       false,
       true,
       {"Continue", "How’s it going?", "Do as suggested", "Send"},
       {"Working"}},
      {"idle with text",
       "plan it",
       0,
       false,
       true,
       {"Send"},
       {"Continue", "Do as suggested", "Working"}},
      {"an uploading item is content",
       "",
       1,
       false,
       true,
       {"Send"},
       {"Continue", "Do as suggested"}},
      {"working, empty, with stop",
       "",
       0,
       true,
       true,
       {"Working"},
       {"Continue", "Do as suggested", "Send", "Queue"}},
      {"working, empty, no stop",
       "",
       0,
       true,
       false,
       {"Working", "Queue"},
       {"Continue", "Do as suggested"}},
      {"working with text",
       "also this",
       0,
       true,
       true,
       {"Working", "Queue"},
       {"Continue", "Do as suggested"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    fresh(tc.name);
    draft = tc.draft;
    attachments(0, tc.uploading);
    c.working = tc.working;
    // The suggestion and the quick replies are set in every case, so where they are missing from
    // the frame it is the composer that left them out.
    c.suggest = "ship it";
    c.asks = quickAsks();
    if (tc.withStop) c.stop = [&] { stopped = true; };
    frame();
    for (const std::string& t : tc.shown) EXPECT_NE(textNode(t), nullptr) << t;
    for (const std::string& t : tc.hidden) EXPECT_EQ(textNode(t), nullptr) << t;
  }
  // Drawing the stop button must not call its function.
  EXPECT_FALSE(stopped);
}

TEST_F(Composer, QuickRepliesTheSuggestionAndStopSendOrInterrupt) {
  c.asks = quickAsks();
  c.suggest = "ship it";
  frame();
  // The gate sees no text and no ids, so the button is disabled, while the offers pass their own
  // text to send and do not go through the draft.
  EXPECT_TRUE(textNode("Send")->IsDisabled()) << "an empty draft sends only through the offers";
  click(textNode("How’s it going?"));
  click(textNode("Do as suggested"));
  // The draft was empty throughout and stays so, which is why the second offer is still there to
  // be clicked after the first.
  EXPECT_EQ(sent, (std::vector<sentMessage>{{"How’s it going?", {}}, {"ship it", {}}}));

  bool stopped = false;
  c.working = true;
  c.stop = [&] { stopped = true; };
  frame();
  ui::node* square = nullptr;
  // The stop button is found by its label in extra(), since it draws no text that textNode could
  // find.
  walk(top, [&](const ui::node* n) {
    if (n->extra().label == "Interrupt") square = const_cast<ui::node*>(n);
  });
  ASSERT_NE(square, nullptr);
  click(square);
  EXPECT_TRUE(stopped);
}

// The text decides, not the label: in the second row the label ends in a question mark and the
// text does not, and the text still selects the standard reply. "go on" is not a standard reply,
// so its label comes back unchanged. The locale is fixed because the words come from the catalog.
TEST(ComposerWords, QuickReplyLabels) {
  locales::ScopedLocale english("en");
  struct {
    std::string label, text, want;
  } cases[] = {
      {"继续", "继续", "Continue"},
      {"怎么样了？", "怎么样了", "How’s it going?"},
      {"Go on", "go on", "Go on"},
      {"Continue", "继续 ", "Continue"},
  };
  for (const auto& tc : cases) EXPECT_EQ(quickReplyLabel(tc.label, tc.text), tc.want) << tc.text;
}

TEST_F(Composer, DroppedFilesJoinTheAttachments) {
  std::vector<std::function<void()>> uploads;
  // Collects the background work without running it, so the upload is known to have been started
  // but never finishes, and the item stays unsent to the end of the test.
  app->dispatch = [&](std::function<void()> fn) { uploads.push_back(std::move(fn)); };
  std::string path = home + "/notes.txt";
  std::ofstream(path) << "some notes";
  frame();
  // Bounds exist only after a layout, hence the frame before it; the events then land 20 points
  // inside the box's corner.
  ui::Rect box = top->first->Bounds();
  // The drag passes over the box before the drop, as it does with a real pointer. Only the drop
  // may add the file, so the two events together must give one item and one upload.
  for (auto kind : {platform::EventFileDragOver, platform::EventFileDrop}) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = box.X + 20;
    ev.Y = box.Y + 20;
    ev.Files = {path};
    rt->routeEvent(ev);
  }
  frame();
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  ASSERT_EQ(d->items.size(), 1u);
  EXPECT_EQ(d->items[0].name, "notes.txt");
  EXPECT_EQ(uploads.size(), 1u) << "its upload started";
  EXPECT_TRUE(textNode("Send")->IsDisabled()) << "until it is uploaded";
}

TEST_F(Composer, EscapeTakesTheFocusAwayFromTheText) {
  // Without inline completion, Escape in the composer is the window's: it
  // leaves every text field.
  view = [this](const ui::Context& ctx) {
    // Escape moves the focus to app->blur, so an element of the view has to be bound to it, and
    // the window's shortcuts have to be installed. The fixture's usual view has neither.
    app->shortcuts(ctx, appstate::Snapshot{});
    ui::Column(ctx).FillWidth().Bind(app->blur).Children([&] { app->composerView(ctx, c); });
  };
  frame();
  type("draft");
  testing::pressKey(*rt, platform::KeyEscape);
  // With no text field focused the insertion goes nowhere, which shows that the focus has really
  // left.
  type(" more");
  EXPECT_EQ(draft, "draft");
}

TEST_F(Composer, CopiedShowsForOneAndAHalfSeconds) {
  frame();
  EXPECT_EQ(textNode("Copied"), nullptr);
  // Sets the moment of the copy directly; the notice is worked out from this time and the clock at
  // each frame.
  app->copiedAt = clock.Now();
  frame();
  EXPECT_NE(textNode("Copied"), nullptr);
  // The two steps pin the end of the notice: at 1499 ms it still shows, and at exactly 1500 ms it
  // is gone.
  clock.Advance(std::chrono::milliseconds(1499));
  frame();
  EXPECT_NE(textNode("Copied"), nullptr);
  clock.Advance(std::chrono::milliseconds(1));
  frame();
  EXPECT_EQ(textNode("Copied"), nullptr);
}

}  // namespace
}  // namespace kuvo::mac
