// A frame of the English practice page on its practice screen (top bar with
// the combo badge, prompt, a twelve-word sentence of answer slots with
// pronunciation, hints and punctuation, the confetti layer mid-burst and the
// toolbar) against a frame of an empty view on the same host. Both build,
// lay out, commit and paint on the text system's test engine; the model's
// state is set directly, so no engine or sound is involved. The ratio is
// printed at the end.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "apps/mac/internal/features/english/page.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/still_host.h"
#include "orvo/i18n/catalog.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"

namespace kuvo::features::english {
namespace {

namespace ui = orvo::ui;

features::Colors benchColors() {
  auto c = [](uint8_t v) { return ui::Color{v, v, v, 255}; };
  return {c(250),
          c(255),
          c(230),
          c(210),
          c(40),
          c(20),
          c(110),
          c(160),
          ui::Color{40, 100, 230, 255},
          c(255),
          ui::Color{220, 50, 50, 255},
          c(240),
          c(245),
          ui::Color{40, 170, 90, 255},
          ui::Color{230, 160, 30, 255}};
}

// The practice screen of one long sentence, half typed, with a right answer
// 0.4 s ago and a combo of 12.
void practiceState(page& p) {
  Model& m = *p.m;
  Step step{.Text = "I would like a large coffee with oat milk and two sugars, please.",
            .Kind = "sentence",
            .Zh = "请给我一大杯加燕麦奶和两块糖的咖啡。",
            .Tokens = {}};
  for (const std::string& w : Shown(step.Text)) {
    step.Tokens.push_back({.Text = w, .IPA = "ˈwɜːd", .Zh = "词", .Punct = ""});
  }
  step.Tokens[10].Punct = ",";
  step.Tokens.back().Punct = ".";
  Question q;
  q.Item = std::make_shared<const Item>(Item{.ID = "bench", .Text = step.Text, .Zh = step.Zh});
  q.Step = step;
  q.Position = q.Count = 1;
  m.Items = {*q.Item};
  m.Questions = {q};
  m.Index = 0;
  m.Slots = NewSlots(step.Text);
  for (size_t i = 0; i < 6; ++i) m.Slots.Inputs[i] = m.Slots.Answer[i];
  m.Slots.Active = 6;
  m.Combo = 12;
  m.Rights = 3;
  m.Phase = PhasePractice;
}

struct pageWindow {
  explicit pageWindow(bool practice)
      : sys(orvo::text::detail::newSystem(
            [] { return std::make_unique<orvo::text::testengine::Engine>(); })) {
    features::Context fc{
        .Get = [](const base::Context&, std::string_view) -> base::Result<std::string> {
          return base::Fail(base::Errorf("bench: no engine"));
        },
        .Post = [](const base::Context&, std::string_view, std::string_view)
            -> base::Result<std::string> { return base::Fail(base::Errorf("bench: no engine")); },
        .Run = [](std::function<void()>) {},
        .Update = [](std::function<void()>) {}};
    Model::Options options{
        .sounds = {.play = [](const orvo::audio::Sound&, double) {}},
        .play = [](const base::Context&, const std::string&) { return base::Error{}; }};
    p = std::make_unique<page>(fc, options, "");
    practiceState(*p);
    rt = ui::newRuntime(
        [this, practice](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          if (!practice) return;
          p->m->RightAt = ctx.Now() - std::chrono::milliseconds(400);
          p->View(ctx, colors);
        },
        &windowHost);
    rt->text = sys.get();
    rt->runFrame();
  }
  ~pageWindow() { rt.reset(); }

  ::bench::stillHost windowHost{{420, 900, 2}};
  std::unique_ptr<orvo::text::System> sys;
  std::unique_ptr<page> p;
  features::Colors colors = benchColors();
  std::unique_ptr<ui::engine> rt;
};

void BM_PracticeScreenFrame(benchmark::State& s) {
  pageWindow w(/*practice=*/true);
  for (auto _ : s) {
    w.rt->changed();
    w.rt->runFrame();
  }
}

void BM_EmptyViewFrame(benchmark::State& s) {
  pageWindow w(/*practice=*/false);
  for (auto _ : s) {
    w.rt->changed();
    w.rt->runFrame();
  }
}

BENCHMARK(BM_PracticeScreenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kuvo::features::english

int main(int argc, char** argv) {
  orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
  bench::RatioReporter reporter;
  reporter.AddRatio("practice screen / empty view", "BM_PracticeScreenFrame", "BM_EmptyViewFrame");
  return bench::RunBenchmarks(argc, argv, reporter);
}
