// The markdown view in headless frames on the real layout with the test text
// engine: what a frame rebuilds, anchors, themes, streaming, and copying
// through the window's clipboard.

#include "orvo/ui/markdown/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/clock.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::markdown {
namespace {

class clipboardHost : public ui::testing::RecordingHost {
 public:
  void writeClipboardData(const transfer::Data& data) override { written.push_back(data); }
  void popupMenu(std::shared_ptr<const platform::Menu> menu, float, float,
                 std::function<void(int)> chosen) override {
    menus.push_back(std::move(menu));
    choose = std::move(chosen);
  }
  std::vector<transfer::Data> written;
  std::vector<std::shared_ptr<const platform::Menu>> menus;
  std::function<void(int)> choose;
};

class MarkdownView : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
    rt = ui::newRuntime(
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          if (theme) ctx.SetTheme(&*theme);
          auto answer = [&] {
            ui::Element col = streaming ? build(ctx, source, &opts, /*streaming=*/true, version)
                                        : View(ctx, source, version, &opts);
            st = stateOf(col);
          };
          if (routed) {
            router.View(ctx, [&](ui::Route*) { answer(); });
          } else {
            answer();
          }
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  void TearDown() override { rt.reset(); }

  void frame() {
    rt->changed();
    rt->runFrame();
  }
  // Span-builder runs of one frame.
  uint64_t rebuilt() {
    const uint64_t before = st != nullptr ? st->builds : 0;
    frame();
    return st->builds - before;
  }
  void send(platform::SurfaceEventKind kind, float x, float y) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Clicks = 1;
    rt->routeEvent(ev);
  }
  // Drags from the start of the first drawn text to the right edge of the
  // window on the last one's first line.
  void selectAll() {
    const ui::state& first = *rt->states.at(st->elems.front().id);
    const ui::state& last = *rt->states.at(st->elems.back().id);
    send(platform::EventPointerMove, first.x + 1, first.y + 2);
    send(platform::EventPointerDown, first.x + 1, first.y + 2);
    send(platform::EventPointerMove, 390.0f, last.y + 5);
    send(platform::EventPointerUp, 390.0f, last.y + 5);
    frame();
  }
  void key(platform::Modifiers mods, platform::Key k) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = mods;
    ev.Key = k;
    ev.PhysicalKey = k;
    rt->routeEvent(ev);
    frame();
  }

  base::FakeClock clock;
  std::unique_ptr<text::System> sys;
  clipboardHost host;
  std::unique_ptr<ui::engine> rt;
  std::string source;
  uint64_t version = 0;  // the caller's version of source; 0 for none
  Options opts;
  bool streaming = false;
  bool routed = false;  // the answer is a page of `router`
  ui::Router router;
  std::optional<ui::Theme> theme;
  viewState* st = nullptr;
};

TEST_F(MarkdownView, AppendsRebuildOnlyTheBlocksThatChanged) {
  source = "# Answer\n\nFirst paragraph.\n\n- one\n- two\n\nThe last";
  EXPECT_EQ(rebuilt(), 5u) << "heading, paragraph, two items and the last paragraph";
  EXPECT_EQ(rebuilt(), 0u) << "an unchanged text rebuilds nothing";
  for (const char* chunk : {" paragraph", " grows", " word by word."}) {
    source += chunk;
    EXPECT_EQ(rebuilt(), 1u) << chunk;
  }
  source += "\n\nA new one";
  EXPECT_EQ(rebuilt(), 1u);
  source = "# Answer\n\nChanged paragraph.";
  EXPECT_EQ(rebuilt(), 2u) << "a change that is not an append rebuilds what it shows";
}

// A frame compares the text with the last frame's once, to tell an append
// from an edit, unless the caller's version, buffer and size say it is the
// same text.
TEST_F(MarkdownView, AnUnchangedTextOfTheSameVersionIsNotReadAgain) {
  for (int i = 0; i < 40; i++) source += "Paragraph " + std::to_string(i) + " with `code`.\n\n";
  source += "The last";
  source.reserve(source.size() + 64);  // the appends below keep the buffer
  auto compared = [&] {
    const uint64_t before = st != nullptr ? st->reveal.compared : 0;
    frame();
    return st->reveal.compared - before;
  };
  version = 1;
  frame();
  EXPECT_EQ(compared(), 0u) << "the same buffer, size and version";
  EXPECT_EQ(rebuilt(), 0u);

  const size_t before = source.size();
  source += " grows";
  version = 2;
  EXPECT_EQ(compared(), before) << "an append compares the last text once";
  EXPECT_EQ(st->doc->Source(), source);
  EXPECT_EQ(compared(), 0u);

  // An edit in place keeps the buffer and the size; its new version tells.
  source[source.find("Paragraph 3 ")] = 'p';
  version = 3;
  EXPECT_GT(rebuilt(), 0u) << "an edit starts the caches over";
  EXPECT_EQ(st->doc->Source(), source);
  EXPECT_NE(st->doc->Source().find("paragraph 3 "), std::string_view::npos);

  // The same version in another buffer, or no version at all: compared.
  source = std::string(source);
  EXPECT_EQ(compared(), source.size());
  EXPECT_EQ(compared(), 0u);
  version = 0;
  EXPECT_EQ(compared(), source.size());
  EXPECT_EQ(compared(), source.size());
  EXPECT_EQ(rebuilt(), 0u);
}

TEST_F(MarkdownView, AnchorsScrollOncePerVersion) {
  source = "Intro text\n\n> ## Usage\n\nbody";
  opts.Anchor = "#usage";
  frame();
  EXPECT_EQ(st->scrolls, 1u);
  source += " more";
  frame();
  EXPECT_EQ(st->scrolls, 1u) << "the same anchor and version with an appended text";
  opts.AnchorVersion = 1;
  frame();
  EXPECT_EQ(st->scrolls, 2u);
  source = "## Usage\n\nother";
  frame();
  EXPECT_EQ(st->scrolls, 3u) << "a replaced text evaluates the anchor again";
  opts.Anchor = "missing";
  frame();
  EXPECT_EQ(st->scrolls, 3u);
  EXPECT_EQ(st->scrollTo, -1);
}

TEST_F(MarkdownView, ThemeSwitchRebuildsEveryBlockOnce) {
  source = "# T\n\npara\n\n| a | b |\n|---|---|\n| c | d |\n";
  theme = ui::LightTheme();
  EXPECT_EQ(rebuilt(), 6u);
  EXPECT_EQ(rebuilt(), 0u);
  theme = ui::DarkTheme();
  frame();
  EXPECT_EQ(rebuilt(), 0u);
  EXPECT_EQ(st->th.Text, ui::DarkTheme().Text);
  theme = ui::LightTheme();
  EXPECT_EQ(rebuilt() + rebuilt(), 6u)
      << "every block once, in the frame the new theme reaches the view";
}

// The override is the caller's own value, which it may change in place
// between frames: the view follows each change, once, and resolves nothing
// in a frame that changes neither theme.
TEST_F(MarkdownView, AnOverrideChangedInPlaceIsResolvedOnce) {
  source = "para";
  Theme over;
  over.Text = ui::RGBA(200, 0, 0, 255);
  opts.Theme = &over;
  frame();
  EXPECT_EQ(st->th.Text, over.Text);
  const uint64_t resolved = st->themes;
  frame();
  EXPECT_EQ(st->themes, resolved) << "nothing changed";
  over.Text = ui::RGBA(0, 0, 200, 255);
  frame();
  EXPECT_EQ(st->th.Text, over.Text);
  EXPECT_EQ(st->themes, resolved + 1);
  opts.Theme = nullptr;
  frame();
  EXPECT_EQ(st->th.Text, DefaultTheme(rt->passTheme).Text) << "no override: the default again";
  EXPECT_EQ(st->themes, resolved + 2);
  frame();
  EXPECT_EQ(st->themes, resolved + 2);
}

TEST_F(MarkdownView, StreamingRevealsAtASteadyPace) {
  streaming = true;
  for (int i = 0; i < 480; i++) source += "word ";
  frame();
  const size_t first = st->doc->Source().size();
  EXPECT_GE(first, 153u);
  EXPECT_LT(first, 200u);
  // Each frame shows its share of what is left, never less than the
  // minimum pace, so the text arrives in many small steps and then ends.
  int frames = 1;
  size_t shown = first;
  while (shown < source.size() && frames < 200) {
    clock.Advance(std::chrono::milliseconds(16));
    frame();
    frames++;
    const size_t now = st->doc->Source().size();
    EXPECT_LE(now - shown, 160u) << "frame " << frames;
    shown = now;
  }
  EXPECT_EQ(shown, source.size());
  EXPECT_GE(frames, 30);
  EXPECT_LT(frames, 200);
  // Once everything is shown and faded, the view stops asking for frames.
  clock.Advance(std::chrono::milliseconds(400));
  frame();
  EXPECT_TRUE(st->reveal.marks.empty());
}

TEST_F(MarkdownView, CopiesThreeFormsAndMarkdownByShortcut) {
  source = "Some **bold** text\n\n- item";
  frame();
  selectAll();
  key(platform::ModSuper, platform::KeyC);
  ASSERT_EQ(host.written.size(), 1u);
  EXPECT_EQ(host.written[0].Read("text/plain").value(), "Some bold text\n\nitem");
  EXPECT_EQ(host.written[0].Read("text/markdown").value(), source);
  EXPECT_NE(host.written[0].Read("text/html").value().find("<strong>bold</strong>"),
            std::string::npos);

  key(platform::ModSuper | platform::ModShift, platform::KeyC);
  ASSERT_EQ(host.written.size(), 2u);
  EXPECT_EQ(host.written[1].Read("text/markdown").value(), source);
  EXPECT_EQ(host.written[1].Formats(),
            (std::vector<transfer::Format>{"text/plain", "text/markdown"}));
}

// A secondary press on the answer offers the edit items and then "Copy as
// Markdown", which copies the markdown alone.
TEST_F(MarkdownView, ContextMenuCopiesAsMarkdown) {
  source = "Some **bold** text";
  frame();
  selectAll();
  const ui::state& text = *rt->states.at(st->elems.front().id);
  send(platform::EventPointerMove, text.x + 2, text.y + 2);
  platform::SurfaceEvent press;
  press.Kind = platform::EventPointerDown;
  press.Button = 1;  // secondary
  press.X = text.x + 2;
  press.Y = text.y + 2;
  press.Clicks = 1;
  rt->routeEvent(press);
  press.Kind = platform::EventPointerUp;
  rt->routeEvent(press);
  frame();
  ASSERT_EQ(host.menus.size(), 1u);
  const platform::MenuItem& last = *host.menus[0]->Items.back();
  EXPECT_EQ(last.Label, "Copy as Markdown");
  EXPECT_GT(host.menus[0]->Items.size(), 1u) << "the edit items come first";
  host.choose(last.ID);
  frame();
  ASSERT_EQ(host.written.size(), 1u);
  EXPECT_EQ(host.written[0].Read("text/markdown").value(), source);
}

// LinkMenu builds the menu of a link that leads out of the answer; the
// answer's own menu is not offered there.
TEST_F(MarkdownView, LinkMenusAreTheCallersForLinksThatLeadOut) {
  std::vector<std::string> asked;
  opts.LinkMenu = [&](ui::Menu* m, std::string_view dest) {
    asked.emplace_back(dest);
    m->Item("Open");
  };
  source = "[out](https://example.com) and [up](#top)";
  frame();
  int withMenu = 0;
  for (const auto& [id, owned] : rt->states) withMenu += owned->contextMenu ? 1 : 0;
  EXPECT_EQ(withMenu, 2) << "the answer's column and the outward link";
  EXPECT_TRUE(asked.empty()) << "built only when asked";
}

TEST_F(MarkdownView, SharedSelectionHasNoShortcutOfItsOwn) {
  opts.ShareSelection = true;
  source = "Some **bold** text";
  frame();
  selectAll();
  key(platform::ModSuper | platform::ModShift, platform::KeyC);
  EXPECT_TRUE(host.written.empty());
  EXPECT_TRUE(host.menus.empty());
}

TEST_F(MarkdownView, BlockCallbacksReplaceTheDefaultElements) {
  source = "para\n\n$$\nx^2\n$$\n\n<div>hi</div>\n";
  std::vector<std::string> math, html;
  int asked = 0;
  opts.Math = [&](const ui::Context&, std::string_view tex) { math.emplace_back(tex); };
  opts.HTML = [&](const ui::Context&, std::string_view raw) { html.emplace_back(raw); };
  opts.Block = [&](const ui::Context&, parser::Document&, int) {
    asked++;
    return false;
  };
  frame();
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(math, std::vector<std::string>{"x^2"});
  EXPECT_EQ(html, std::vector<std::string>{"<div>hi</div>"});
  EXPECT_EQ(st->elems.size(), 1u) << "only the paragraph draws text of its own";
}

// A link says where it goes on hover: its title, else a destination that is
// neither its own text (an autolink) nor a place in this answer.
TEST_F(MarkdownView, LinksWithSomethingToSayHaveTooltips) {
  struct Case {
    std::string source;
    int tips;
  } cases[] = {
      {"[a](https://example.com \"Example\")", 1},
      {"[a](https://example.com)", 1},
      {"<https://example.com>", 0},
      {"[a](#answer)", 0},
      {"[a](#answer \"Up\")", 1},
      {"[a]()", 0},
  };
  for (const Case& c : cases) {
    source = c.source;
    frame();
    int tips = 0;
    for (const auto& [id, owned] : rt->states) tips += owned->tip ? 1 : 0;
    EXPECT_EQ(tips, c.tips) << c.source;
  }
}

// A relative link navigates the router of the page it is shown on, and
// without one it does nothing; a web link goes to the host either way.
TEST_F(MarkdownView, RelativeLinksPushOnTheRouterOfTheirPage) {
  source = "[next](../b/c) [site](https://example.com)";
  for (bool withRouter : {false, true}) {
    SCOPED_TRACE(withRouter ? "routed" : "not routed");
    routed = withRouter;
    router = ui::Router();
    router.Push("/docs/a");
    host.opened.clear();
    frame();
    std::vector<const ui::state*> links;
    for (const auto& [id, owned] : rt->states) {
      if (owned->role == ui::RoleLink && rt->seenOf(*owned) == rt->frame)
        links.push_back(owned.get());
    }
    ASSERT_EQ(links.size(), 2u);
    std::sort(links.begin(), links.end(), [](auto* a, auto* b) { return a->vx < b->vx; });
    const float nextX = links[0]->vx + 2, nextY = links[0]->vy + links[0]->vh / 2;
    const float siteX = links[1]->vx + 2, siteY = links[1]->vy + links[1]->vh / 2;
    for (auto [x, y] : {std::pair{nextX, nextY}, std::pair{siteX, siteY}}) {
      send(platform::EventPointerMove, x, y);
      send(platform::EventPointerDown, x, y);
      send(platform::EventPointerUp, x, y);
      frame();
    }
    EXPECT_EQ(router.Location(), withRouter ? "/b/c" : "/docs/a");
    EXPECT_EQ(host.opened, std::vector<std::string>{"https://example.com"});
  }
}

TEST(ImagePlaceholder, NamesTheImageInTheWindowLanguage) {
  EXPECT_EQ(imagePlaceholder("en", ""), "Image");
  EXPECT_EQ(imagePlaceholder("zh-Hans", ""), "\xE5\x9B\xBE\xE5\x83\x8F");
  EXPECT_EQ(imagePlaceholder("zh-Hans", "diagram"), "diagram");
}

}  // namespace
}  // namespace orvo::markdown
