// Code blocks of the markdown view in headless frames of a window on the
// test backend: chunks and what a frame rebuilds, the language and the
// caller's renderers, wrapping, the group's accessibility, the copy button
// with the backend's clipboard, and a theme change.

#include "orvo/ui/markdown/code_block.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/testbackend/test_window.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/access/access.h"
#include "orvo/ui/access/role.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/editor/code_theme.h"
#include "orvo/ui/editor/languages.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/markdown/view.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::markdown {
namespace {

using platform::testbackend::TestBackend;

// The tests compare against this width too: an unwrapped long line must leave the group no wider
// than it, and a drag across the code ends just inside it.
constexpr float kWindowWidth = 480;

// A fenced Go block of n numbered lines, left open.
std::string goBlock(int n) {
  // The fence is left open and the last line ends with a line feed, so a caller can append "```\n"
  // to close the block or more text to stream another line into it. goBlock(2) gives "```go\nx :=
  // 0 // line\nx := 1 // line\n".
  std::string s = "```go\n";
  for (int i = 0; i < n; i++) s += "x := " + std::to_string(i) + " // line\n";
  return s;
}

// Drives one markdown view in a test window. A test sets source, opts, theme or streaming and
// calls frame(), which builds the view from them; st and the helpers that read it are usable only
// after the first frame. Time moves only when the test advances the clock.
class CodeBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
    auto made = backend.NewWindow(
        {.Width = static_cast<int>(kWindowWidth), .Height = 2000, .Surface = true}, events);
    // A failed ASSERT returns from SetUp, so the window is not read when none was made.
    ASSERT_TRUE(made.has_value());
    platformWindow = *made;
    auto* surface = static_cast<platform::testbackend::TestSurface*>(platformWindow->Surface());
    surface->size = {.Width = kWindowWidth, .Height = 2000, .Scale = 1};
    window = std::make_unique<ui::testing::TestWindow>(*surface);
    // The copy button and the copy key then write to the clipboard that the tests read back from
    // the backend.
    window->conn.Clipboard = &backend.clipboard();
    host = ui::attachHost(
        window->conn,
        [this](ui::context& c) {
          // The callback reads the fixture's members on each build, so a test changes them between
          // frames and needs no new host. It also refreshes st each time.
          ui::Context ctx = ui::makeContext(&c);
          if (theme) ctx.SetTheme(&*theme);
          st = stateOf(build(ctx, source, &opts, streaming));
        },
        clock);
    // The engine borrows the text system, set here before a test's first frame; the fixture owns
    // it and must keep it alive as long as the host.
    host->rt->text = sys.get();
  }
  // The host goes first because it was attached to the window's connection.
  void TearDown() override {
    host.reset();
    window.reset();
  }

  // The inputs are plain members which the engine does not watch, so it is told of a change before
  // the frame runs.
  void frame() {
    host->rt->changed();
    host->rt->runFrame();
  }
  ui::engine& rt() { return *host->rt; }
  // The state of the first code block of the document.
  codeState& code() {
    // EXPECT rather than ASSERT, since ASSERT works only in functions that return void. The helper
    // suits documents with exactly one code block.
    EXPECT_EQ(st->codes.size(), 1u);
    return st->codes.begin()->second;
  }
  std::vector<int> chunkLines() {
    std::vector<int> out;
    for (const codeChunk& c : code().chunks) out.push_back(c.n);
    return out;
  }
  // The counts add up over the life of a chunk, so a test compares them between frames: {1, 1, 1}
  // then {1, 1, 2} means that only the third chunk was built again.
  std::vector<uint64_t> chunkBuilds() {
    std::vector<uint64_t> out;
    for (const codeChunk& c : code().chunks) out.push_back(c.builds);
    return out;
  }
  const ui::state* withRole(ui::Role role) {
    for (const auto& [id, owned] : rt().states) {
      // The engine can still hold states of elements from earlier frames; only one seen in the
      // current frame counts as shown.
      if (owned->role == role && rt().seenOf(*owned) == rt().frame) return owned.get();
    }
    return nullptr;
  }
  std::vector<platform::AccessNode> accessNodes() {
    platform::AccessTree tree;
    ui::buildAccessTree(rt(), tree, /*announce=*/false);
    return tree.Nodes;
  }
  // The glyphs drawn inside the copy button: its icon and its word, one
  // glyph per letter with the test engine (5 for "Copy", 7 for "Copied").
  int buttonGlyphs() {
    const ui::state* b = withRole(ui::RoleButton);
    // -1 keeps a missing button apart from one that draws no glyphs.
    if (b == nullptr) return -1;
    int n = 0;
    for (const scene::Glyph& g : rt().scene.Glyphs) {
      // A glyph belongs to the button if its centre lies strictly inside, so an overhanging edge
      // does not matter.
      const float x = g.X + g.W / 2, y = g.Y + g.H / 2;
      n += x > b->x && x < b->x + b->w && y > b->y && y < b->y + b->h ? 1 : 0;
    }
    return n;
  }
  // Whether the copy button has a background of its own (it is hovered).
  bool buttonFilled() {
    // Call this only when the current frame shows a button; its absence is not handled here.
    const ui::state* b = withRole(ui::RoleButton);
    for (const scene::Op& op : rt().scene.Ops) {
      // The hover background is recognised by a fill with the button's left edge, width and
      // height, each to within one unit.
      if (op.Kind == scene::OpKind::kFill && std::abs(op.Rect.X - b->x) < 1 &&
          std::abs(op.Rect.W - b->w) < 1 && std::abs(op.Rect.H - b->h) < 1) {
        return true;
      }
    }
    return false;
  }
  void click(const ui::state& s) {
    platform::SurfaceEvent ev;
    // The centre is taken before any event is sent, so the state is not read again once the events
    // have run.
    ev.X = s.x + s.w / 2;
    ev.Y = s.y + s.h / 2;
    ev.Clicks = 1;
    // The move puts the pointer over the target before the press. It stays there afterwards, so an
    // enabled button is still hovered in the frame that follows.
    for (platform::SurfaceEventKind kind :
         {platform::EventPointerMove, platform::EventPointerDown, platform::EventPointerUp}) {
      ev.Kind = kind;
      rt().routeEvent(ev);
    }
    frame();
  }

  TestBackend backend;
  platform::testbackend::QuietWindowHandler events;
  std::shared_ptr<platform::Window> platformWindow;
  base::FakeClock clock;
  std::unique_ptr<text::System> sys;
  std::unique_ptr<ui::testing::TestWindow> window;
  std::shared_ptr<ui::windowHost> host;
  std::string source;
  Options opts;
  // While empty, the context keeps the theme it came with.
  std::optional<ui::Theme> theme;
  bool streaming = false;
  // Owned by the view, not by the fixture; null until the first frame.
  viewState* st = nullptr;
};

TEST_F(CodeBlocks, ChunksOfThirtyTwoLinesRebuildFromTheChangedOne) {
  source = goBlock(70);
  frame();
  EXPECT_EQ(chunkLines(), (std::vector<int>{32, 32, 6}));
  EXPECT_EQ(chunkBuilds(), (std::vector<uint64_t>{1, 1, 1}));
  // codeLines is a running total of tokenized lines, not the block's length: it stays at 70 in an
  // unchanged frame, then goes to 71 and 72 as one line is tokenized each time.
  EXPECT_EQ(st->codeLines, 70u);
  std::vector<int> recorded;
  for (const elemInfo& e : st->elems) recorded.push_back(e.line);
  EXPECT_EQ(recorded, (std::vector<int>{0, 32, 64})) << "copying maps chunks back by first line";

  frame();
  EXPECT_EQ(chunkBuilds(), (std::vector<uint64_t>{1, 1, 1})) << "nothing changed";
  EXPECT_EQ(st->codeLines, 70u);

  // Without a line feed this line can still grow, as the last line of a stream does.
  source += "x := 70";
  frame();
  EXPECT_EQ(chunkLines(), (std::vector<int>{32, 32, 7}));
  EXPECT_EQ(chunkBuilds(), (std::vector<uint64_t>{1, 1, 2})) << "a 71st line";
  EXPECT_EQ(st->codeLines, 71u);

  source += " + 1";
  frame();
  EXPECT_EQ(chunkBuilds(), (std::vector<uint64_t>{1, 1, 3})) << "the streamed last line grows";
  EXPECT_EQ(st->codeLines, 72u) << "only that line is tokenized again";

  // 63 + 1 lines fill two chunks exactly. The text no longer continues the old one, so the view
  // starts over and the build counts begin again at 1.
  source = goBlock(63) + "x := 63\n";
  frame();
  EXPECT_EQ(chunkLines(), (std::vector<int>{32, 32}));
  // The 65th line has no room in the second chunk and opens a third.
  source += "y";
  frame();
  EXPECT_EQ(chunkLines(), (std::vector<int>{32, 32, 1}));
  EXPECT_EQ(chunkBuilds(), (std::vector<uint64_t>{1, 1, 1})) << "a new chunk leaves full ones be";
}

// Edits inside the text reset the view; the highlighting itself still
// starts at the first changed line and carries the state word from the
// line before it.
TEST_F(CodeBlocks, ChangedLineRetokenizesFromItWithTheStoredState) {
  source = goBlock(70) + "```\n";
  frame();
  const int block = 1;
  codeState& cs = st->codeStateOf(block);
  const uint64_t before = st->codeLines;
  // A copy, because highlight() updates the state's tokens in place.
  const std::vector<std::vector<editor::Token>> firstPass = cs.toks;
  ASSERT_NE(firstPass[41].size(), 1u);
  std::string edited = source;
  const std::string line40 = "x := 40 // line\n";
  edited.replace(edited.find(line40), line40.size(), "/* a comment opens\n");
  // The document is changed and highlight() called directly, without a frame, because a frame
  // would reset the view and hide what the highlighting keeps.
  ASSERT_TRUE(st->doc->Set(edited));
  st->highlight(cs, block);
  EXPECT_EQ(st->codeLines - before, 30u) << "lines 40 to 69";
  std::vector<uint64_t> revs;
  for (const codeChunk& c : cs.chunks) revs.push_back(c.rev);
  EXPECT_EQ(revs, (std::vector<uint64_t>{1, 2, 2})) << "drawn again from the changed chunk";
  ASSERT_EQ(cs.toks[41].size(), 1u);
  EXPECT_EQ(cs.toks[41][0].Kind, editor::TokenKind::Comment) << "the comment stays open";
  EXPECT_EQ(cs.toks[39], firstPass[39]);
}

TEST_F(CodeBlocks, ChunkTextFollowsTheTokens) {
  theme = ui::LightTheme();
  const editor::Theme colours = editor::DefaultTheme(*theme);
  struct Case {
    std::string source;
    // The texts of the only chunk's spans. Text without a token joins its neighbours, line feeds
    // included: "return\n\nx" gives "return" and then "\n\nx". A block with no lines and one with
    // a single empty line both give one space.
    std::vector<std::string> texts;
  } cases[] = {
      {"```\n```\n", {" "}},
      {"```\n\n```\n", {" "}},
      {"```\n\n\n```\n", {"\n"}},
      {"```nosuchlanguage\nplain text\n```\n", {"plain text"}},
      {"```go\nreturn 1\n```\n", {"return", " ", "1"}},
      {"```go\nreturn\n\nx\n```\n", {"return", "\n\nx"}},
      {"```go\nx := \"a\" // b\n```\n", {"x ", ":=", " ", "\"a\"", " ", "// b"}},
  };
  for (const Case& c : cases) {
    source = c.source;
    frame();
    ASSERT_EQ(code().chunks.size(), 1u) << c.source;
    std::vector<std::string> texts;
    for (const ui::Span& s : code().chunks[0].spans) texts.push_back(s.Text);
    EXPECT_EQ(texts, c.texts) << c.source;
  }
  // These are the spans of the last case, x := "a" // b: index 1 is the operator, 3 the string and
  // 5 the comment, with plain text between them.
  const std::vector<ui::Span>& spans = code().chunks[0].spans;
  EXPECT_EQ(spans[0].Color, colours.Text);
  EXPECT_EQ(spans[1].Color, colours.TokenColor(editor::TokenKind::Operator));
  EXPECT_EQ(spans[3].Color, colours.TokenColor(editor::TokenKind::String));
  EXPECT_EQ(spans[5].Color, colours.TokenColor(editor::TokenKind::Comment));
  EXPECT_EQ(spans[5].Italic,
            colours.Tokens[static_cast<size_t>(editor::TokenKind::Comment)].Italic);
  source = "```nosuchlanguage\nplain\n```\n";
  frame();
  EXPECT_EQ(code().chunks[0].spans[0].Color, colours.Text);
  source = "```md\n# Title\n```\n";
  frame();
  EXPECT_EQ(code().chunks[0].spans.back().Weight, 600) << "headings are bold";
  EXPECT_FALSE(code().chunks[0].spans.back().Italic);
}

TEST_F(CodeBlocks, LanguageIsTheInfoStringsFirstWordAndPicksTheRenderer) {
  std::vector<std::string> seen;
  auto record = [&](std::string who) {
    // who is captured by value because it is a parameter that ends with this call; seen outlives
    // the renderers' use in the frames below.
    return [&seen, who](const ui::Context& ctx, const CodeBlockView& v) {
      seen.push_back(who + ":" + v.Language + "|" + v.Info + "|" + (v.Open ? "open" : "closed"));
      v.Body(ctx);
    };
  };
  struct Case {
    std::string source;
    bool ruby, any;  // which renderers are set
    std::string want;
  } cases[] = {
      {"```ruby title=x\nputs 1\n```\n", true, false, "ruby:ruby|ruby title=x|closed"},
      {"```ruby\tx\nputs 1\n", true, true, "ruby:ruby|ruby\tx|open"},
      {"```python\nx\n```\n", true, true, "any:python|python|closed"},
      {"```\nx\n```\n", true, true, "any:||closed"},
      {"```python\nx\n```\n", true, false, ""},
  };
  for (const Case& c : cases) {
    // opts lasts across the cases, so the renderers of the one before must go first.
    opts.Code.clear();
    opts.CodeBlock = nullptr;
    if (c.ruby) opts.Code["ruby"] = record("ruby");
    if (c.any) opts.CodeBlock = record("any");
    seen.clear();
    source = c.source;
    frame();
    EXPECT_EQ(seen, c.want.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.want})
        << c.source;
    // With both renderers set, the one for the language wins; with only ruby's set, a python block
    // falls back to the standard box, whose group is what shows it.
    EXPECT_EQ(withRole(ui::RoleGroup) != nullptr, c.want.empty())
        << "the standard box only without a renderer: " << c.source;
    EXPECT_EQ(st->elems.size(), 1u) << "the renderer's body is drawn: " << c.source;
  }
  // The last case left CodeBlock unset, so only this entry can answer for a block with no
  // language.
  opts.Code[""] = record("plain");
  seen.clear();
  source = "```\nx\n```\n";
  frame();
  EXPECT_EQ(seen, std::vector<std::string>{"plain:||closed"}) << "the empty name";
}

TEST_F(CodeBlocks, TheBoxIsAGroupNamedForItsLanguage) {
  struct Case {
    std::string source;
    std::string label;
  } cases[] = {
      {"```go\nx\n```\n", "Code, go"},
      {"```\nx\n```\n", "Code"},
  };
  for (const Case& c : cases) {
    source = c.source;
    frame();
    const ui::state* group = withRole(ui::RoleGroup);
    ASSERT_NE(group, nullptr) << c.source;
    bool labelled = false;
    for (const platform::AccessNode& n : accessNodes()) {
      // Matching the ID as well ties the label to the box itself and not to some other node.
      labelled = labelled || (n.ID == group->id && n.Label == c.label);
    }
    EXPECT_TRUE(labelled) << c.source;
  }
}

TEST_F(CodeBlocks, AChangedLanguageStartsOver) {
  source = "```s";
  frame();
  EXPECT_EQ(code().lang, "s");
  // The line feed ends the info string, turning "s" into "sh". The code's last line counts as a
  // line although no line feed ends it yet.
  source += "h\necho hi";
  frame();
  EXPECT_EQ(code().lang, "sh") << "the info string was still streaming in";
  EXPECT_EQ(code().lines, std::vector<std::string>{"echo hi"});
  EXPECT_NE(code().tok, nullptr);
}

TEST_F(CodeBlocks, LongLinesScrollSidewaysUnlessWrapped) {
  // The single space gives wrapping a place to break, while each half is already far wider than
  // the window.
  source = "```\n" + std::string(300, 'w') + " " + std::string(300, 'w') + "\n```\n";
  for (bool wrap : {false, true}) {
    opts.WrapCode = wrap;
    frame();
    frame();
    ASSERT_EQ(st->elems.size(), 1u);
    const ui::state& text = *rt().states.at(st->elems[0].id);
    const ui::state* group = withRole(ui::RoleGroup);
    ASSERT_NE(group, nullptr);
    if (wrap) {
      EXPECT_LE(text.w, group->w) << "wrapped inside the box";
      // CodeLineHeight × CodeSize × FontSize is the height of one line, so more than 1.5 of them
      // means at least two lines.
      EXPECT_GT(text.h, 1.5f * st->th.CodeLineHeight * st->th.CodeSize * st->th.FontSize);
    } else {
      EXPECT_GT(text.w, group->w) << "one line, wider than the box";
      EXPECT_LE(group->w, kWindowWidth);
    }
  }
}

// Code stops tabs every four columns: after a tab, text stands where it
// does after four spaces, or after a letter and a tab (the test engine's
// letters are two spaces wide).
TEST_F(CodeBlocks, TabsStopEveryFourColumns) {
  sys->UseTabSize();  // as the first tab size switches the shared system's on
  source = "```\n\tx\na\ty\n    z\n```\n";
  frame();
  frame();
  ASSERT_EQ(st->elems.size(), 1u);
  const text::Layout* l = rt().states.at(st->elems[0].id)->lay.tl.get();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Lines.size(), 3u);
  std::vector<float> last;
  for (const text::Line& line : l->Lines) {
    ASSERT_FALSE(line.Glyphs.empty());
    // The last glyphs are the x, y and z, which should all stand at column 4.
    last.push_back(line.Glyphs.back().X);
  }
  // Rules out the three positions agreeing merely because all are zero.
  EXPECT_GT(last[0], 0);
  EXPECT_FLOAT_EQ(last[0], last[2]) << "a tab against four spaces";
  EXPECT_FLOAT_EQ(last[1], last[2]) << "a letter and a tab";
}

TEST_F(CodeBlocks, CopyButtonCopiesEveryLineAndSaysCopiedForTwoSeconds) {
  source = "```go\nfunc main() {\n\n}\n";
  frame();
  const ui::state* button = withRole(ui::RoleButton);
  ASSERT_NE(button, nullptr);
  click(*button);
  EXPECT_EQ(backend.clipboard().ReadText(), "") << "disabled while the block is open";
  EXPECT_EQ(buttonGlyphs(), 5);
  EXPECT_FALSE(buttonFilled()) << "no hover while disabled";

  source += "```\n";
  frame();
  // Looked up again, since the pointer from the earlier frame need not be the state of the button
  // now shown.
  button = withRole(ui::RoleButton);
  click(*button);
  EXPECT_EQ(backend.clipboard().ReadText(), "func main() {\n\n}\n");
  EXPECT_EQ(buttonGlyphs(), 7) << "Copied";
  EXPECT_TRUE(buttonFilled()) << "hovered";
  // 1999 ms is still inside the two seconds; the 1 ms added below reaches the limit exactly.
  clock.Advance(std::chrono::milliseconds(1999));
  frame();
  EXPECT_EQ(buttonGlyphs(), 7);
  // Read before the clock moves and compared before frame() is called, so the increase comes from
  // the clock's advance and not from the test's own frame.
  const int asked = window->invalidations;
  clock.Advance(std::chrono::milliseconds(1));
  EXPECT_GT(window->invalidations, asked) << "a frame was asked for when the word goes back";
  frame();
  EXPECT_EQ(buttonGlyphs(), 5) << "Copy again after two seconds";
}

// A selection over a block of two chunks maps each chunk back to its
// lines, so that copying gives the code as written.
TEST_F(CodeBlocks, SelectingAcrossChunksCopiesTheCode) {
  source = "Intro\n\n" + goBlock(40) + "```\n";
  frame();
  // The paragraph is one element, and 40 lines make chunks of 32 and 8.
  ASSERT_EQ(st->elems.size(), 3u);
  const ui::state& first = *rt().states.at(st->elems.front().id);
  const ui::state& last = *rt().states.at(st->elems.back().id);
  platform::SurfaceEvent ev;
  ev.Clicks = 1;
  auto send = [&](platform::SurfaceEventKind kind, float x, float y) {
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    rt().routeEvent(ev);
  };
  // The drag runs from just inside the paragraph's top left to just inside the last chunk's bottom
  // right, so it covers both chunks whole.
  send(platform::EventPointerMove, first.x + 1, first.y + 2);
  send(platform::EventPointerDown, first.x + 1, first.y + 2);
  send(platform::EventPointerMove, kWindowWidth - 2, last.y + last.h - 2);
  send(platform::EventPointerUp, kWindowWidth - 2, last.y + last.h - 2);
  frame();
  platform::SurfaceEvent key;
  key.Kind = platform::EventKeyDown;
  key.Mods = platform::ModSuper;
  key.Key = platform::KeyC;
  key.PhysicalKey = platform::KeyC;
  rt().routeEvent(key);
  frame();
  // The six characters dropped are "```go\n". The final line feed goes too, as the selection ends
  // with the last line's text.
  std::string code = goBlock(40).substr(6);
  code.pop_back();
  EXPECT_EQ(backend.clipboard().ReadText(), "Intro\n\n" + code);
}

// Revealed a few bytes a frame, the block ends with the tokens of one pass
// over its finished lines, comments and strings that span lines included.
TEST_F(CodeBlocks, StreamedBlockEndsAsOnePassOverItsLines) {
  streaming = true;
  std::vector<std::string> lines;
  for (int i = 0; i < 45; i++) {
    lines.push_back(i % 9 == 3   ? "/* opens " + std::to_string(i)
                    : i % 9 == 5 ? "closes */ x := `raw"
                    : i % 9 == 6 ? "still raw` + \"s\""
                                 : "f(" + std::to_string(i) + ") // call");
  }
  source = "Some code:\n\n```go\n";
  for (const std::string& l : lines) source += l + "\n";
  source += "```\n";
  frame();
  // The bound of 400 frames keeps a stalled reveal from looping forever; the ASSERT after the loop
  // then reports it.
  for (int frames = 0; frames < 400 && st->doc->Source().size() < source.size(); frames++) {
    clock.Advance(std::chrono::milliseconds(16));
    frame();
  }
  ASSERT_EQ(st->doc->Source(), source);
  EXPECT_GT(st->codeLines, lines.size()) << "the growing last line was tokenized again";
  const editor::Tokenizer* go = editor::LanguageNamed("go")->Tokenizer;
  // The reference pass starts from state 0 and hands each line's end state to the next. Both
  // tokens and end states must match, as a wrong state word would spoil later lines.
  uint64_t state = 0;
  for (size_t j = 0; j < lines.size(); j++) {
    std::vector<editor::Token> want;
    state = go->Tokenize(lines[j], state, &want);
    EXPECT_EQ(code().toks[j], want) << "line " << j;
    EXPECT_EQ(code().ends[j], state) << "line " << j;
  }
}

TEST_F(CodeBlocks, ThemeChangeRecoloursEachChunkOnce) {
  theme = ui::LightTheme();
  source = goBlock(40) + "```\n";
  frame();
  // A copy, because the rebuild for the dark theme replaces the spans.
  const ui::Color light = code().chunks[0].spans[0].Color;
  EXPECT_EQ(chunkBuilds(), (std::vector<uint64_t>{1, 1}));
  theme = ui::DarkTheme();
  frame();
  // The further frames show that the chunks are rebuilt once for the new theme and not in each
  // frame after it.
  frame();
  frame();
  EXPECT_EQ(chunkBuilds(), (std::vector<uint64_t>{2, 2}));
  EXPECT_EQ(st->codeLines, 40u) << "the tokens are kept";
  EXPECT_NE(code().chunks[0].spans[0].Color, light);
}

}  // namespace
}  // namespace orvo::markdown
