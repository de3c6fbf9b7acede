/*
 * Tests plug-in registration through its exact error texts and through lookups in the service
 * registry. Both registries last for the whole process, so names used in one test stay taken in
 * the next; each test therefore uses names of its own.
 */
#include "orvo/services/plugin.h"

#include <gtest/gtest.h>

#include <memory>

#include "orvo/services/service.h"

namespace orvo {
namespace {

struct Checker {
  bool Check() { return true; }
  int Twice(int n) { return 2 * n; }
};

TEST(Plugin, NamesFollowTheRules) {
  struct Case {
    std::string name;
    std::string err;  // empty: accepted
  };
  const std::string rule = " must be lowercase letters, digits and hyphens, starting with a letter";
  // Order matters: the last case fails only because the second one has already registered
  // "updater". The bytes of "é" lie outside a-z, so that name is refused, yet the message shows it
  // unescaped.
  const std::vector<Case> cases = {
      {"a1", ""},
      {"updater", ""},
      {"my-plugin", ""},
      {"Updater", "orvo: plugin name \"Updater\"" + rule},
      {"1up", "orvo: plugin name \"1up\"" + rule},
      {"-x", "orvo: plugin name \"-x\"" + rule},
      {"", "orvo: plugin name \"\"" + rule},
      {"caf\xc3\xa9", "orvo: plugin name \"café\"" + rule},
      {"orvo", "orvo: plugin name \"orvo\" is reserved"},
      {"updater", "orvo: plugin updater is already used"},
  };
  for (const Case& c : cases) {
    base::Result<void> used = use(c.name, std::nullopt, nullptr);
    EXPECT_EQ(used ? "" : used.error().Message(), c.err) << c.name;
  }
}

TEST(Plugin, BindsItsServiceAndRunsSetupOnce) {
  int setups = 0;
  auto checker = std::make_shared<Checker>();
  base::Error failed = base::Error::New("no network");
  // The set-up fails on purpose: the error must carry the plug-in's name, while the binding done
  // before set-up must survive, as the lookup of Twice below shows.
  ASSERT_TRUE(use("svc-x",
                  ServiceValue(checker, "Checker", Method("Check", &Checker::Check),
                               Method("Twice", &Checker::Twice)),
                  [&] {
                    ++setups;
                    return failed;
                  })
                  .error()
                  .Message() == "orvo: plugin svc-x: no network");
  EXPECT_EQ(setups, 1);
  EXPECT_NE(lookupMethod("plugin:svc-x.Twice"), nullptr);
  // Still registered despite the failed set-up.
  EXPECT_EQ(use("svc-x", std::nullopt, nullptr).error().Message(),
            "orvo: plugin svc-x is already used");
  // A service that cannot bind names the plug-in, without the second prefix.
  auto missing = std::shared_ptr<Checker>();
  // A null receiver makes ServiceValue mark the value as missing, which bind refuses before it
  // looks at the empty method list.
  EXPECT_EQ(use("svc-nil", ServiceValue(missing, "Checker"), nullptr).error().Message(),
            "orvo: plugin svc-nil: cannot bind nil");
}

TEST(Plugin, NotBoundNamesThePluginOrTheMethod) {
  EXPECT_EQ(notBound("plugin:nb-x.Check").Message(),
            "the nb-x plugin is not used: call orvo.Use with it before App.Run");
  // Registering without a service changes the answer for the same method: the plug-in is now
  // known, so the message names the method instead. The expectation above must run first.
  ASSERT_TRUE(use("nb-x", std::nullopt, nullptr).has_value());
  EXPECT_EQ(notBound("plugin:nb-x.Check").Message(), "method plugin:nb-x.Check is not bound");
  EXPECT_EQ(notBound("Nope.Call").Message(), "method Nope.Call is not bound");
}

}  // namespace
}  // namespace orvo
