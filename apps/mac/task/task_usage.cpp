/*
 * Turns a task's usage record into short localized texts and draws them, as one label in the fact
 * line and in full in the popover behind it. The number forms feed the summary, cost and part
 * builders, and the two views take their texts from those builders and add layout and colour. An
 * absent token total is worded as unknown, not shown as zero, while an absent cost is left out.
 * Whether the popover is open is kept in the App, so it outlasts the build pass that draws it.
 */
#include "apps/mac/task/task_usage.h"

#include <fmt/format.h>

#include <cmath>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/widgets/dialogs.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Compared with a strict greater-than, so exactly 300,000 tokens does not warn yet.
constexpr int64_t kContextWarning = 300'000;
constexpr std::string_view kUsageDot = " · ";

// Keeps an absent count apart from a real zero: nullopt gives the localized word, 0 gives "0".
std::string tokensOrUnknown(const std::optional<int64_t>& tokens) {
  return tokens ? tokenCount(*tokens) : locales::TaskUsageUnknown();
}

}  // namespace

// The tiers are tested from the largest down, so each relies on the earlier ones having returned.
// The tier is chosen before rounding, which is why 999,999 stays in thousands.
std::string tokenCount(int64_t n) {
  // Rounded without adding first, which would overflow near the largest count.
  if (n > 9'999'999) return fmt::format("{}M", n / 1'000'000 + (n % 1'000'000 >= 500'000 ? 1 : 0));
  if (n > 999'999) return fmt::format("{:.1f}M", static_cast<double>(n) / 1'000'000);
  // Adding 500 makes the integer division round half up: 12,345 becomes 12,845 and gives "12K".
  // The sum cannot overflow, as n is at most 999,999 here.
  if (n > 9'999) return fmt::format("{}K", (n + 500) / 1'000);
  if (n < 1'000) return fmt::format("{}", n);
  return fmt::format("{:.1f}K", static_cast<double>(n) / 1'000);
}

// Every division truncates, so time is not rounded up: 3,725,000 ms is 3,725 s, which is 1 hour
// with 125 s left, shown as "02" minutes. Seconds are dropped from one minute on.
std::string spentTime(int64_t ms) {
  int64_t s = ms / 1'000;
  if (s < 60) return locales::TaskUsageSeconds(s);
  if (s < 3'600) return locales::TaskUsageMinutes(s / 60);
  return locales::TaskUsageHours(s / 3'600, fmt::format("{:02d}", (s % 3'600) / 60));
}

std::string usd(double dollars) {
  if (dollars <= 0) return "$0";
  // A positive cost below one cent needs its own form, as two decimals would turn 0.004 into
  // "$0.00".
  if (dollars < 0.01) return "<$0.01";
  if (dollars < 1'000) return fmt::format("${:.2f}", dollars);
  // Whole dollars kept as a float: a cost past the range of an integer
  // (an engine's 1e300) reads as the digits it has.
  const double n = std::floor(dollars + 0.5);
  // Both halves come from the same rounded n, so they agree: 1,234.5 becomes 1,235 and splits into
  // 1 and 235. The padding to three digits keeps 1,000 from reading as "$1,0".
  return fmt::format("${:.0f},{:03.0f}", std::floor(n / 1'000), std::fmod(n, 1'000));
}

// A zero or negative context counts as none. Text and warning are returned together, so both views
// warn at the same threshold.
std::pair<std::string, bool> usageContext(const zibapi::TaskUsage& u) {
  if (!u.Context || *u.Context <= 0) return {"", false};
  return {locales::TaskUsageContext(tokenCount(*u.Context)), *u.Context > kContextWarning};
}

std::string usageSummary(const zibapi::TaskUsage& u) {
  std::string out =
      u.Tokens ? locales::TaskUsageTotal(tokenCount(*u.Tokens)) : locales::TaskUsageTokensUnknown();
  // The separator is copied into a std::string because a string_view cannot be joined to one with
  // + before C++26.
  if (u.ActiveMs > 0) out += std::string(kUsageDot) + spentTime(u.ActiveMs);
  // The number of unknown runs qualifies a known total; without a total the text already says that
  // the tokens are unknown.
  if (u.Unknown > 0 && u.Tokens) out += locales::TaskUsageUnknownRuns(u.Unknown);
  return out;
}

// An empty result means that no cost is recorded, and usageParts then leaves the line out. A
// recorded cost of 0 still gives a text, with "$0".
std::string usageCost(const zibapi::TaskUsage& u) {
  if (!u.CostUSD) return "";
  std::string out = locales::TaskUsagePrice(usd(*u.CostUSD));
  if (u.Unpriced > 0) out += locales::TaskUsageUnpriced(tokenCount(u.Unpriced));
  return out;
}

std::string usageFootnote(const zibapi::TaskUsage& u) {
  // Depends on the unknown runs alone, so the note appears even where the summary omits their
  // number for want of a total.
  std::string unknown = u.Unknown > 0 ? locales::TaskUsageUnknownNote() : "";
  std::string price;
  if (u.CostUSD) {
    price = locales::TaskUsagePriceNote();
    bool fromSeat = false;
    // Absent parts become an empty list. value_or returns a copy, which the range-for keeps alive
    // for the whole loop.
    for (const zibapi::UsagePart& part : u.Parts.value_or(std::vector<zibapi::UsagePart>{})) {
      if (part.CostFrom.value_or("") == "seat") fromSeat = true;
    }
    if (fromSeat) price += locales::TaskUsageDefaultPrice();
  }
  if (unknown.empty()) return price;
  if (price.empty()) return unknown;
  return unknown + " " + price;
}

std::string usagePartName(const zibapi::UsagePart& part) {
  bool handoff = part.Kind == "dispatch";
  std::string seat = part.Seat.value_or("");
  // The default label must be in place before the model is worded, because modelName is given the
  // seat as well.
  if (seat.empty()) seat = locales::TaskUsageDefault();
  std::string name = (handoff ? locales::TaskUsageDispatch() : locales::TaskUsageTask()) +
                     std::string(kUsageDot) + seat;
  if (!part.Model.value_or("").empty()) {
    name += std::string(kUsageDot) + modelName(part.Model, seat);
  }
  // No count is added for a single run, nor for a part whose count is 0.
  if (part.Runs < 2) return name;
  return handoff ? locales::TaskUsageRuns(name, part.Runs)
                 : locales::TaskUsageSessions(name, part.Runs);
}

std::string usagePartTotal(const zibapi::UsagePart& part) {
  std::string out = tokensOrUnknown(part.Tokens);
  if (part.ActiveMs && *part.ActiveMs > 0)
    out += std::string(kUsageDot) + spentTime(*part.ActiveMs);
  if (part.CostUSD) out += std::string(kUsageDot) + usd(*part.CostUSD);
  return out;
}

std::string usagePartDetail(const zibapi::UsagePart& part) {
  // The four figures below are plain integers, so without this return a part with no recorded
  // total would show them as if they were measured.
  if (!part.Tokens) return locales::TaskUsageNotRecorded();
  std::string out =
      locales::TaskUsageDetail(tokenCount(part.Input), tokenCount(part.Output),
                               tokenCount(part.CacheRead), tokenCount(part.CacheWrite));
  if (part.Unknown > 0) out += locales::TaskUsageUnknownRuns(part.Unknown);
  return out;
}

void usageParts(const ui::Context& ctx, const zibapi::TaskUsage& u, const palette& p) {
  // The lambdas below capture these locals by reference, so they must have run before this
  // function returns.
  auto [context, warning] = usageContext(u);
  ui::Column(ctx).Gap(10).Children([&] {
    if (!context.empty()) {
      ui::Text(ctx, locales::TaskUsageSession(context))
          .FontSize(13)
          .TextColor(warning ? p.danger : p.ink)
          .SingleLine();
    }
    ui::Text(ctx, usageSummary(u)).FontSize(13).FontWeight(600).TextColor(p.ink).SingleLine();
    if (std::string cost = usageCost(u); !cost.empty()) {
      ui::Text(ctx, cost).FontSize(13).TextColor(p.ink).SingleLine();
    }
    ui::Text(ctx, locales::TaskUsageBy()).FontSize(11.5f).TextColor(p.ink3);
    for (const zibapi::UsagePart& part : u.Parts.value_or(std::vector<zibapi::UsagePart>{})) {
      ui::Column(ctx).Gap(2).Children([&] {
        ui::Row(ctx).Gap(10).AlignItems(ui::kAlignBaseline).Children([&] {
          ui::Text(ctx, usagePartName(part)).FontSize(13).TextColor(p.ink).SingleLine().Grow(1);
          ui::Text(ctx, usagePartTotal(part)).FontSize(12.5f).TextColor(p.ink).SingleLine();
        });
        ui::Text(ctx, usagePartDetail(part)).FontSize(11.5f).TextColor(p.ink2).SingleLine();
      });
    }
    if (std::string note = usageFootnote(u); !note.empty()) {
      ui::Text(ctx, note).FontSize(11.5f).TextColor(p.ink3).MaxWidth(360);
    }
  });
}

void App::taskMetaLine(const ui::Context& ctx, std::string_view text,
                       const zibapi::Boxed<zibapi::TaskUsage>& usage) {
  const palette& p = colors(ctx);
  ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, text).FontSize(12.5f).TextColor(p.ink2).Selectable();
    // Leaves only this lambda: the fact text above stays, and no button or popover is built.
    if (!usage) return;
    auto [context, warning] = usageContext(*usage);
    // The context comes first and the summary stands in for it. In that second case the warning is
    // false, so the label keeps the plain colour.
    std::string label = context.empty() ? usageSummary(*usage) : context;
    Color colour = warning ? p.danger : p.ink2;
    ui::Element button = ui::ButtonBase(ctx).Padding({1, 4}).Radius({5});
    button.Tooltip(locales::TaskUsageTip());
    if (button.Hovered()) button.Background(p.hover);
    button.Children([&] {
      ui::Row(ctx).Gap(4).AlignItems(ui::kAlignBaseline).Children([&] {
        ui::Text(ctx, "·").FontSize(12.5f).TextColor(p.ink2).SingleLine();
        ui::Text(ctx, label).FontSize(12.5f).TextColor(colour).SingleLine();
      });
    });
    // Flipped before the popover is given the flag, so a click counts in the same pass.
    if (button.Clicked()) taskUsageOpen = !taskUsageOpen;
    ui::PopoverBase(ctx, button, &taskUsageOpen, [&](ui::Element pop) {
      pop.Margin({6, 0, 0, 0}).Padding({10, 12}).Radius({8}).Background(p.card).Border(1, p.line);
      pop.Shadow(0, 8, 24, 0, shadowColor(p, 0.16)).MinWidth(320);
      pop.Children([&] { usageParts(ctx, *usage, p); });
    });
  });
}

}  // namespace kuvo::mac
