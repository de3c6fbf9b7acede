// kuvo_english_demo: the English practice page in a framework window on the X
// display named by DISPLAY, against the stand-in engine (paired through the
// application's engine client), played through by xdotool:
//
//   1. once the entry screen shows, a click on "Start practice";
//   2. on the first screen a wrong letter and Return (a failed check), then
//      every screen's answer typed word by word with spaces between;
//   3. when the done screen shows and the round's result is saved, a
//      screenshot, and the done screen's statistics set against the records
//      the stand-in engine kept.
//
// It writes into the folder it is given: practice.xwd (the first screen after
// its failed check), done.xwd and log.txt, one record a
// line ("box=start x=... y=... w=... h=...", "step=screen index=3 answer=...",
// "stat label=First try value=92%", "records typing=5 missed=1 streak=2",
// "result accuracy=92 screens=13 sentences=5 streak=2", "check=ok"). It ends
// with status 1 when the statistics and the records disagree. The test beside
// it runs this under Xvfb and reads both.
//
//   DISPLAY=:5 kuvo_english_demo OUT_DIR

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/features/english/page.h"
#include "apps/mac/internal/features/english/texts.h"
#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "apps/mac/internal/zibapi/identity/pairing.h"
#include "apps/mac/internal/zibapi/identity/signer.h"
#include "base/go.h"
#include "base/json.h"
#include "orvo/app.h"
#include "orvo/i18n/catalog.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/process.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/node.h"
#include "orvo/window/layer.h"
#include "standin/zib/engine.h"
#include "standin/zib/state.h"
#include "tools/xwindows/scripted_demo.h"

namespace {

namespace ui = orvo::ui;
namespace xw = kuvo::xwindows;
namespace english = kuvo::features::english;

// Taller than the other demos' windows, so that the entry screen's start
// button shows without scrolling.
constexpr int kWindowHeight = 760;

kuvo::features::Colors pageColors() {
  auto grey = [](uint8_t v) { return ui::Color{v, v, v, 255}; };
  return {.Ground = grey(250),
          .Card = grey(255),
          .Line = grey(228),
          .ButtonLine = grey(210),
          .Ink = grey(45),
          .InkStrong = grey(20),
          .Ink2 = grey(110),
          .Ink3 = grey(165),
          .Accent = ui::Color{42, 104, 230, 255},
          .OnAccent = grey(255),
          .Danger = ui::Color{214, 48, 49, 255},
          .Card2 = grey(242),
          .Nav = grey(246),
          .Online = ui::Color{38, 160, 90, 255},
          .Amber = ui::Color{230, 150, 20, 255}};
}

// The paired client of the stand-in engine, or null with the reason printed.
std::unique_ptr<kuvo::zibapi::Client> pair(standin::zib::Engine& engine) {
  auto failed = [](const base::Error& err) {
    std::fprintf(stderr, "kuvo_english_demo: pairing: %s\n", err.Message().c_str());
    return nullptr;
  };
  base::Result<std::string> line = engine.IssuePairing({});
  if (!line) return failed(line.error());
  base::Result<kuvo::zibapi::Pairing> pairing =
      kuvo::zibapi::ParsePairing(*line, base::RealClock().Now());
  if (!pairing) return failed(pairing.error());
  base::Result<kuvo::zibapi::DeviceKey> key = kuvo::zibapi::GenerateKey();
  if (!key) return failed(key.error());
  base::Result<std::unique_ptr<kuvo::zibapi::Client>> client =
      kuvo::zibapi::NewClient(pairing->Origin, kuvo::zibapi::NewSigner(*key));
  if (!client) return failed(client.error());
  auto reply = (*client)->Pair(base::Background(), pairing->Code, "X demo");
  if (!reply) return failed(reply.error());
  (*client)->SetDeviceID(reply->DeviceID);
  return std::move(*client);
}

class Demo final : public xw::ScriptedDemo {
 public:
  Demo(std::string dir, standin::zib::Engine& engine, kuvo::zibapi::Client& client)
      : ScriptedDemo("kuvo_english_demo", std::move(dir)), engine_(engine), client_(client) {
    invalidateAfterSteps_ = true;
  }

  void openPage() {
    log_.open(dir_ + "/log.txt");
    kuvo::features::Context fc{
        .Get =
            [this](const base::Context& ctx, std::string_view path) {
              return client_.Plugin(ctx, "GET", "english", path, "");
            },
        .Post =
            [this](const base::Context& ctx, std::string_view path, std::string_view body) {
              return client_.Plugin(ctx, "POST", "english", path, body);
            },
        .Run = [](std::function<void()> fn) { base::Go(std::move(fn)); },
        .Update =
            [this](std::function<void()> fn) {
              orvo::App().post([this, fn = std::move(fn)] {
                fn();
                if (window_) window_->Invalidate();
              });
            }};
    english::Model::Options options{
        .sounds = {.play = [](const orvo::audio::Sound&, double) {}},
        .play = [](const base::Context&, const std::string&) { return base::Error{}; }};
    // The page lives for the process, as the navigation keeps it: background
    // work it started may still be finishing when the program quits.
    page_ = new english::page(fc, options, dir_ + "/english.json");
    english::Settings s = page_->m->Settings;
    s.AutoRead = false;  // nothing to hear on this machine
    page_->m->SetSettings(s);

    orvo::WindowOptions o;
    o.Title = "English";
    o.X = xw::kDemoX;
    o.Y = xw::kDemoY;
    o.Width = xw::kDemoWidth;
    o.Height = kWindowHeight;
    o.Content = std::make_shared<xw::WatchedContent>(
        [this](ui::context& c) { view(c); },
        [this](const orvo::platform::SurfaceEvent& e) { seen(e); });
    window_ = orvo::NewWindow(std::move(o));
    window_->OnReadyToShow([this] {
      drawn_ = true;
      start();
    });
    window_->OnShow([this] {
      visible_ = true;
      start();
    });
    page_->Shown();
  }

 private:
  english::Model& model() { return *page_->m; }

  void view(ui::context& c) override {
    ui::Context ctx = ui::makeContext(&c);
    page_->View(ctx, colors_);
    if (!laidOut_ && model().Phase == english::PhaseEntry && model().EntryReady()) {
      const ui::node* start = labelled(c.root, english::Current().EntryStart);
      if (start != nullptr) {
        ui::Rect r = ui::Element::of(start).Bounds();
        start_ = {r.X, r.Y, r.W, r.H};
        if (start_.known()) {
          laidOut_ = true;
          record("start", start_);
          orvo::App().post([this] { this->start(); });
        } else {
          ctx.AnimationFrame();  // its place is known once this frame is laid out
        }
      }
    }
    if (model().Phase == english::PhaseDone) readDone(c.root);
    check();
  }

  static const ui::node* labelled(const ui::node* n, const std::string& label) {
    for (n = n != nullptr ? n->first : nullptr; n != nullptr; n = n->next) {
      if (n->extra().label == label) return n;
      if (const ui::node* inner = labelled(n, label)) return inner;
    }
    return nullptr;
  }

  // The statistic tiles of the done screen as built in this frame.
  void readDone(const ui::node* root) {
    const english::Texts& t = english::Current();
    tiles_.clear();
    for (const std::string& label : {t.DoneFirstTry, t.DoneTime, t.DoneStreak}) {
      std::string found;
      std::function<void(const ui::node*)> walk = [&](const ui::node* n) {
        for (n = n->first; n != nullptr; n = n->next) {
          if (n->extra().label.starts_with(label + " "))
            found = n->extra().label.substr(label.size() + 1);
          walk(n);
        }
      };
      walk(root);
      tiles_.push_back(found);
    }
  }

  void begin() override {
    play(
        {{"mousemove", "--sync", start_.screenX(), start_.screenY()}, {"click", "1"}},
        [this] { return model().Phase == english::PhasePractice && !model().Settled; },
        [this] { failOnce(); });
  }

  // A wrong letter and Return: the first screen's check fails once.
  void failOnce() {
    play(
        {{"key", "--delay", "40", "x", "Return"}}, [this] { return model().Wrongs == 1; },
        [this] {
          log_ << "step=failed wrongs=" << model().Wrongs << "\n";
          if (shoot("practice")) screen();
        });
  }

  // Types the current screen's answer, then waits for the next screen or the
  // done screen with the round's result saved.
  void screen() {
    const english::Model& m = model();
    std::string answer;
    for (const std::string& word : m.Slots.Answer) answer += (answer.empty() ? "" : " ") + word;
    log_ << fmt::format("step=screen index={} answer={}\n", m.Index, answer);
    const int64_t turn = m.Turn();
    play(
        {{"type", "--delay", "25", answer}},
        [this, turn] {
          const english::Model& now = model();
          if (now.Phase == english::PhaseDone) return saved() && tiles_.size() == 3;
          return now.Phase == english::PhasePractice && now.Turn() != turn && !now.Settled;
        },
        [this] {
          if (model().Phase == english::PhaseDone) return done();
          screen();
        });
  }

  // The stand-in has the round's done notice, so the result's answer is in.
  bool saved() {
    base::Result<base::Json> world = base::ParseJSON(engine_.Data().Read("english"));
    return world && world->contains("doneNotices") && (*world)["doneNotices"].get<int>() >= 1;
  }

  void done() {
    if (!shoot("done")) return;
    const english::Texts& t = english::Current();
    const english::Result& r = *model().Result;
    base::Json world = base::ParseJSON(engine_.Data().Read("english")).value();
    const base::Json& typing = world["typing"];
    int missed = 0;
    for (const base::Json& record : typing) {
      if (record.contains("missed") && !record["missed"].empty()) ++missed;
    }
    const int64_t streak = world["today"]["streak"].get<int64_t>();
    const std::vector<std::string> labels = {t.DoneFirstTry, t.DoneTime, t.DoneStreak};
    for (size_t i = 0; i < labels.size(); ++i) {
      log_ << fmt::format("stat label={} value={}\n", labels[i], tiles_[i]);
    }
    log_ << fmt::format("records typing={} missed={} streak={}\n", typing.size(), missed, streak);
    log_ << fmt::format("result accuracy={} screens={} sentences={} streak={}\n", r.Accuracy,
                        r.Screens, r.Sentences, r.Streak);
    const int64_t accuracy = std::llround(100.0 * static_cast<double>(r.Screens - missed) /
                                          static_cast<double>(r.Screens));
    std::vector<std::string> wrong;
    if (static_cast<int64_t>(typing.size()) != r.Sentences) wrong.push_back("sentences");
    if (tiles_[0] != fmt::format("{}%", accuracy)) wrong.push_back("first try");
    if (tiles_[1] != english::clock(r.Seconds)) wrong.push_back("time");
    if (tiles_[2] != t.DoneDays(streak)) wrong.push_back("streak");
    if (!wrong.empty()) {
      std::string list;
      for (const std::string& w : wrong) list += (list.empty() ? "" : ", ") + w;
      fail("the done screen disagrees with the stand-in's records: " + list);
      return;
    }
    log_ << "check=ok\n";
    finish();
  }

  standin::zib::Engine& engine_;
  kuvo::zibapi::Client& client_;
  english::page* page_ = nullptr;
  kuvo::features::Colors colors_ = pageColors();
  box start_;
  std::vector<std::string> tiles_;
};

}  // namespace

int main(int argc, char** argv) {
  orvo::InitProcess(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kuvo_english_demo OUT_DIR\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_english_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
  // The engine and its client serve background work that may outlast the
  // run loop, so both live until the process ends.
  base::Result<std::unique_ptr<standin::zib::Engine>> engine = standin::zib::Engine::Start({});
  if (!engine) {
    std::fprintf(stderr, "kuvo_english_demo: %s\n", engine.error().Message().c_str());
    return 1;
  }
  standin::zib::Engine* stand = engine->release();
  std::unique_ptr<kuvo::zibapi::Client> client = pair(*stand);
  if (client == nullptr) return 1;
  kuvo::zibapi::Client* paired = client.release();

  orvo::SetBackendMaker(orvo::darwin::backend::newBackend);
  static orvo::FrameworkWindows windows;
  orvo::Application& app = orvo::App();
  app.useWindowLayer(windows);
  app.SetName("English");
  static Demo* demo = new Demo(argv[1], *stand, *paired);
  app.WhenReady([] { demo->openPage(); });
  base::Result<void> ran = app.Run();
  if (!ran) std::fprintf(stderr, "kuvo_english_demo: %s\n", ran.error().Message().c_str());
  // The page's polls, the round's last requests and the stand-in's server
  // threads may still be running: the exit handlers would free under them
  // what they use (the server's table of request methods, OpenSSL's state a
  // request is signed with). The log and the screenshots are written.
  orvo::EndProcess(ran ? demo->status : 1);
}
