// The page's other screens: the entry screen (today's three, free practice
// with its source and level), the done screen with the round's statistics,
// and the settings panel; with the small widgets they and the panels share.

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "apps/mac/internal/features/english/page.h"
#include "apps/mac/internal/features/english/texts.h"

namespace kuvo::features::english {

namespace ui = orvo::ui;

namespace {

// The practice levels, in the order the level control shows them.
constexpr std::array<std::string_view, 3> kLevels = {"word", "mixed", "sentence"};
// Speech rates as stored and as shown.
constexpr std::array<std::string_view, 3> kRates = {"1", "0.75", "0.5"};
constexpr std::array<std::string_view, 3> kRateNames = {"1×", "0.75×", "0.5×"};

// A row of a label and a segmented control over the options, bound to the
// index; true when the user chose another option in this frame.
bool segmentedRow(ui::Context& ctx, std::string_view key, std::string_view label, int* index,
                  std::initializer_list<std::string_view> options, const features::Colors& c) {
  bool changed = false;
  ui::Row(ctx).FillWidth().AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, label).FontSize(13.5f).TextColor(c.Ink).Grow(1);
    ctx.Key(key);
    changed = ui::Segmented(ctx, index, options).Label(label).Changed();
  });
  return changed;
}

// The shortcut table of the settings panel.
void shortcutRow(ui::Context& ctx, std::string_view action, std::string_view keys,
                 const features::Colors& c) {
  ui::Row(ctx).FillWidth().AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, action).FontSize(13).TextColor(c.Ink).Grow(1);
    ui::Text(ctx, keys).Font("monospace").FontSize(12).TextColor(c.Ink2);
  });
}

}  // namespace

std::string statLine(const std::optional<Today>& today) {
  if (!today) return Current().PracticePrompt;
  const int64_t streak = today->Streak >= 1 ? today->Streak : 0;
  return textsForStats(today->Typed, today->Seconds / 60, streak);
}

std::string clock(int64_t seconds) {
  if (seconds < 60) return Current().DoneSeconds(seconds);
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

void page::entry(ui::Context& ctx, const features::Colors& c) {
  const Texts& t = Current();
  ui::Scroll(ctx).Fill().Children([&] {
    ui::Column(ctx).FillWidth().Padding({16, 18, 24, 18}).Gap(14).Children([&] {
      ui::Row(ctx).FillWidth().AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, statLine(m->Today)).FontSize(13).TextColor(c.Ink2).Grow(1);
        if (iconButton(ctx, "gear", IconGear(), t.PracticeSettingsTitle, c).Clicked()) {
          openSettings();
        }
      });

      switch (m->Phase) {
        case PhaseEmpty:
          note(ctx, t.EntryEmpty, c);
          break;
        case PhaseFailed:
          note(ctx, describe(m->Failure), c);
          if (wide(ctx, "retry", t.EntryRetry, false, c).Clicked()) {
            m->Phase = PhaseEntry;
            m->LoadEntry();
          }
          break;
        case PhaseTooNew:
          note(ctx, t.EntryTooNew, c);
          break;
        default:
          break;
      }

      if (m->Three && !m->Three->items.empty()) {
        const TodayThree& three = *m->Three;
        card(
            ctx,
            [&] {
              ui::Row(ctx).FillWidth().AlignItems(ui::kAlignCenter).Children([&] {
                ui::Text(ctx, t.TodayTitle)
                    .FontSize(15)
                    .FontWeight(600)
                    .TextColor(c.InkStrong)
                    .Grow(1);
                if (three.done) {
                  ui::Text(ctx, t.TodayDone).FontSize(12.5f).FontWeight(500).TextColor(c.Online);
                }
              });
              ui::Text(ctx, t.TodayLine).FontSize(12.5f).TextColor(c.Ink2);
              for (const Item& item : three.items) {
                ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
                  ui::Box(ctx).Size(6, 6).Radius({3}).Background(three.done ? c.Online : c.Line);
                  ui::Text(ctx, item.Zh).FontSize(13.5f).TextColor(c.Ink).MaxLines(2);
                });
              }
              const std::string& label = three.done ? t.TodayAgain : t.TodayStart;
              if (wide(ctx, "today", label, !three.done, c).Clicked()) {
                m->StartToday();
                focus = true;
              }
              blocksButton(ctx, c);
            },
            c);
      }

      card(
          ctx,
          [&] {
            ui::Text(ctx, t.EntryFree).FontSize(15).FontWeight(600).TextColor(c.InkStrong);
            ui::Text(ctx, t.EntryRoundLine(5)).FontSize(12.5f).TextColor(c.Ink2);
            if (!m->Packs.empty()) {
              std::vector<Pick> options;
              options.push_back(
                  {.ID = "", .Name = m->AllTitle.empty() ? t.SourceChats : m->AllTitle});
              for (const Pack& p : m->Packs) {
                options.push_back({.ID = p.id, .Name = t.EntryPack(p.title, p.count)});
              }
              english::Settings s = m->Settings;
              if (pick(ctx, "source", t.EntrySource, &s.Source, options, c)) {
                m->SetSettings(std::move(s));
              }
            }
            buildEntry(ctx, c);
            int level = 0;
            for (size_t i = 0; i < kLevels.size(); ++i) {
              if (kLevels[i] == m->Mode) level = static_cast<int>(i);
            }
            const std::string word = ModeTitle(kLevels[0]), mixed = ModeTitle(kLevels[1]),
                              sentence = ModeTitle(kLevels[2]);
            ctx.Key("mode");
            if (ui::Segmented(ctx, &level, {word, mixed, sentence})
                    .Label(t.EntryLevel)
                    .FillWidth()
                    .Changed()) {
              m->Mode = std::string(kLevels[static_cast<size_t>(level)]);
            }
            ui::Text(ctx, ModeLine(m->Mode)).FontSize(12).TextColor(c.Ink2);
            const bool primary = !m->Three || m->Three->done;
            if (m->Session) {
              if (wide(ctx, "resume", t.EntryResume(ModeTitle(m->Session->mode)), primary, c)
                      .Clicked()) {
                m->Resume();
                focus = true;
              }
              if (wide(ctx, "restart", t.EntryStartOver, false, c).Clicked()) {
                m->Start(m->Mode);
                focus = true;
              }
            } else if (wide(ctx, "start", t.EntryStart, primary, c).Clicked()) {
              m->Start(m->Mode);
              focus = true;
            }
          },
          c);

      ui::Text(ctx, t.PracticeFocusHint).FontSize(11.5f).TextColor(c.Ink2);
      circle(ctx, c);
    });
  });
}

void page::done(ui::Context& ctx, const features::Colors& c) {
  if (!m->Result) return;
  const Texts& t = Current();
  const english::Result& r = *m->Result;
  ui::Scroll(ctx).Fill().Children([&] {
    ui::Column(ctx)
        .FillWidth()
        .Padding({32, 20, 24, 20})
        .Gap(16)
        .AlignItems(ui::kAlignCenter)
        .Children([&] {
          ui::Icon(ctx, &IconCheck()).FontSize(40).TextColor(c.Online);
          ui::Text(ctx, r.Today ? t.DoneTodayTitle : t.DoneTitle)
              .FontSize(20)
              .FontWeight(600)
              .TextColor(c.InkStrong);
          ui::Row(ctx)
              .FillWidth()
              .Padding({12, 0})
              .Radius({8})
              .Background(c.Card)
              .Border(1, c.Line)
              .Children([&] {
                stat(ctx, fmt::format("{}%", r.Accuracy), t.DoneFirstTry, c);
                stat(ctx, clock(r.Seconds), t.DoneTime, c);
                stat(ctx, t.DoneDays(r.Streak), t.DoneStreak, c);
              });
          if (!r.QuoteEn.empty()) {
            ui::Column(ctx)
                .FillWidth()
                .Gap(6)
                .Padding({14, 16})
                .Radius({8})
                .Background(c.Card2)
                .Children([&] {
                  ui::Text(ctx, r.QuoteEn)
                      .FontSize(15)
                      .FontWeight(500)
                      .TextColor(c.InkStrong)
                      .Selectable();
                  ui::Text(ctx, r.QuoteZh).FontSize(13).TextColor(c.Ink2);
                });
          }
          ui::Text(ctx, t.DoneSummary(r.Sentences, r.Screens, r.FirstTry))
              .FontSize(12.5f)
              .TextColor(c.Ink2);
          if (!m->SaveError.empty()) {
            ui::Text(ctx, m->saveError()).FontSize(12.5f).TextColor(c.Danger);
          }
          if (wide(ctx, "again", t.DoneAgain, true, c).Tooltip(t.KeyReturn).Clicked()) {
            m->Again();
            focus = true;
          }
          if (wide(ctx, "home", t.DoneHome, false, c).Tooltip(t.KeyEsc).Clicked()) {
            m->Home();
            focus = true;
          }
        });
  });
}

void page::settingsPanel(ui::Context& ctx, const features::Colors& c) {
  const Texts& t = Current();
  english::Settings s = m->Settings;
  ui::Row(ctx)
      .FillWidth()
      .Height(52)
      .Padding({0, 14, 0, 18})
      .AlignItems(ui::kAlignCenter)
      .BorderWidth({0, 0, 1, 0})
      .BorderColor(c.Line)
      .Children([&] {
        ui::Text(ctx, t.PracticeSettingsTitle)
            .FontSize(15)
            .FontWeight(600)
            .TextColor(c.InkStrong)
            .Grow(1);
        ctx.Key("ok");
        if (ui::Button(ctx, t.SettingsOK).FontSize(13).Padding({4, 12}).Radius({6}).Clicked()) {
          settings = false;
          focus = true;
        }
      });
  ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
    ui::Column(ctx).FillWidth().Padding({12, 18, 24, 18}).Gap(10).Children([&] {
      circleSettings(ctx, c);
      section(ctx, t.SettingsRead, c);
      toggle(ctx, "autoRead", t.SettingsAutoRead, &s.AutoRead, c);

      int rate = 0;
      for (size_t i = 0; i < kRates.size(); ++i) {
        if (kRates[i] == s.Rate) rate = static_cast<int>(i);
      }
      if (segmentedRow(ctx, "rate", t.SettingsRate, &rate,
                       {kRateNames[0], kRateNames[1], kRateNames[2]}, c)) {
        s.Rate = std::string(kRates[static_cast<size_t>(rate)]);
      }
      int times = static_cast<int>(s.ReadTimes) - 1;
      if (segmentedRow(ctx, "times", t.SettingsReadTimes, &times, {"1", "2", "3"}, c)) {
        s.ReadTimes = times + 1;
      }

      section(ctx, t.SettingsHints, c);
      int hint = s.Hint == "untilTyping" ? 1 : 0;
      if (segmentedRow(ctx, "hint", t.SettingsHint, &hint,
                       {t.SettingsHintAlways, t.SettingsHintUntilTyping}, c)) {
        s.Hint = hint == 1 ? "untilTyping" : "always";
      }
      toggle(ctx, "ipa", t.SettingsShowIPA, &s.ShowIPA, c);
      toggle(ctx, "meaning", t.SettingsShowMeaning, &s.ShowMeaning, c);

      section(ctx, t.SettingsFeel, c);
      if (pick(ctx, "key", t.SettingsKeySound, &s.KeySound, KeyPacks(), c)) {
        (void)m->Sound.Load(s.KeySound);
        m->Sound.Key("a", s.KeySound);
      }
      toggle(ctx, "reward", t.SettingsRewardSound, &s.RewardSound, c);
      if (pick(ctx, "error", t.SettingsErrorSound, &s.ErrorSound, WrongSounds(), c)) {
        m->Sound.Wrong(s.ErrorSound);
      }
      toggle(ctx, "combo", t.SettingsCombo, &s.Combo, c);
      toggle(ctx, "particles", t.SettingsParticles, &s.Particles, c);
      toggle(ctx, "shake", t.SettingsShake, &s.Shake, c);

      section(ctx, t.SettingsShortcuts, c);
      shortcutRow(ctx, t.SettingsRead, "⌘ '", c);
      shortcutRow(ctx, t.ShortcutHint, "⌘ ;", c);
      shortcutRow(ctx, t.ShortcutNext, "⌘ →", c);
      shortcutRow(ctx, t.ShortcutBack, "⌘ ←", c);
      shortcutRow(ctx, t.ShortcutExit, "Esc", c);
    });
  });
  // Every change takes effect and is written in the frame it is made.
  if (s != m->Settings) m->SetSettings(std::move(s));
}

ui::Element card(ui::Context& ctx, const std::function<void()>& build, const features::Colors& c) {
  return ui::Column(ctx)
      .FillWidth()
      .Padding({14, 16})
      .Gap(10)
      .Radius({8})
      .Background(c.Card)
      .Border(1, c.Line)
      .Children(build);
}

ui::Element wide(ui::Context& ctx, std::string_view key, std::string_view label, bool primary,
                 const features::Colors& c) {
  ctx.Key(key);
  ui::Element b = ui::ButtonBase(ctx);
  b.FillWidth().Height(38).Radius({8}).Label(label);
  ui::Color ink = c.InkStrong;
  if (primary) {
    b.Background(c.Accent);
    ink = c.OnAccent;
  } else {
    b.Border(1, c.ButtonLine);
    if (b.Hovered()) b.Background(c.Card2);
  }
  b.Children([&] {
    ui::Row(ctx).Fill().Center().Children(
        [&] { ui::Text(ctx, label).FontSize(13.5f).FontWeight(600).TextColor(ink); });
  });
  return b;
}

bool pick(ui::Context& ctx, std::string_view key, std::string_view label, std::string* id,
          const std::vector<Pick>& options, const features::Colors& c) {
  std::string current;
  for (const Pick& o : options) {
    if (o.ID == *id) {
      current = o.Name;
      break;
    }
  }
  std::vector<std::string_view> names;
  names.reserve(options.size());
  for (const Pick& o : options) names.push_back(o.Name);
  bool changed = false;
  ui::Row(ctx).FillWidth().AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, label).FontSize(13.5f).TextColor(c.Ink).Grow(1);
    ctx.Key(key);
    if (!ui::SelectOptions(ctx, &current, names).Label(label).Changed()) return;
    for (const Pick& o : options) {
      if (o.Name == current && o.ID != *id) {
        *id = o.ID;
        changed = true;
      }
    }
  });
  return changed;
}

void toggle(ui::Context& ctx, std::string_view key, std::string_view label, bool* on,
            const features::Colors& c) {
  ctx.Key(key);
  ui::Row(ctx).FillWidth().AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, label).FontSize(13.5f).TextColor(c.Ink).Grow(1);
    ui::Switch(ctx, on).Label(label);
  });
}

void section(ui::Context& ctx, std::string_view title, const features::Colors& c) {
  ui::Text(ctx, title).FontSize(11.5f).FontWeight(600).TextColor(c.Ink2).Padding({8, 0, 0, 0});
}

void stat(ui::Context& ctx, std::string_view value, std::string_view label,
          const features::Colors& c) {
  ui::Column(ctx)
      .Grow(1)
      .AlignItems(ui::kAlignCenter)
      .Gap(3)
      .Label(fmt::format("{} {}", label, value))
      .Children([&] {
        ui::Text(ctx, value).FontSize(19).FontWeight(600).TextColor(c.InkStrong);
        ui::Text(ctx, label).FontSize(11.5f).TextColor(c.Ink2);
      });
}

}  // namespace kuvo::features::english
