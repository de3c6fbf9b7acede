// The main chat's rows as drawn: pending sends and their statuses, the
// highlight of each kind, folded assistant messages, settled cards and the
// line of a card that waits inside a task.

#include "apps/mac/chat/chat_row_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/chat/session_image.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/widgets/view_test_support.h"
#include "orvo/internal/scene/image.h"
#include "orvo/ui/pictures/picture_files_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// Draws rows through the real App in test frames and checks the resulting node tree. A test builds
// a chatRow by hand, passes it to show, which installs it as the view and runs a frame, and then
// compares the texts, colours or bounds found in the tree. Clicks and clock steps are followed by
// another frame, because a change is visible only once the row is drawn again. The snapshot starts
// empty, so cards count as settled until a test adds a pending one. Pictures are drawn from
// thumbnails put in the App's cache beforehand, and the waiting line is tested as a plain
// function.
class ChatRowView : public testing::viewFrames {
 protected:
  void SetUp() override {
    // The base set-up runs first, so the window size set here is the last one written.
    viewFrames::SetUp();
    host.windowSize = {900, 800, 1};
  }
  void show(const chatRow& row, std::optional<replyOffer> offer = std::nullopt) {
    // The row and the offer are captured by value because the view outlives this call: tests pass
    // temporaries and later run frame() again. The snapshot is read through this instead, so a
    // test can change it between frames.
    view = [this, row, offer](const ui::Context& ctx) { app->chatRowView(ctx, offer, row, snap); };
    frame();
  }
  // The first node whose border colour is c, or null.
  ui::node* borderedIn(Color c) {
    ui::node* found = nullptr;
    // The walk goes on after a match, so the null test is what keeps the first one.
    walk(top, [&](const ui::node* n) {
      if (found == nullptr && n->borderC == c) found = const_cast<ui::node*>(n);
    });
    return found;
  }

  appstate::Snapshot snap;
  const palette& p = themes()[0].light;
  // The expected strings are the English ones, so the language is fixed for the life of the
  // fixture.
  locales::ScopedLocale language{"en"};
};

// The whole list of texts is compared, in drawing order, so a stray status, clock or button fails
// the case too. The status heads the message and the buttons follow it. None of the cases sets a
// time, so no clock is expected.
TEST_F(ChatRowView, PendingSendsSayWhereTheyAre) {
  struct {
    const char* name;
    appstate::Outgoing out;
    std::vector<std::string> want;
  } cases[] = {
      {"failed",
       {.ClientID = "c", .Text = "hi", .Failed = true, .Error = "offline"},
       {"Couldn’t send (offline)", "hi", "Retry", "Delete"}},
      {"held",
       {.ClientID = "c", .Text = "hi", .Held = true},
       {"Waiting for Kuvo’s new session", "hi"}},
      {"accepted, not echoed", {.ClientID = "c", .Text = "hi"}, {"hi"}},
      {"two attachments",
       {.ClientID = "c", .Text = "hi", .Attachments = {"x", "y"}},
       {"hi\n📎 2 attachments"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    show(chatRow{.kind = chatSending, .key = "out-c", .out = c.out});
    EXPECT_EQ(texts(), c.want);
  }
}

TEST_F(ChatRowView, SendingIsQuietForItsFirstMoment) {
  chatRow row{
      .kind = chatSending, .key = "out-c", .out = {.ClientID = "c", .Text = "hi", .Sending = true}};
  show(row);
  EXPECT_EQ(texts(), std::vector<std::string>{"hi"});
  // The view is still the one installed by show, so the second frame draws the same send with only
  // the time changed, and any new text must come from the end of the quiet moment.
  clock.Advance(std::chrono::milliseconds(1600));
  frame();
  EXPECT_EQ(texts(), (std::vector<std::string>{"Sending…", "hi"}));
}

TEST_F(ChatRowView, HighlightsByKind) {
  zibapi::Event mine{.ID = 7, .Kind = "in", .Text = "mine"};
  zibapi::Event theirs{.ID = 8, .Kind = "out", .Text = "theirs"};
  app->focusEventID = 7;
  show(chatRow{
      .kind = chatOwner, .key = int64_t{7}, .event = std::make_shared<const zibapi::Event>(mine)});
  EXPECT_NE(borderedIn(p.accent), nullptr);
  // The focus moves to another event while message 7 is drawn again, which shows that the accent
  // border follows the ID and does not stay behind.
  app->focusEventID = 8;
  show(chatRow{
      .kind = chatOwner, .key = int64_t{7}, .event = std::make_shared<const zibapi::Event>(mine)});
  EXPECT_EQ(borderedIn(p.accent), nullptr);
  show(chatRow{
      .kind = chatZib, .key = int64_t{8}, .event = std::make_shared<const zibapi::Event>(theirs)});
  // An answer is marked by its background, unlike the user's message, which is marked by its
  // border.
  EXPECT_EQ(top->first->bg, p.accentSoft);
  show(chatRow{.kind = chatSystem,
               .key = int64_t{8},
               .label = "note",
               .event = std::make_shared<const zibapi::Event>(theirs)});
  // The note belongs to the focused event 8 as well, yet its kind has no highlight.
  EXPECT_NE(top->first->bg, p.accentSoft);
}

TEST_F(ChatRowView, AMessageStandsAtTheEndNoWiderThanItsBubble) {
  // The view's column is 600 points wide. A word longer than the bubble
  // (a path, a hash) wraps inside it rather than widening it off the left.
  struct {
    const char* name;
    std::string text;
    bool full;  // the bubble at its widest
  } cases[] = {
      {"a short message", "mine", false},
      {"words that wrap",
       "a message of many words, more than one line of the bubble holds, so that it wraps "
       "onto a second line and a third",
       true},
      {"one long word", std::string(300, 'w'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zibapi::Event mine{.ID = 7, .Kind = "in", .Text = c.text};
    show(chatRow{.kind = chatOwner,
                 .key = int64_t{7},
                 .event = std::make_shared<const zibapi::Event>(mine)});
    ui::node* words = textNode(c.text);
    ASSERT_NE(words, nullptr);
    // The text node's parent is the column that carries the bubble's colour; the assertion on the
    // colour guards the bounds below against measuring another node.
    ui::node* bubble = words->parent;
    ASSERT_EQ(bubble->bg, p.sand);
    ui::Rect b = bubble->Bounds();
    EXPECT_NEAR(b.X + b.W, 600, 0.01);
    EXPECT_LE(b.W, kOwnerBubbleWidth + 0.01);
    // The short message has only the upper limit to meet, while the two long ones must fill the
    // bubble, which proves that they wrapped at its limit and not earlier.
    if (c.full) {
      EXPECT_NEAR(b.W, kOwnerBubbleWidth, 0.01);
    }
    ui::Rect t = words->Bounds();
    // Checks both sides, since an unbroken word could spill out of a bubble whose own width is
    // right.
    EXPECT_GE(t.X, b.X);
    EXPECT_LE(t.X + t.W, b.X + b.W);
  }
}

// Took is 90500 milliseconds, which is shown as 1 minute 30 seconds with the half second dropped.
TEST_F(ChatRowView, AnExcerptFoldsTheMessageUntilShowAll) {
  zibapi::Event e{
      .ID = 3, .Kind = "out", .Text = "The whole answer", .Excerpt = "The gist", .Took = 90'500};
  show(chatRow{
      .kind = chatZib, .key = int64_t{3}, .event = std::make_shared<const zibapi::Event>(e)});
  EXPECT_NE(textNode("Took 1 minute 30 seconds"), nullptr);
  EXPECT_NE(textNode("Show all"), nullptr);
  EXPECT_EQ(textNode("The whole answer"), nullptr);
  // Drawing a folded answer remembers nothing: only a click does, so that a
  // long history scrolled past leaves no entry per answer.
  EXPECT_TRUE(app->previewOpen.empty());
  click(textNode("Show all"));
  frame();
  EXPECT_NE(textNode("Show less"), nullptr);
  EXPECT_NE(textNode("The whole answer"), nullptr);
  // The click has left an entry for this answer in previewOpen. Without an excerpt there is
  // nothing to fold, so neither button may appear whatever that entry says.
  e.Excerpt.clear();
  e.Took = 0;
  show(chatRow{
      .kind = chatZib, .key = int64_t{3}, .event = std::make_shared<const zibapi::Event>(e)});
  EXPECT_EQ(textNode("Show all"), nullptr);
  EXPECT_EQ(textNode("Show less"), nullptr);
}

// Covers the settled forms first: a summary with an outcome, a question without one, which gets
// the waiting text, and a bare approval, which is named by its kind. Then the same bare approval
// is drawn while it is pending.
TEST_F(ChatRowView, CardRowsSettledOrInATask) {
  zibapi::Event approval{.ID = 4, .Kind = "out", .Type = "approval"};
  approval.Approval = zibapi::Approval{.ID = "a", .Tool = "Bash", .Summary = "Run the tests"};
  zibapi::Event question{.ID = 5, .Kind = "out", .Type = "question"};
  question.Question = zibapi::Question{.ID = "q", .Item = {.Question = "Which branch?"}};
  show(chatRow{.kind = chatCard,
               .key = int64_t{4},
               .label = "Approved",
               .event = std::make_shared<const zibapi::Event>(approval)});
  EXPECT_EQ(texts(), std::vector<std::string>{"Run the tests · Approved"});
  show(chatRow{.kind = chatCard,
               .key = int64_t{5},
               .event = std::make_shared<const zibapi::Event>(question)});
  EXPECT_EQ(texts(), std::vector<std::string>{"Which branch? · Waiting for Kuvo to finish"});
  zibapi::Event bare{.ID = 6, .Kind = "out", .Type = "approval"};
  bare.Approval = zibapi::Approval{.ID = "b"};
  show(chatRow{
      .kind = chatCard, .key = int64_t{6}, .event = std::make_shared<const zibapi::Event>(bare)});
  EXPECT_EQ(texts(), std::vector<std::string>{"Approval for Kuvo"});

  appstate::Card card;
  // The event ID 6 ties this card to the row, and only the card names task 12, so the number in
  // the expected line has to come from the card.
  card.Item.EventID = 6;
  card.Item.Approval = zibapi::Approval{.ID = "b", .Task = 12};
  snap.Pending = {card};
  show(chatRow{
      .kind = chatCard, .key = int64_t{6}, .event = std::make_shared<const zibapi::Event>(bare)});
  // The empty string in the middle is the clock of an event without a time: the jump row draws it
  // even when empty, whereas systemLine leaves it out.
  EXPECT_EQ(texts(), (std::vector<std::string>{"#12 needs your approval", "", "Open ›"}));
}

// A cached thumbnail of w x h pixels (none: still loading) under the key
// the grid looks up.
std::shared_ptr<sessionImage> cachedThumb(App& app, const std::string& id, int boxY, int w, int h) {
  auto img = std::make_shared<sessionImage>(sessionImage{.boxY = boxY});
  if (w > 0) img->bitmap = ui::bitmapOver(orvo::scene::NewImageRGBA(1, 1, {0, 0, 0, 0}), w, h);
  img->load = [](const base::Context&) -> base::Result<std::string> { return std::string("x"); };
  app.attachmentThumbs[attachmentThumbKey(id, 0, boxY)] = img;
  return img;
}

// A 1000 x 100 picture is ten times as wide as high, so it is held at 2:1 and gets 240 x 120; a
// 100 x 1000 one is held at 9:16, and 320 x 9 / 16 gives its width of 180. A picture not yet
// loaded has no shape to go by and stands at 240 x 180.
TEST_F(ChatRowView, SentPicturesAsTilesShapedByTheirCount) {
  struct {
    const char* name;
    std::vector<std::pair<int, int>> thumbs;  // 0 x 0: not loaded yet
    std::vector<std::pair<float, float>> tiles;
    std::vector<std::string> words;
  } cases[] = {
      {"wide, held at 2:1", {{1000, 100}}, {{240, 120}}, {}},
      {"tall, held at 9:16", {{100, 1000}}, {{180, 320}}, {}},
      {"not loaded", {{0, 0}}, {{240, 180}}, {"Loading…"}},
      {"two", {{640, 480}, {0, 0}}, {{118, 118}, {118, 118}}, {"Loading…"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Entries left by the case before would spoil the count of thumbnails checked at the end.
    app->attachmentThumbs.clear();
    std::vector<zibapi::Attachment> sent;
    // The box is part of the cache key, so it must equal the one attachmentImages asks for;
    // otherwise the prepared thumbnail would not be found. It is twice the tile's width here: 480
    // for 240, and 236 for 118.
    int box = c.thumbs.size() == 1 ? 480 : 236;
    for (size_t i = 0; i < c.thumbs.size(); ++i) {
      std::string id = "img-" + std::to_string(i);
      cachedThumb(*app, id, box, c.thumbs[i].first, c.thumbs[i].second);
      sent.push_back({.ID = id, .Kind = "image"});
    }
    sent.push_back({.ID = "doc", .Name = "plan.pdf", .Kind = "file"});
    view = [&](const ui::Context& ctx) { app->attachmentImages(ctx, sent); };
    frame();
    std::vector<std::pair<float, float>> tiles;
    walk(top, [&](const ui::node* n) {
      if (n->kind == ui::Kind::kImage || n->kind == ui::Kind::kText) {
        // A loaded picture is itself the tile, but one still loading is a text inside it, so the
        // parent is measured there.
        const ui::node* tile = n->kind == ui::Kind::kText ? n->parent : n;
        tiles.emplace_back(tile->Bounds().W, tile->Bounds().H);
      }
    });
    // Sorted because the walk's order is not what is tested, only the sizes.
    std::sort(tiles.begin(), tiles.end());
    EXPECT_EQ(tiles, c.tiles);
    EXPECT_EQ(texts(), c.words);
    EXPECT_EQ(app->attachmentThumbs.size(), c.thumbs.size()) << "the file is no picture";
  }
}

TEST_F(ChatRowView, APictureOfTheChatOpensTheViewerOnTheWholeGallery) {
  std::shared_ptr<sessionImage> first = cachedThumb(*app, "a", 480, 40, 30);
  std::shared_ptr<sessionImage> second = cachedThumb(*app, "b", 480, 40, 30);
  std::vector<zibapi::Attachment> sent = {{.ID = "b", .Kind = "image"}};
  auto showWith = [&](std::vector<galleryPic> gallery) {
    view = [&, gallery](const ui::Context& ctx) {
      // The gallery is set just for the drawing and taken away again, so the viewer can be seen to
      // work from what it was given during that pass.
      app->gallery = std::make_shared<const std::vector<galleryPic>>(gallery);
      app->attachmentImages(ctx, sent);
      app->gallery.reset();
    };
    frame();
    const ui::node* image = nullptr;
    walk(top, [&](const ui::node* n) {
      if (n->kind == ui::Kind::kImage) image = n;
    });
    ASSERT_NE(image, nullptr);
    click(image);
    frame();
  };
  showWith({{.attachment = {.ID = "a"}, .boxY = 480},
            {.attachment = {.ID = "gone"}, .boxY = 480},
            {.attachment = {.ID = "b"}, .boxY = 480}});
  EXPECT_TRUE(app->imageOpen);
  ASSERT_EQ(app->imageSet.size(), 3u);
  // The clicked picture "b" is the third in the gallery, hence index 2, even though it is the
  // message's only one.
  EXPECT_EQ(app->imageAt, 2u);
  EXPECT_EQ(app->imageSet[0], first);
  EXPECT_EQ(app->imageSet[2], second);
  EXPECT_FALSE(app->imageSet[1]->bitmap) << "an uncached picture is loaded by the viewer";
  // Opening the viewer must not add the uncached picture to the chat's thumbnails.
  EXPECT_FALSE(app->attachmentThumbs.contains(attachmentThumbKey("gone", 0, 480)));

  // Outside the chat's gallery the viewer shows the message's own pictures.
  app->imageOpen = false;
  showWith({{.attachment = {.ID = "a"}, .boxY = 480}});
  EXPECT_TRUE(app->imageOpen);
  EXPECT_TRUE(app->imageSet.empty()) << "a single picture, nothing to step through";
  EXPECT_EQ(app->imageShown.Size(), (std::pair<int, int>{40, 30}));
  joinTasks();
}

TEST(ChatWaitingLine, TaskNumberAndSettledLine) {
  locales::ScopedLocale english("en");
  zibapi::Event bare{.ID = 6, .Kind = "out", .Type = "approval"};
  bare.Approval = zibapi::Approval{.ID = "b", .Task = 12};
  // Without a summary the settled line equals the card line, so just one of them is shown, with
  // "Kuvo " replaced by the number.
  EXPECT_EQ(waitingLine(12, bare), "#12 needs your approval");
  bare.Approval->Summary = "Deploy";
  EXPECT_EQ(waitingLine(12, bare), "#12 Deploy · needs your approval");
}

}  // namespace
}  // namespace kuvo::mac
