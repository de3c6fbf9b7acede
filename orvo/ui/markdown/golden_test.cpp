// A sample document with every block kind the view draws (headings,
// paragraphs with links, code spans and emphasis, a quote, a rule, nested
// and task lists, a table with alignments, footnotes, an image placeholder,
// inline math without a typesetter) in a headless frame: its display list
// against a committed listing (test text engine), its picture against a
// committed PNG (Core Text engine over the stand-in; a channel may differ by
// up to 48 on at most 1% of the pixels, as FreeType's anti-aliasing changes
// between releases), and a selection over all of it copied in three forms.
// KUVO_UPDATE_GOLDENS=1 rewrites both goldens.

#include "orvo/internal/raster/golden/golden.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "base/testing/source_dir.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/text/coretext/core_text.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/markdown/view.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::markdown {
namespace {

// Both goldens are made from this text, so an edit here needs them rewritten. The copy test also
// looks for its heading, the first words of its first paragraph and the alpha row. The text begins
// right after the opening parenthesis, so the heading is the very first line.
constexpr std::string_view kSample = R"(# Release notes

Kuvo now renders *markdown* with **strong text**, `inline code`, a [link](https://example.com)
and inline math \(x^2 + y^2\) drawn as its source.

## Details

> A quote with a ~~struck~~ word.

---

1. First step
2. Second step
   - nested bullet
     - deeper bullet
- [x] done task
- [ ] open task

| Name | Count | Note |
|:-----|:-----:|-----:|
| alpha | 1 | left |
| beta | 22 | right |

A reference to a note[^n].

![diagram](diagram.png)

[^n]: The note itself.
)";

class sampleHost : public ui::testing::RecordingHost {
 public:
  // Keeps each clipboard write in order, so a test can check the number of writes as well as their
  // content.
  void writeClipboardData(const transfer::Data& data) override { written.push_back(data); }
  std::vector<transfer::Data> written;
};

struct sampleWindow {
  // The constructor draws one frame, so a test can read rt->scene and st at once. The text system
  // and the clock must be set before that frame.
  explicit sampleWindow(std::unique_ptr<text::System> system) : sys(std::move(system)) {
    host.windowSize = {520, 720, 1};
    rt = ui::newRuntime(
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          const ui::Theme light = ui::LightTheme();
          ctx.SetTheme(&light);
          ui::Column(ctx).Padding({12}).Background(light.Background).Children([&] {
            // Set again in each build of the tree; st is null until the first one has run.
            st = stateOf(View(ctx, kSample, &opts));
          });
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
    frame();
  }
  // rt holds plain pointers to the clock, the text system and the host, and its build function
  // captures this, so it must go before the other members.
  ~sampleWindow() { rt.reset(); }
  void frame() {
    rt->changed();
    rt->runFrame();
  }

  base::FakeClock clock;
  std::unique_ptr<text::System> sys;
  sampleHost host;
  Options opts;
  viewState* st = nullptr;
  std::unique_ptr<ui::engine> rt;
};

// One line per display-list operation: kind, box, and colour or glyph count.
std::string sampleListing(const scene::Scene& sc) {
  std::string out = fmt::format("scene {}x{}\n", sc.Width, sc.Height);
  // Indexed by the numeric value of OpKind: the order here must follow the enum, and a new kind
  // needs a name at its place.
  static const char* const kinds[] = {"fill",      "shadow",   "glyphs", "image",
                                      "push-clip", "pop-clip", "effect", "hole"};
  for (const scene::Op& op : sc.Ops) {
    out += fmt::format("{} {:.2f},{:.2f} {:.2f}x{:.2f}", kinds[static_cast<int>(op.Kind)],
                       op.Rect.X, op.Rect.Y, op.Rect.W, op.Rect.H);
    if (op.Kind == scene::OpKind::kFill) {
      out += fmt::format(" color {:02x}{:02x}{:02x}{:02x}", op.Color.R, op.Color.G, op.Color.B,
                         op.Color.A);
    }
    if (op.Kind == scene::OpKind::kGlyphs) {
      // Start and End delimit a half-open range in the scene's glyph array: 10 to 15 prints as
      // glyphs 5. Only the first glyph's colour is listed, so a colour change later in the run
      // does not show.
      out += fmt::format(" glyphs {}", op.End - op.Start);
      if (op.End > op.Start) {
        const scene::Glyph& g = sc.Glyphs[static_cast<size_t>(op.Start)];
        out += fmt::format(" color {:02x}{:02x}{:02x}{:02x}", g.Color.R, g.Color.G, g.Color.B,
                           g.Color.A);
      }
    }
    out += "\n";
  }
  return out;
}

bool updating() {
  // An unset variable gives null, which must be ruled out before the string is built. A value such
  // as 0 or true counts as not updating.
  const char* update = std::getenv("KUVO_UPDATE_GOLDENS");
  return update != nullptr && std::string(update) == "1";
}

TEST(MarkdownSample, DisplayListMatchesTheGoldenListing) {
  sampleWindow w(
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); }));
  const std::string got = sampleListing(w.rt->scene);
  const std::string path =
      base::testing::SourcePath("orvo/ui/markdown/testdata/sample_document.txt");
  if (updating()) {
    // The temporary stream closes at the end of this statement, so the listing is written before
    // the test reports itself as skipped rather than passed.
    std::ofstream(path) << got;
    GTEST_SKIP() << "rewrote " << path;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << "no golden listing at " << path << "; run with KUVO_UPDATE_GOLDENS=1";
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str());
}

TEST(MarkdownSample, PictureMatchesTheGoldenImage) {
  base::Result<std::unique_ptr<text::engine>> made = text::coretext::newEngine();
  ASSERT_TRUE(made.has_value()) << made.error().Message();
  std::unique_ptr<text::engine> engine = std::move(*made);
  // The factory moves the engine out, so it can hand it over only once; a second call would return
  // null. Making the engine beforehand lets the test report why its creation failed.
  sampleWindow w(text::detail::newSystem([&] { return std::move(engine); }));
  raster::Image img =
      raster::NewImage(static_cast<int>(w.rt->scene.Width), static_cast<int>(w.rt->scene.Height));
  raster::Render(&img, w.rt->scene);
  EXPECT_EQ(raster::golden::Match("orvo/ui/markdown", "sample_document", img, {48, 0.01}), "");
}

TEST(MarkdownSample, SelectingAllCopiesThreeForms) {
  sampleWindow w(
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); }));
  ASSERT_FALSE(w.st->elems.empty());
  const ui::state& first = *w.rt->states.at(w.st->elems.front().id);
  platform::SurfaceEvent ev;
  ev.Clicks = 1;
  ev.Kind = platform::EventPointerMove;
  // Slightly right of and below the first element's corner, so the press lands at the start of the
  // heading.
  ev.X = first.x + 1;
  ev.Y = first.y + 2;
  w.rt->routeEvent(ev);
  ev.Kind = platform::EventPointerDown;
  w.rt->routeEvent(ev);
  ev.Kind = platform::EventPointerMove;
  // Just inside the lower right corner of the 520 by 720 window, so the drag from the first
  // element spans the whole document.
  ev.X = 510;
  ev.Y = 715;
  w.rt->routeEvent(ev);
  ev.Kind = platform::EventPointerUp;
  w.rt->routeEvent(ev);
  w.frame();
  platform::SurfaceEvent key;
  key.Kind = platform::EventKeyDown;
  key.Mods = platform::ModSuper;
  key.Key = platform::KeyC;
  key.PhysicalKey = platform::KeyC;
  w.rt->routeEvent(key);
  // One write carries all three forms; a separate write for each would make this 3.
  ASSERT_EQ(w.host.written.size(), 1u);
  const transfer::Data& d = w.host.written[0];
  EXPECT_EQ(d.Formats(),
            (std::vector<transfer::Format>{"text/plain", "text/html", "text/markdown"}));
  const std::string plain = d.Read("text/plain").value();
  EXPECT_TRUE(plain.starts_with("Release notes\n\nKuvo now renders markdown")) << plain;
  EXPECT_NE(plain.find("alpha\t1\tleft"), std::string::npos) << plain;
  const std::string md = d.Read("text/markdown").value();
  EXPECT_TRUE(md.starts_with("# Release notes\n\nKuvo now renders *markdown*")) << md;
  EXPECT_NE(d.Read("text/html").value().find("<h1>Release notes</h1>"), std::string::npos);
}

}  // namespace
}  // namespace orvo::markdown
