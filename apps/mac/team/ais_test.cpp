// The AIs tab's rules: grouping and counting with and without the report
// endpoint, the cost and state words, and where the account-pool section
// goes.

#include "apps/mac/team/ais.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"

namespace kuvo::mac {
namespace ui_ais_test {

// The cost is optional because a model may come without one, which aiCost words differently from a
// known cost.
zibapi::AIModel model(std::string seat, std::optional<std::string> cost, bool paused = false) {
  return zibapi::AIModel{.Seat = std::move(seat), .Cost = std::move(cost), .Paused = paused};
}

// The kind defaults to "tool"; the single subscription form needs "account", so those cases pass
// it themselves.
zibapi::AISource source(std::string id, std::vector<zibapi::AIModel> models, bool paused = false,
                        std::string kind = "tool") {
  zibapi::AISource s{.ID = std::move(id), .Kind = std::move(kind), .Paused = paused};
  s.Models = std::move(models);
  return s;
}

// Fills in only what the grouping rules read: the list of sources and, if given, the seat that
// holds the chat.
appstate::Snapshot withSources(std::vector<zibapi::AISource> sources, std::string chatSeat = "") {
  appstate::Snapshot snap;
  auto ais = std::make_shared<zibapi::AIs>();
  ais->Sources = std::move(sources);
  snap.Team.AIs = ais;
  // With no chat seat named, MainSeat stays null, so the cases also cover a snapshot without one.
  if (!chatSeat.empty())
    snap.MainSeat = std::make_shared<zibapi::MainSeat>(zibapi::MainSeat{.Seat = chatSeat});
  return snap;
}

// Keeps the list's order, so comparing the result checks the order within a group as well as who
// is in it.
std::vector<std::string> ids(const std::vector<zibapi::AISource>& list) {
  std::vector<std::string> out;
  for (const zibapi::AISource& s : list) out.push_back(s.ID);
  return out;
}

// A source that is paused, or whose models all are, goes to idle. Free sources get a group of
// their own only from four sources up, and the one that holds the chat seat stays in mine.
TEST(AIGroups, SourcesFallIntoMineFreeAndIdle) {
  using L = std::vector<std::string>;
  struct Case {
    std::string name;
    appstate::Snapshot snap;
    L mine, free, idle;
  };
  const zibapi::AISource freeA = source("a", {model("a1", "free")});
  const zibapi::AISource freeB = source("b", {model("b1", "free")});
  const zibapi::AISource freeC = source("c", {model("c1", "free")});
  const zibapi::AISource paid = source("d", {model("d1", "subscription")});
  // In the third row the chat seat b1 belongs to source b, so b joins d in mine while a and c
  // fold. In the fourth, p is paused but still counts towards the four, so b and c fold even
  // though only three sources are in use.
  const std::vector<Case> cases = {
      {"three free sources stay mine", withSources({freeA, freeB, freeC}), {"a", "b", "c"}, {}, {}},
      {"four sources: the free ones are free",
       withSources({freeA, freeB, freeC, paid}),
       {"d"},
       {"a", "b", "c"},
       {}},
      {"the chat seat's source stays mine",
       withSources({freeA, freeB, freeC, paid}, "b1"),
       {"b", "d"},
       {"a", "c"},
       {}},
      {"a paused free source is idle",
       withSources({source("p", {model("p1", "free")}, true), freeB, freeC, paid}),
       {"d"},
       {"b", "c"},
       {"p"}},
      {"one of two models paused stays, both paused is idle",
       withSources({source("h", {model("h1", "credits", true), model("h2", "credits")}),
                    source("g", {model("g1", "credits", true), model("g2", "credits", true)})}),
       {"h"},
       {},
       {"g"}},
      {"no models, not paused, is mine",
       withSources({source("e", {}), freeA, freeB, freeC}),
       {"e"},
       {"a", "b", "c"},
       {}},
  };
  for (const Case& c : cases) {
    const aiGroupLists g = aiGroups(c.snap);
    EXPECT_EQ(ids(g.mine), c.mine) << c.name;
    EXPECT_EQ(ids(g.free), c.free) << c.name;
    EXPECT_EQ(ids(g.idle), c.idle) << c.name;
  }
  // Here the pointer to the list is null, which must give empty groups.
  EXPECT_TRUE(ids(aiGroups(appstate::Snapshot{}).mine).empty()) << "before the list is read";
}

TEST(AIGroups, CountsAndTheSingleSubscriptionForm) {
  // A source without models counts as one and the other as its three models: 1 + 3 = 4.
  EXPECT_EQ(aiCount({source("e", {}),
                     source("t", {model("1", "free"), model("2", "free"), model("3", "free")})}),
            4);
  EXPECT_EQ(aiCount({}), 0);
  struct Case {
    std::string name;
    std::vector<zibapi::AISource> sources;
    bool reports;
    bool simple;
  };
  const zibapi::AISource sub = source(
      "account:me", {model("s1", "subscription"), model("s2", "subscription")}, false, "account");
  // The first row meets every condition for the simple form. Each later row breaks it in one
  // respect: the endpoint, a model's cost, the source's kind, the number of sources, or having no
  // models.
  const std::vector<Case> cases = {
      {"one subscription account", {sub}, true, true},
      {"without the report endpoint", {sub}, false, false},
      {"a credits model",
       {source("account:me", {model("s1", "subscription"), model("s2", "credits")}, false,
               "account")},
       true,
       false},
      {"a tool source", {source("t", {model("s1", "subscription")})}, true, false},
      {"two sources", {sub, sub}, true, false},
      {"no models", {source("account:me", {}, false, "account")}, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aiSimple(withSources(c.sources).Team, c.reports), c.simple) << c.name;
  }
  // The list hasn't been read here, so even with the report endpoint there is nothing to call
  // simple.
  EXPECT_FALSE(aiSimple(appstate::TeamView{}, true));
}

TEST(AIWords, CostAndState) {
  locales::ScopedLocale language{"en"};
  // "gift" stands for a cost the app doesn't know; it reads the same as a missing one.
  for (const auto& [cost, want] : std::vector<std::pair<std::optional<std::string>, std::string>>{
           {"free", "Free"},
           {"subscription", "Subscription quota"},
           {"credits", "Credits"},
           {"metered", "Metered"},
           {"gift", "Unverified"},
           {std::nullopt, "Unverified"}}) {
    EXPECT_EQ(aiCost(model("s", cost)), want) << want;
  }
  struct Case {
    std::string state;
    bool modelPaused;
    bool sourcePaused;
    std::string want;
  };
  // A pause of the model or of its source wins over the state, so a working model under a paused
  // source reads "Paused". The state "paused" without either flag has different words, and an
  // empty state is unverified.
  const std::vector<Case> cases = {
      {"working", false, true, "Paused"}, {"idle", true, false, "Paused"},
      {"idle", false, false, "Idle"},     {"working", false, false, "Working"},
      {"error", false, false, "Error"},   {"paused", false, false, "Temporarily unavailable"},
      {"", false, false, "Unverified"},
  };
  for (const Case& c : cases) {
    zibapi::AIModel m = model("s", "free", c.modelPaused);
    m.State = c.state;
    EXPECT_EQ(aiState(m, source("x", {}, c.sourcePaused)), c.want) << c.state;
  }
}

// The cases move the source with seat zev between groups. Once its source is hidden in a fold, the
// section is hidden too; if no source has that seat, the section goes below the groups.
TEST(AIGroups, ThePoolSectionFollowsItsSourceOrComesAfterTheGroups) {
  const zibapi::AISource pool = source("pool", {model("zev", "free")});
  const zibapi::AISource other = source("o", {model("o1", "free")});
  using P = poolSpot::place;
  struct Case {
    std::string name;
    aiGroupLists groups;
    bool freeOpen;
    bool missing;
    P at;
    int group;
    size_t index;
  };
  // Group 0 is mine and 1 is free, and index is the position within that group: with {other, pool}
  // the section follows index 1.
  const std::vector<Case> cases = {
      {"after its source in mine", {.mine = {other, pool}}, false, false, P::afterSource, 0, 1},
      {"hidden in a folded group", {.mine = {other}, .free = {pool}}, false, false, P::none, 0, 0},
      {"after its source in an open group",
       {.mine = {other}, .free = {other, pool}},
       true,
       false,
       P::afterSource,
       1,
       1},
      {"no source offers it", {.mine = {other}}, false, false, P::afterGroups, 0, 0},
      {"never when missing", {.mine = {pool}}, true, true, P::none, 0, 0},
  };
  for (const Case& c : cases) {
    const poolSpot spot = poolPlacement(c.groups, c.freeOpen, false, c.missing);
    EXPECT_EQ(spot.at, c.at) << c.name;
    // Group and source mean something only for afterSource; the zeros in the other rows are
    // fillers and aren't compared.
    if (c.at == P::afterSource) {
      EXPECT_EQ(spot.group, c.group) << c.name;
      EXPECT_EQ(spot.source, c.index) << c.name;
    }
  }
}

}  // namespace ui_ais_test
}  // namespace kuvo::mac
