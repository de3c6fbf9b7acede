// The practice circle: companions who see each other's practice at a glance.
// The model fetches the engine's circle every 30 s while the page is shown
// (only the latest fetch counts) and posts the user's name, hiding and
// start-notification choices; the page draws the companions card at the end
// of the entry screen and the circle's section of the settings panel.

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <mutex>

#include "apps/mac/internal/features/english/model.h"
#include "apps/mac/internal/features/english/page.h"
#include "apps/mac/internal/features/english/texts.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::features::english {

namespace ui = orvo::ui;

namespace {

constexpr base::Duration kCirclePeriod = std::chrono::seconds(30);
constexpr std::string_view kCirclePath = "/api/circle?app=english";
constexpr size_t kNameLimit = 20;
constexpr size_t kSummaryLimit = 20, kSummaryCut = 16;

// The records declare no key names: fields match their members without
// regard to case, as the engine's decoder does.
base::Result<CircleProfile> decodeProfile(const base::Json& v) {
  if (!v.is_object()) return base::Fail(base::Errorf("english: circle profile is not an object"));
  static constexpr std::string_view kNames[] = {"Key", "Name", "Named", "Hidden"};
  std::vector<const base::Json*> f = base::MatchFields(v, kNames);
  CircleProfile p;
  if (f[0] != nullptr) {
    if (auto r = base::ReadValue(*f[0], p.Key, "Key"); !r) return base::Fail(r.error());
  }
  if (f[1] != nullptr) {
    if (auto r = base::ReadValue(*f[1], p.Name, "Name"); !r) return base::Fail(r.error());
  }
  if (f[2] != nullptr) {
    if (auto r = base::ReadValue(*f[2], p.Named, "Named"); !r) return base::Fail(r.error());
  }
  if (f[3] != nullptr) {
    if (auto r = base::ReadValue(*f[3], p.Hidden, "Hidden"); !r) return base::Fail(r.error());
  }
  return p;
}

base::Result<CirclePeer> decodePeer(const base::Json& v) {
  if (!v.is_object()) return base::Fail(base::Errorf("english: circle peer is not an object"));
  static constexpr std::string_view kNames[] = {"Key",    "Name",  "Online",
                                                "Active", "Today", "Streak"};
  std::vector<const base::Json*> f = base::MatchFields(v, kNames);
  CirclePeer p;
  base::Result<void> r = base::Ok();
  if (f[0] != nullptr && r) r = base::ReadValue(*f[0], p.Key, "Key");
  if (f[1] != nullptr && r) r = base::ReadValue(*f[1], p.Name, "Name");
  if (f[2] != nullptr && r) r = base::ReadValue(*f[2], p.Online, "Online");
  if (f[3] != nullptr && r) r = base::ReadValue(*f[3], p.Active, "Active");
  if (f[4] != nullptr && r) r = base::ReadValue(*f[4], p.Today, "Today");
  if (f[5] != nullptr && r) r = base::ReadValue(*f[5], p.Streak, "Streak");
  if (!r) return base::Fail(r.error());
  return p;
}

std::string firstRunes(std::string_view s, size_t n) {
  return std::string(s.substr(0, base::ByteOffsetOfRune(s, n)));
}

std::string circleBody(const base::Json& fields) {
  base::Result<std::string> text = base::EncodeJSON(fields);
  return text ? *text : std::string("{}");
}

}  // namespace

base::Result<CircleView> decodeCircle(std::string_view answer) {
  base::Result<base::Json> doc = base::ParseJSON(answer);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object()) return base::Fail(base::Errorf("english: circle is not an object"));
  static constexpr std::string_view kNames[] = {"me", "peers", "prefs"};
  std::vector<const base::Json*> f = base::MatchFields(*doc, kNames);
  CircleView view;
  if (f[0] != nullptr && !f[0]->is_null()) {
    base::Result<CircleProfile> me = decodeProfile(*f[0]);
    if (!me) return base::Fail(me.error());
    view.Me = std::move(*me);
  }
  if (f[1] != nullptr && !f[1]->is_null()) {
    if (!f[1]->is_array()) return base::Fail(base::Errorf("english: peers is not a list"));
    for (const base::Json& e : *f[1]) {
      base::Result<CirclePeer> peer = decodePeer(e);
      if (!peer) return base::Fail(peer.error());
      view.Peers.push_back(std::move(*peer));
    }
  }
  if (f[2] != nullptr && !f[2]->is_null()) {
    if (!f[2]->is_object()) return base::Fail(base::Errorf("english: prefs is not an object"));
    if (auto r = base::Read(*f[2], "notifyStarts", view.Prefs.NotifyStarts); !r) {
      return base::Fail(r.error());
    }
  }
  return view;
}

std::string CircleView::Summary() const {
  const Texts& t = Current();
  std::string names;
  int64_t n = 0;
  for (const CirclePeer& p : Peers) {
    if (!p.Online) continue;
    if (n++ > 0) names += t.ListSeparator;
    names += p.Name;
  }
  if (n == 0) return t.CircleNobody;
  if (base::RuneCount(names) > kSummaryLimit) {
    names = t.CircleOnlineMore(firstRunes(names, kSummaryCut), n);
  }
  return t.CircleOnlineNames(n, names);
}

std::string initial(std::string_view name) {
  const std::string_view trimmed = base::TrimSpace(name);
  if (trimmed.empty()) return "?";
  const base::DecodedRune first = base::DecodeRune(trimmed);
  return base::EncodeRune(static_cast<char32_t>(u_toupper(static_cast<UChar32>(first.rune))));
}

bool circleNameValid(std::string_view name) {
  const size_t n = base::RuneCount(name);
  if (n < 1 || n > kNameLimit) return false;
  for (const base::RuneAt& at : base::Runes(name)) {
    const char32_t r = at.rune;
    if (r <= 0x1F || (r >= 0x7F && r <= 0x9F)) return false;
  }
  return true;
}

std::function<void()> startTicker(base::Clock& clock, base::Duration period,
                                  std::function<void()> tick) {
  struct ticker {
    std::mutex mu;
    bool stopped = false;
    std::shared_ptr<base::Timer> timer;
  };
  auto state = std::make_shared<ticker>();
  std::weak_ptr<ticker> weak = state;
  std::lock_guard lock(state->mu);
  state->timer = clock.AfterFunc(period, [weak, period, tick = std::move(tick)] {
    std::shared_ptr<ticker> s = weak.lock();
    if (!s) return;
    {
      std::lock_guard held(s->mu);
      if (s->stopped) return;
    }
    tick();
    std::lock_guard held(s->mu);
    if (!s->stopped) s->timer->Reset(period);
  });
  return [state] {
    std::lock_guard lock(state->mu);
    state->stopped = true;
    if (state->timer) state->timer->Stop();
  };
}

void Model::RefreshCircle() {
  const int64_t epoch = ++circleEpoch_;
  fc_.Run([this, epoch] {
    base::Result<std::string> answer = fc_.Get(bg_, kCirclePath);
    std::optional<CircleView> view;
    if (answer) {
      if (base::Result<CircleView> read = decodeCircle(*answer)) view = std::move(*read);
    }
    fc_.Update([this, epoch, view = std::move(view)] {
      if (epoch != circleEpoch_) return;
      circleIn_ = true;
      CircleError = !view;
      Circle = view;
    });
  });
}

void Model::startCircle() {
  if (circleStop_) std::exchange(circleStop_, nullptr)();
  auto [ctx, cancel] = base::WithCancel(bg_);
  std::function<void()> stopTicks =
      startTicker(*clock_, kCirclePeriod, [this, update = fc_.Update, ctx = ctx] {
        update([this, ctx] {
          if (!ctx.Err()) RefreshCircle();
        });
      });
  circleStop_ = [cancel = std::move(cancel), stopTicks = std::move(stopTicks)] {
    cancel();
    stopTicks();
  };
  RefreshCircle();
}

void Model::SaveCircle(const std::string& path, const base::Json& fields) {
  if (CircleSaving) return;
  if (const base::Json* name = base::Member(fields, "name"); name != nullptr && name->is_string()) {
    if (!circleNameValid(name->get<std::string>())) {
      CircleSaveError = "invalid";
      return;
    }
  }
  CircleSaving = true;
  CircleSaveError.clear();
  fc_.Run([this, path, body = circleBody(fields)] {
    base::Result<std::string> answer = fc_.Post(bg_, path, body);
    const bool ok = answer.has_value();
    fc_.Update([this, ok] {
      CircleSaving = false;
      if (!ok) {
        CircleSaveError = "failed";
        return;
      }
      RefreshCircle();
    });
  });
}

std::string Model::circleSaveError() const {
  if (CircleSaveError.empty()) return "";
  return CircleSaveError == "invalid" ? Current().CircleNameInvalid : Current().CircleSaveFailed;
}

void page::keepCircleName() {
  if (m->Circle && m->Circle->Me) m->CircleName = m->Circle->Me->Name;
}

void page::circle(ui::Context& ctx, const features::Colors& c) {
  const Texts& t = Current();
  if (m->CircleError) {
    note(ctx, t.CircleUnreachable, c);
    return;
  }
  if (!m->Circle || !m->Circle->Me) return;
  const CircleView view = *m->Circle;
  const CircleProfile& me = *view.Me;
  card(
      ctx,
      [&] {
        ui::Column(ctx).Gap(3).Children([&] {
          ui::Text(ctx, t.CircleTitle).FontSize(15).FontWeight(600).TextColor(c.InkStrong);
          ui::Text(ctx, view.Summary()).FontSize(12.5f).TextColor(c.Ink2);
        });
        if (me.Named && me.Hidden) {
          ui::Row(ctx).Children([&] {
            ui::Text(ctx, t.CircleHiddenNote)
                .FontSize(11.5f)
                .TextColor(c.Ink2)
                .Padding({2, 8})
                .Radius({5})
                .Background(c.Card2);
          });
        }
        if (!me.Named) circleName(ctx, /*first=*/true, c);
        if (view.Peers.empty()) {
          ui::Text(ctx, t.CircleEmpty).FontSize(13).TextColor(c.Ink2);
          return;
        }
        ui::Box(ctx).FillWidth().Height(1).Background(c.Line);
        ui::Column(ctx).FillWidth().Gap(12).Children([&] {
          for (const CirclePeer& p : view.Peers) {
            circlePeer(ctx, p.Key, p.Name, p.Online, p.Active, p.Today, p.Streak, c);
          }
        });
      },
      c);
}

void circlePeer(ui::Context& ctx, std::string_view key, std::string_view name, bool online,
                bool active, int64_t today, int64_t streak, const features::Colors& c) {
  const Texts& t = Current();
  const std::string& status = active   ? t.CirclePracticing
                              : online ? t.CircleOnline
                                       : t.CircleOffline;
  const ui::Color tone = active ? c.Accent : online ? c.Online : c.Ink3;
  ctx.Key(key);
  ui::Element row = ui::Row(ctx);
  row.FillWidth().Gap(10).AlignItems(ui::kAlignCenter);
  if (!online) row.Opacity(0.72f);
  row.Children([&] {
    ui::Box(ctx)
        .Size(34, 34)
        .Radius({17})
        .Background(online ? tone.Alpha(0.14f) : c.Card2)
        .Children([&] {
          ui::Text(ctx, initial(name))
              .FontSize(14)
              .FontWeight(600)
              .TextColor(online ? tone : c.Ink2);
          ui::Box(ctx)
              .Size(11, 11)
              .Radius({6})
              .Background(tone)
              .Border(2, c.Card)
              .Absolute()
              .Right(-1)
              .Bottom(-1)
              .Label(status);
        })
        .Center();
    ui::Column(ctx).Grow(1).Gap(2).Children([&] {
      ui::Text(ctx, name).FontSize(14).FontWeight(500).MaxLines(1).TextColor(online ? c.InkStrong
                                                                                    : c.Ink2);
      ui::Text(ctx, t.CirclePeerStats(today, streak)).FontSize(12).TextColor(c.Ink2);
    });
    ui::Element text = ui::Text(ctx, status);
    text.FontSize(12).TextColor(tone);
    if (active) text.FontWeight(500).Padding({2, 8}).Radius({5}).Background(tone.Alpha(0.12f));
  });
}

void page::circleName(ui::Context& ctx, bool first, const features::Colors& c) {
  const Texts& t = Current();
  Model& model = *m;
  ui::Text(ctx, first ? t.CircleNameHelp : t.CircleMyName).FontSize(13).TextColor(c.Ink);
  ctx.Key("circle-name");
  ui::TextInput(ctx, &model.CircleName)
      .Placeholder(t.CircleMyName)
      .Label(t.CircleMyName)
      .FillWidth();
  if (!model.CircleSaving) {
    if (wide(ctx, "circle-save", t.CircleConfirm, true, c).Clicked()) {
      base::Json fields = {{"name", std::string(base::TrimSpace(model.CircleName))}};
      // Choosing a name makes the user visible.
      if (first) fields["hidden"] = false;
      model.SaveCircle("/api/circle/profile", fields);
    }
  } else {
    ui::Text(ctx, t.CircleSavingText).FontSize(12).TextColor(c.Ink2);
  }
  if (!model.CircleSaveError.empty()) note(ctx, model.circleSaveError(), c);
  if (first) ui::Text(ctx, t.CirclePrivacy).FontSize(12).TextColor(c.Ink2);
}

void page::circleSettings(ui::Context& ctx, const features::Colors& c) {
  const Texts& t = Current();
  Model& model = *m;
  if (!model.Circle || !model.Circle->Me) return;
  const bool hidden = model.Circle->Me->Hidden;
  const bool notify = model.Circle->Prefs.NotifyStarts;
  section(ctx, t.CircleTitle, c);
  circleName(ctx, /*first=*/!model.Circle->Me->Named, c);
  bool hide = hidden, starts = notify;
  toggle(ctx, "circle-hidden", t.CircleHide, &hide, c);
  toggle(ctx, "circle-notify", t.CircleNotify, &starts, c);
  if (model.CircleSaving) return;
  if (hide != hidden) {
    model.SaveCircle("/api/circle/profile", {{"hidden", hide}});
  } else if (starts != notify) {
    model.SaveCircle("/api/circle/prefs", {{"notifyStarts", starts}});
  }
}

}  // namespace kuvo::features::english
