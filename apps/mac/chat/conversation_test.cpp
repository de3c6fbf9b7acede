/*
 * Tests the conversation view of a session in two layers. Plain tests feed made-up transcripts,
 * quotes, pending sends and terminal lines to free functions and compare the results against
 * tables of cases. The fixture tests put a piece of the app into view, draw it with frame(), and
 * then look at the drawn texts and at the state the app keeps in its maps. Since view lambdas
 * capture by reference, a test changes a message, a send or the clock and draws again to see the
 * effect. Work that drawing hands off is run by runQueued(), and its result shows in the frame
 * after that.
 */
#include "apps/mac/chat/conversation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/chat/thumbnails.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/view_test_support.h"
#include "orvo/ui/pictures/picture_files_test_support.h"

namespace kuvo::mac {
namespace {

using std::chrono::seconds;

// Builds one message per role, numbered from 0 and ten units of At apart. The third of them has
// Seq 2, At 1020 and text "m2", so an expected text tells which message it came from.
std::vector<zibapi::SessionMessage> transcript(const std::vector<std::string>& roles) {
  std::vector<zibapi::SessionMessage> out;
  for (size_t i = 0; i < roles.size(); ++i) {
    out.push_back({.Seq = static_cast<int64_t>(i),
                   .At = 1000 + static_cast<int64_t>(i) * 10,
                   .Role = roles[i],
                   .Text = "m" + std::to_string(i)});
  }
  return out;
}

// Each block as "role", with "xN" for runs and "*" when stamped.
std::string shape(const std::vector<conversationBlock>& blocks) {
  // Three commands, a note and a command come out as "commandx3 note command". The run count goes
  // before the star, so a stamped run would read "agentx2*".
  std::string out;
  for (const conversationBlock& b : blocks) {
    if (!out.empty()) out += ' ';
    out += b.role;
    if (b.messages.size() > 1) out += "x" + std::to_string(b.messages.size());
    if (b.stamp) out += '*';
  }
  return out;
}

TEST(Conversation, BlocksGroupRunsAndStampTheLastReplyBeforeTheUser) {
  // Only neighbouring commands and neighbouring thinking messages merge; agent, tool and owner
  // messages each keep a block of their own. The star goes to the last agent message before the
  // owner speaks or the transcript ends. Thinking, notes and commands in between do not take it
  // away, but a later agent message does, as in "agent command agent* owner".
  struct tc {
    std::vector<std::string> roles;
    std::string want;
  } cases[] = {
      {{"command", "command", "command", "note", "command"}, "commandx3 note command"},
      {{"agent", "agent", "owner"}, "agent agent* owner"},
      {{"agent", "agent"}, "agent agent*"},
      {{"agent", "thinking", "owner"}, "agent* thinking owner"},
      {{"agent", "note", "command", "thinking", "thinking"}, "agent* note command thinkingx2"},
      {{"agent", "command", "agent", "owner"}, "agent command agent* owner"},
      {{"command", "thinking", "command"}, "command thinking command"},
      {{"tool", "owner", "owner"}, "tool owner owner"},
      {{}, ""},
  };
  for (const tc& c : cases) EXPECT_EQ(shape(conversationBlocks(transcript(c.roles))), c.want);

  // Five messages make three blocks here: Seq 0 to 2, the note with Seq 3, and the lone command
  // with Seq 4.
  std::vector<conversationBlock> runs =
      conversationBlocks(transcript({"command", "command", "command", "note", "command"}));
  EXPECT_EQ(runs[0].messages.front().Seq, 0) << "a run is known by its first message";
  EXPECT_EQ(runs[2].messages.front().Seq, 4);
  // The prefix goes before every message, the separator only between them, so no newline follows
  // the last line.
  EXPECT_EQ(joinTexts(runs[0].messages, "$ ", "\n"), "$ m0\n$ m1\n$ m2");
}

TEST(Conversation, QuotesAreWrittenAndReadBack) {
  // Each "é" takes two bytes in UTF-8, so 601 of them are 1202 bytes. A limit counted in bytes
  // would cut at 300 characters and fail the case below.
  std::string long601;
  for (int i = 0; i < 601; ++i) long601 += "é";
  std::string cut600;
  for (int i = 0; i < 600; ++i) cut600 += "é";
  // A quote of exactly 600 characters sits on the limit and must come back whole, without the
  // ellipsis.
  std::string exact600 = cut600;

  // A quote of nothing but whitespace leaves the message as it was. Otherwise the ends of the
  // quote and the ends of its lines are trimmed, an empty line becomes a bare ">", and a blank
  // line parts the quote from the message.
  struct tc {
    std::string quote, message, want;
  } writes[] = {
      {"  \n ", "hi", "hi"},
      {" one line ", "hi", "> one line\n\nhi"},
      {"first  \n\nthird", "hi", "> first\n>\n> third\n\nhi"},
      {long601, "hi", "> " + cut600 + "…\n\nhi"},
      {exact600, "hi", "> " + exact600 + "\n\nhi"},
  };
  for (const tc& c : writes) EXPECT_EQ(withQuote(c.quote, c.message), c.want) << c.quote;

  // A quote counts only when ">" is the very first character of the text; a leading space or a ">"
  // further on leaves everything in the body. The space after ">" is optional, the quote ends at
  // the first line without the mark, and the body is trimmed.
  struct split {
    std::string text, quote, body;
  } reads[] = {
      {"", "", ""},
      {"no quote > here", "", "no quote > here"},
      {" > leading space", "", " > leading space"},
      {"> first\n>\n>third\n\n  the reply  ", "first\n\nthird", "the reply"},
      {"> typed by hand\nnot a reply", "typed by hand", "not a reply"},
      {">only quote", "only quote", ""},
  };
  for (const split& c : reads) {
    auto [quote, body] = splitQuote(c.text);
    EXPECT_EQ(quote, c.quote) << c.text;
    EXPECT_EQ(body, c.body) << c.text;
  }

  // The blank line inside the quote has to survive both directions: it is written as a bare ">"
  // and must not be taken for the end of the quote.
  auto [quote, body] = splitQuote(withQuote("a\n\nb", "the message\nsecond line"));
  EXPECT_EQ(quote, "a\n\nb");
  EXPECT_EQ(body, "the message\nsecond line");
}

TEST(Conversation, PendingSendsLeaveWhenShownOrLongAccepted) {
  // The same instant in two forms: a time point for the send and the clock passed in, and
  // milliseconds for At in the transcript.
  base::TimePoint sentAt = base::TimePoint(std::chrono::milliseconds(1'700'000'000'000));
  int64_t sentMs = 1'700'000'000'000;
  auto owner = [](int64_t at, std::string text) {
    return zibapi::SessionMessage{.At = at, .Role = "owner", .Text = std::move(text)};
  };
  // A send is dropped when an owner message with the same trimmed text is dated no earlier than 60
  // s before it. The slack is inclusive, so 60 s matches and 61 s does not. Without a match, only
  // an accepted send ages out: it is kept at 120 s and gone at 121 s, while one never accepted is
  // still there after 600 s.
  struct tc {
    const char* name;
    bool sent;
    std::vector<zibapi::SessionMessage> shown;
    base::Duration after;
    bool kept;
  } cases[] = {
      {"shown 59 s before the send",
       false,
       {owner(sentMs - 59'000, " hello\n")},
       seconds(1),
       false},
      {"shown exactly 60 s before", false, {owner(sentMs - 60'000, "hello")}, seconds(1), false},
      {"shown 61 s before is an older message",
       false,
       {owner(sentMs - 61'000, "hello")},
       seconds(1),
       true},
      {"another text", false, {owner(sentMs, "hello!")}, seconds(1), true},
      {"the agent saying it",
       false,
       {{.At = sentMs, .Role = "agent", .Text = "hello"}},
       seconds(1),
       true},
      {"accepted, 120 s on", true, {}, seconds(120), true},
      {"accepted, 121 s on", true, {}, seconds(121), false},
      {"never accepted stays", false, {}, seconds(600), true},
  };
  // The last argument is the current time, so c.after is the age of the send at the moment of the
  // check.
  for (const tc& c : cases) {
    std::vector<pendingSend> left =
        stillPending({{.text = "hello", .at = sentAt, .sent = c.sent}}, c.shown, sentAt + c.after);
    EXPECT_EQ(left.size(), c.kept ? 1u : 0u) << c.name;
  }
}

TEST(Conversation, TerminalTexts) {
  // Whitespace at the end of each line goes, and so do blank lines at the bottom, including one
  // that holds only a space and a tab. A screen of blank lines gives an empty text.
  EXPECT_EQ(terminalText({"$ make  ", "ok\t", "", " \t", ""}), "$ make\nok");
  EXPECT_EQ(terminalText({"", ""}), "");

  std::vector<std::string> filler(11, "plain output");
  // Puts the line on top of the given number of filler lines. With 11 under it the line is the
  // 12th from the bottom, with 12 under it the 13th, which are the two sides of the search limit.
  auto below = [&](std::string line, size_t under) {
    std::vector<std::string> lines = {line};
    lines.insert(lines.end(), under, "plain output");
    return lines;
  };
  // A line that starts with a spinner mark counts only if it also has the ellipsis, and the mark
  // and outer spaces are cut from the result. The bullet line counts without one when it says
  // "Working". In the short case the bullet takes three bytes, the space one and "Workin" six,
  // which makes the ten bytes in its name.
  struct tc {
    const char* name;
    std::vector<std::string> lines;
    std::string want;
  } cases[] = {
      {"spinner with ellipsis", {"x", "  ✻ Thinking… (3s · esc)  "}, "Thinking… (3s · esc)"},
      {"asterisk", {"* Compiling…"}, "Compiling…"},
      {"middle dot", {"· Reading…"}, "Reading…"},
      {"spinner without ellipsis", {"✻ Done"}, ""},
      {"working line", {"• Working (12s • esc to interrupt)"}, "Working (12s • esc to interrupt)"},
      {"working line of 10 bytes is too short", {"• Workin"}, ""},
      {"the last match wins", {"✶ Older…", "✢ Newer…"}, "Newer…"},
      {"12 lines from the bottom is seen", below("✳ Seen…", 11), "Seen…"},
      {"13 lines from the bottom is not", below("✳ Unseen…", 12), ""},
      {"nothing", filler, ""},
  };
  for (const tc& c : cases) EXPECT_EQ(activityLine(c.lines), c.want) << c.name;
}

TEST(Conversation, NotesForTranscriptsThatDoNotLoad) {
  // The done flag decides between two notes for "no-transcript": not found when done, not recorded
  // when not. A reason without a note of its own, such as "timeout", is passed on inside the
  // general failure text.
  struct tc {
    std::string reason;
    bool done;
    std::string want;
  } cases[] = {
      {"no-transcript", true, locales::ConversationNotFound()},
      {"no-transcript", false, locales::ConversationNotRecorded()},
      {"unreadable", false, locales::ConversationUnreadable()},
      {"local-only", true, locales::ConversationLocalOnly()},
      {"timeout", false, locales::ConversationLoadFailed("timeout")},
  };
  for (const tc& c : cases) EXPECT_EQ(conversationNote(c.reason, c.done), c.want) << c.reason;
}

// Holds dispatched work back so that a test can look at the frame drawn before a result arrives.
// The base class has to be set up first, since holdDispatch() relies on the environment it makes.
class ConversationView : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    holdDispatch();
  }
  // Compares whole texts, not parts of them: a drawn "$ ls" is not found by asking for "ls". This
  // matters most where a test expects a text to be absent.
  bool has(const std::string& text) {
    std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
};

TEST_F(ConversationView, AttachedFilesShowNamesPicturesAndRemovedFiles) {
  namespace pics = orvo::ui::testing;
  // Three of the four paths below get a file. "0b-gone.txt" is never written, which is what makes
  // it show as removed.
  std::filesystem::create_directories(home + "/store");
  write(home + "/store/plain.txt", "text");
  write(home + "/store/0123456789ab-report-final.pdf", "%PDF");
  write(home + "/store/0a-photo.png", pics::encodeTestPNG(64, 48, pics::blockPicture(64, 48)));
  std::vector<std::string> paths = {home + "/store/plain.txt",
                                    home + "/store/0123456789ab-report-final.pdf",
                                    home + "/store/0b-gone.txt", home + "/store/0a-photo.png"};
  view = [&](const orvo::ui::Context& ctx) { app->attachedFiles(ctx, paths); };
  frame();
  EXPECT_TRUE(has("photo.png")) << "a chip until its thumbnail is made";
  // The queued work makes the thumbnail, but the texts still belong to the frame before it, so
  // another frame is needed.
  runQueued();
  frame();
  EXPECT_TRUE(has("plain.txt"));
  EXPECT_TRUE(has("report-final.pdf")) << "only the store's prefix goes";
  EXPECT_TRUE(has(locales::ConversationRemoved("gone.txt")));
  // Once the picture stands in for the chip, the file name is no longer drawn as text.
  EXPECT_FALSE(has("photo.png"));
  // Attached pictures are cached under "file:" and the full path. Looking up a missing key this
  // way gives a null pointer, so the assert has to come before the first use.
  std::shared_ptr<sessionImage> photo = app->sessionImages["file:" + paths[3]];
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->bitmap.Size(), std::make_pair(64, 48));
  // The entry carries the number of the frame that last drew it.
  EXPECT_EQ(photo->used, static_cast<uint64_t>(app->imageFrame));
}

TEST_F(ConversationView, PendingSendsShowQuietlyThenSayTheirState) {
  host.windowSize = {600, 500, 1};
  std::vector<zibapi::SessionMessage> messages = {
      {.Seq = 1, .At = 1000, .Role = "owner", .Text = withQuote("what she said", "Sure?")},
      {.Seq = 2, .At = 2000, .Role = "thinking", .Text = "pondering"},
      {.Seq = 3, .At = 3000, .Role = "agent", .Text = "Yes."},
  };
  // Dated at the current test time, so the quiet spell starts with the first frame.
  app->sessionPending["s1"] = {{.text = "and then?", .at = clock.Now()}};
  view = [&](const orvo::ui::Context& ctx) {
    orvo::ui::Column(ctx).Height(480).FillWidth().Children(
        [&] { app->sessionConversation(ctx, "s1", messages).Grow(1).FillWidth(); });
  };
  frame();
  EXPECT_TRUE(has("what she said"));
  EXPECT_TRUE(has("Sure?"));
  EXPECT_TRUE(has("and then?"));
  EXPECT_FALSE(has(locales::ConversationSending())) << "quiet for 1.5 s";
  EXPECT_FALSE(has("pondering")) << "thinking stays folded";

  // 1600 ms is just past the 1.5 s for which a send stays quiet.
  clock.Advance(std::chrono::milliseconds(1600));
  frame();
  EXPECT_TRUE(has(locales::ConversationSending()));

  app->sessionPending["s1"][0].sent = true;
  frame();
  EXPECT_TRUE(has(locales::ConversationSent()));

  // The transcript catches up: the pending bubble goes, and the list
  // forgets it.
  int64_t nowMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count();
  // Same text, owner role and a time after the send: all three are needed for the pending send to
  // count as shown.
  messages.push_back({.Seq = 4, .At = nowMs, .Role = "owner", .Text = "and then?"});
  frame();
  // Drawing the conversation writes the shortened list back into the map, so the state is checked
  // here and not only the picture.
  EXPECT_TRUE(app->sessionPending["s1"].empty());

  // The click changes the stored fold state after that frame has read the old one, so the text
  // appears in the next frame.
  click(textNode(locales::ConversationThinking()));
  frame();
  EXPECT_TRUE(has("pondering"));
}

TEST_F(ConversationView, ASearchHitUnfoldsItsCommandRun) {
  host.windowSize = {600, 500, 1};
  std::vector<zibapi::SessionMessage> messages = {
      {.Seq = 1, .At = 1000, .Role = "agent", .Text = "Looking."},
      {.Seq = 2, .At = 2000, .Role = "command", .Text = "ls"},
      {.Seq = 3, .At = 2500, .Role = "command", .Text = "grep -rn needle"},
      {.Seq = 4, .At = 3000, .Role = "agent", .Text = "Found it."},
  };
  app->sel = "session:s1";
  // The hit is the second command of the run, At 2500 and Seq 3, while the run is kept open under
  // its first, At 2000 and Seq 2. This checks that the key comes from the block and not from the
  // message found.
  app->findSpot = {.sel = "session:s1", .at = 2500, .seq = 3};
  view = [&](const orvo::ui::Context& ctx) {
    orvo::ui::Column(ctx).Height(480).FillWidth().Children(
        [&] { app->sessionConversation(ctx, "s1", messages).Grow(1).FillWidth(); });
  };
  frame();
  frame();
  EXPECT_TRUE(app->commandsOpen["2000:2"]) << "keyed by the run's first message";
  EXPECT_TRUE(has("$ grep -rn needle"));
  EXPECT_TRUE(has(locales::ConversationRanCommands(2)));
}

TEST_F(ConversationView, MessageMenuRepliesAndCopiesAll) {
  host.windowSize = {600, 300, 1};
  zibapi::SessionMessage message{.Seq = 1, .At = 1000, .Role = "agent", .Text = "the answer"};
  // Padded on purpose, and different from the drawn text, to show that the reply takes this string
  // and trims it.
  std::string replyText = "  the answer \n";
  view = [&](const orvo::ui::Context& ctx) {
    app->messageBlock(ctx, "s1", message, replyText,
                      [&] { orvo::ui::Text(ctx, message.Text).Height(40); });
  };
  // Sends one event to the middle of the node. The assert leaves only this lambda, so a null node
  // is reported while the calling test goes on.
  auto pointer = [&](orvo::platform::SurfaceEventKind kind, const orvo::ui::node* n, int button) {
    ASSERT_NE(n, nullptr);
    orvo::ui::Rect b = n->Bounds();
    orvo::platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = b.X + b.W / 2;
    ev.Y = b.Y + b.H / 2;
    ev.Button = button;
    ev.Clicks = 1;
    rt->routeEvent(ev);
  };
  // Menu items are looked up by label instead of by drawn text; the first match in walking order
  // is returned, or null.
  auto item = [&](const std::string& label) -> const orvo::ui::node* {
    const orvo::ui::node* found = nullptr;
    walk(rt->c.root, [&](const orvo::ui::node* n) {
      if (found == nullptr && n->extra().label == label) found = n;
    });
    return found;
  };
  // Button 1 on the message opens the menu and button 0 picks the item, with a frame in between so
  // that the menu has nodes to point at. The nodes are looked up again for each event, because a
  // frame may rebuild them.
  auto choose = [&](const std::string& label) {
    frame();
    pointer(orvo::platform::EventPointerMove, textNode("the answer"), 0);
    pointer(orvo::platform::EventPointerDown, textNode("the answer"), 1);
    pointer(orvo::platform::EventPointerUp, textNode("the answer"), 1);
    frame();
    ASSERT_NE(item(label), nullptr) << label;
    pointer(orvo::platform::EventPointerMove, item(label), 0);
    pointer(orvo::platform::EventPointerDown, item(label), 0);
    pointer(orvo::platform::EventPointerUp, item(label), 0);
    frame();
    // The copy check below expects copiedAt to equal the clock after this step, so the copy is
    // carried out in the last frame and not at the moment of the click.
    clock.Advance(std::chrono::milliseconds(300));
    frame();
  };

  choose(locales::ConversationReply());
  EXPECT_EQ(app->sessionQuote["s1"], "the answer");

  choose(locales::ConversationCopyAll());
  EXPECT_EQ(app->copiedAt, clock.Now()) << "without a selection";

  // The clock moves on 300 ms in each choose(), so a copy made by mistake would give copiedAt a
  // different value.
  base::TimePoint before = app->copiedAt;
  replyText = " \n ";
  choose(locales::ConversationCopyAll());
  EXPECT_EQ(app->copiedAt, before) << "nothing to copy in a blank message";
}

TEST_F(ConversationView, PastedImagesTileTheirThumbnailsAndOpenTheViewer) {
  namespace pics = orvo::ui::testing;
  std::string png = pics::encodeTestPNG(64, 48, pics::blockPicture(64, 48));
  // Fills the cache for images 0 to 3 under the message's Ref. The view is asked for five, so only
  // "r7/4" has to be fetched.
  for (int i = 0; i < 4; ++i) {
    auto img = std::make_shared<sessionImage>();
    img->bitmap = *thumbnailIn(png, 440, 320);
    // Captures the encoded picture by value, so the loader does not depend on the local string.
    img->load = [png](const base::Context&) -> base::Result<std::string> { return png; };
    app->sessionImages["r7/" + std::to_string(i)] = img;
  }
  zibapi::SessionMessage message{
      .Seq = 1, .At = 1000, .Role = "owner", .Text = "look", .Ref = "r7"};
  view = [&](const orvo::ui::Context& ctx) {
    orvo::ui::Row(ctx).Wrap().Children([&] { app->pastedImages(ctx, "s1", message, 5); });
  };
  frame();
  EXPECT_TRUE(has(locales::CommonLoading())) << "the fifth is being asked for";
  runQueued();  // the engine is not connected: the fifth fails
  frame();
  EXPECT_TRUE(has(locales::ConversationImage()));
  // A failed image keeps its cache entry and is marked as used like the others.
  EXPECT_EQ(app->sessionImages["r7/4"]->used, static_cast<uint64_t>(app->imageFrame));

  // Labels count images from 1 and imageAt from 0, so the tile labelled 2 opens the viewer at 1.
  const orvo::ui::node* second = nullptr;
  std::string label = locales::ConversationView(locales::ConversationImageNumber(2));
  walk(top, [&](const orvo::ui::node* n) {
    if (second == nullptr && n->extra().label == label) second = n;
  });
  ASSERT_NE(second, nullptr);
  click(second);
  frame();
  EXPECT_TRUE(app->imageOpen);
  EXPECT_EQ(app->imageSet.size(), 5u) << "all of the message's images";
  EXPECT_EQ(app->imageAt, 1u);
}

// The count is the transcript's: each tile it makes is a cache entry and a
// request, made again in every frame the message is drawn.
TEST_F(ConversationView, APastedImageCountBeyondWhatAMessageHoldsMakesTwentyTiles) {
  host.windowSize = {600, 500, 1};
  // Wide enough for counts that an int cannot hold, so a narrowing done before the limit is
  // applied would show up as 3 tiles or none.
  struct tc {
    int64_t images;
    size_t tiles;
  } cases[] = {
      {5, 5},
      {20, 20},
      {100'000, 20},
      {(int64_t{1} << 32) + 3, 20},  // 3 as an int
      {int64_t{1} << 31, 20},        // negative as an int
      {-4, 0},
  };
  for (const tc& c : cases) {
    // Entries left by the case before would be counted again below.
    app->sessionImages.clear();
    std::vector<zibapi::SessionMessage> messages = {
        {.Seq = 1, .At = 1000, .Role = "owner", .Text = "look", .Ref = "r7", .Images = c.images}};
    view = [&](const orvo::ui::Context& ctx) {
      orvo::ui::Column(ctx).Height(480).FillWidth().Children(
          [&] { app->sessionConversation(ctx, "s1", messages).Grow(1).FillWidth(); });
    };
    frame();
    // Entries and loading texts are counted separately: the first shows how many requests are
    // kept, the second how many tiles are drawn, and both have to stop at the limit.
    EXPECT_EQ(app->sessionImages.size(), c.tiles) << c.images;
    std::vector<std::string> all = texts();
    EXPECT_EQ(static_cast<size_t>(std::count(all.begin(), all.end(), locales::CommonLoading())),
              c.tiles)
        << c.images;
  }
}

}  // namespace
}  // namespace kuvo::mac
