// The AIs tab's grouping, counting and words.

#include "apps/mac/team/ais.h"

#include <algorithm>

#include "apps/mac/locales/messages.h"
#include "apps/mac/team/seats.h"

namespace kuvo::mac {

namespace {

// Sorts AI sources into three lists, counts their models, words their cost, state and quota, and
// finds the place of the pool section. aiGroups builds the lists from a snapshot; poolPlacement
// and aiCount then work on such lists. The small predicates before them judge a source by its
// models, and one without models is idle only when it is paused itself. Nothing is kept between
// calls.
bool aiSourceIdle(const zibapi::AISource& s) {
  if (s.Paused) return true;
  const auto models = zibapi::Items(s.Models);
  return !models.empty() &&
         std::ranges::all_of(models, [](const zibapi::AIModel& m) { return m.Paused; });
}

bool aiAllCost(const zibapi::AISource& s, std::string_view cost) {
  const auto models = zibapi::Items(s.Models);
  // all_of holds for an empty list, hence the emptiness test. A single model without a Cost makes
  // the answer false.
  return !models.empty() && std::ranges::all_of(models, [&](const zibapi::AIModel& m) {
    return m.Cost && *m.Cost == cost;
  });
}

bool aiOffersPool(const zibapi::AISource& s) {
  return std::ranges::any_of(zibapi::Items(s.Models),
                             [](const zibapi::AIModel& m) { return m.Seat == kPoolSeat; });
}

// Runs of white space as one space, the ends trimmed.
std::string squeezedSpaces(std::string_view text) {
  std::string out;
  bool gap = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') {
      // The space is only noted here and written before the next visible character, so " a  b "
      // gives "a b" with nothing at either end.
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

}  // namespace

std::string quotaLine(const zibapi::QuotaWindow& quota, int64_t readAt, base::TimePoint now) {
  auto [usage, reset] = quotaText(quota, now);
  return squeezedSpaces(quotaWindow(quota.Window) + " · " + usage + " " + reset + " " +
                        quotaAge(readAt, now));
}

aiGroupLists aiGroups(const appstate::Snapshot& snap) {
  aiGroupLists out;
  if (!snap.Team.AIs) return out;
  const auto sources = zibapi::Items(snap.Team.AIs->Sources);
  const bool many = sources.size() > 3;
  for (const zibapi::AISource& s : sources) {
    const bool chat = snap.MainSeat &&
                      std::ranges::any_of(zibapi::Items(s.Models), [&](const zibapi::AIModel& m) {
                        return m.Seat == snap.MainSeat->Seat;
                      });
    // The order of the tests is the rule: a paused source that is also free lands in idle, and
    // with three sources or fewer a free one stays in mine.
    if (aiSourceIdle(s)) {
      out.idle.push_back(s);
    } else if (many && aiAllCost(s, "free") && !chat) {
      out.free.push_back(s);
    } else {
      out.mine.push_back(s);
    }
  }
  return out;
}

int aiCount(const std::vector<zibapi::AISource>& sources) {
  int n = 0;
  for (const zibapi::AISource& s : sources) {
    // A source with no models still counts as one, so sources with 0 and 2 models give 3.
    n += std::max<int>(1, static_cast<int>(zibapi::Items(s.Models).size()));
  }
  return n;
}

bool aiSimple(const appstate::TeamView& team, bool hasReports) {
  if (!hasReports || !team.AIs) return false;
  const auto sources = zibapi::Items(team.AIs->Sources);
  // The size test must come first, as it makes sources[0] valid.
  return sources.size() == 1 && sources[0].Kind == "account" &&
         aiAllCost(sources[0], "subscription");
}

std::string aiCost(const zibapi::AIModel& model) {
  const std::string cost = model.Cost.value_or("");
  if (cost == "free") return locales::AisFree();
  if (cost == "subscription") return locales::AisSubscription();
  if (cost == "credits") return locales::AisCredits();
  if (cost == "metered") return locales::AisMetered();
  return locales::CommonUnverified();
}

std::string aiState(const zibapi::AIModel& model, const zibapi::AISource& source) {
  if (source.Paused || model.Paused) return locales::AisPaused();
  if (model.State == "idle") return locales::AisIdle();
  if (model.State == "working") return locales::AisWorking();
  if (model.State == "error") return locales::AisError();
  if (model.State == "paused") return locales::AisUnavailable();
  return locales::CommonUnverified();
}

poolSpot poolPlacement(const aiGroupLists& groups, bool freeOpen, bool idleOpen, bool missing) {
  if (missing) return {};
  // The order here defines the numbers in poolSpot::group, and open follows the same order.
  const std::vector<zibapi::AISource>* lists[] = {&groups.mine, &groups.free, &groups.idle};
  const bool open[] = {true, freeOpen, idleOpen};
  for (int g = 0; g < 3; ++g) {
    const std::vector<zibapi::AISource>& list = *lists[g];
    for (size_t i = 0; i < list.size(); ++i) {
      if (!aiOffersPool(list[i])) continue;
      // The first source that offers the pool decides, even when its group is folded; later groups
      // are not searched.
      if (!open[g]) return {};
      return {.at = poolSpot::place::afterSource, .group = g, .source = i};
    }
  }
  return {.at = poolSpot::place::afterGroups};
}

}  // namespace kuvo::mac
