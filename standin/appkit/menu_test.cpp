// Menu items as a menu shows them: enabled by their own flag, or, in a menu
// that enables its items itself, by whether their action reaches an object
// that answers and allows it.

#include "standin/appkit/menu.h"

#include <gtest/gtest.h>

#include "standin/appkit/appkit.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/runtime.h"
#include "standin/darwin/test_support.h"

namespace standin::appkit {
namespace {

using darwin::Id;
using darwin::Send;
using darwin::Word;

// Builds a menu with one item for each row of a table, sets up who could receive its action, and
// compares MenuItemEnabled with the expected answer. The targets come from two small runtime
// classes: both answer act:, whose body is empty because answering is what counts, and one also
// answers validateMenuItem: from its allow property. The application is shared by the cases, so
// its delegate is put back after each one.
void act(darwin::Object&, Id) {}
bool validate(darwin::Object& self, Id) { return self.Get<bool>("allow"); }

// An object answering act:, and one that also validates menu items.
Id newTarget(bool validates, bool allow) {
  // The classes are built on first use and kept in statics, so later calls reuse them instead of
  // defining the same class names again.
  static Id plain = [] {
    darwin::ClassBuilder<darwin::Object> b(darwin::GetRuntime(), "StandinMenuTestPlain",
                                           "NSObject");
    b.Method<&act>("act:");
    return b.Class().AsId();
  }();
  static Id validating = [] {
    darwin::ClassBuilder<darwin::Object> b(darwin::GetRuntime(), "StandinMenuTestValidating",
                                           "NSObject");
    b.Property<bool>({.name = "allow"}).Method<&act>("act:").Method<&validate>("validateMenuItem:");
    return b.Class().AsId();
  }();
  Id target = Send<Id>(validates ? validating : plain, "new");
  // Only the validating class has the allow property, so allow has no effect on a plain target.
  if (validates) darwin::ObjectAt(target).SetValue("allow", allow);
  // The caller owns the object, as it comes from new.
  return target;
}

// None leaves the item without a target. Delegate does too, but makes a plain target the
// application's delegate, so the action must be found there.
enum class Target { None, Plain, Allowing, Refusing, Delegate };

TEST(MenuItemEnabled, FollowsTheFlagOrTheActionsReceiver) {
  Install();
  darwin::testing::ScopedPool pool;
  struct Case {
    const char* name;
    bool autoenables;
    bool flag;
    Target target;
    bool submenu;
    bool want;
  };
  // The flag decides in a menu that does not enable its items: with it off, even an answering
  // target gives false. In an enabling menu the answering target gives true with the flag off. The
  // submenu rows have no receiver for act:, so their results can come only from the flag.
  const Case cases[] = {
      {"flag on, menu not enabling", false, true, Target::None, false, true},
      {"flag off, menu not enabling", false, false, Target::Plain, false, false},
      {"answering target", true, true, Target::Plain, false, true},
      {"answering target, flag ignored", true, false, Target::Plain, false, true},
      {"target allows", true, true, Target::Allowing, false, true},
      {"target refuses", true, true, Target::Refusing, false, false},
      {"nobody answers", true, true, Target::None, false, false},
      {"the application's delegate answers", true, true, Target::Delegate, false, true},
      {"submenu, flag on", true, true, Target::None, true, true},
      {"submenu, flag off", true, false, Target::None, true, false},
  };
  Id app = SharedApplication();
  Id savedDelegate = Send<Id>(app, "delegate");
  for (const Case& c : cases) {
    // Adds the case's name to a failure message, since the cases share one expectation.
    SCOPED_TRACE(c.name);
    Id menu = Send<Id>(Send<Id>(darwin::GetRuntime().FindClass("NSMenu")->AsId(), "alloc"),
                       "initWithTitle:", darwin::ConstantString("Test"));
    Send<void>(menu, "setAutoenablesItems:", c.autoenables);
    Id item = Send<Id>(Send<Id>(darwin::GetRuntime().FindClass("NSMenuItem")->AsId(), "alloc"),
                       "initWithTitle:action:keyEquivalent:", darwin::ConstantString("Act"),
                       darwin::GetRuntime().Intern("act:"), darwin::ConstantString(""));
    Send<void>(item, "setEnabled:", c.flag);
    Id target = 0;
    if (c.target == Target::Plain || c.target == Target::Delegate) target = newTarget(false, true);
    if (c.target == Target::Allowing) target = newTarget(true, true);
    if (c.target == Target::Refusing) target = newTarget(true, false);
    if (c.target == Target::Delegate) {
      Send<void>(app, "setDelegate:", target);
    } else {
      Send<void>(item, "setTarget:", target);
    }
    Id submenu = 0;
    if (c.submenu) {
      submenu = Send<Id>(Send<Id>(darwin::GetRuntime().FindClass("NSMenu")->AsId(), "alloc"),
                         "initWithTitle:", darwin::ConstantString("Sub"));
      Send<void>(item, "setSubmenu:", submenu);
    }
    // The item has to be in the menu before the check, because the answer depends on that menu's
    // autoenablesItems.
    Send<void>(menu, "addItem:", item);
    EXPECT_EQ(MenuItemEnabled(item), c.want);
    // Restored before the target is released, so the application is not left with a delegate this
    // case has given up, and the next case starts from the same state.
    Send<void>(app, "setDelegate:", savedDelegate);
    for (Id owned : {item, menu, submenu, target}) {
      // submenu and target are 0 in the cases that do not use them.
      if (owned != 0) darwin::Release(owned);
    }
  }
}

}  // namespace
}  // namespace standin::appkit
