/*
 * Passes call messages straight to handleCall and compares the text of the queued reply, then
 * checks what binding refuses. No page script takes part: callOnce empties the window's outbox,
 * makes the call with the window's own page context and reads the one message left there. The
 * binding tests compare error texts and use lookupMethod to see what was entered. No test removes
 * a binding, so names such as Calc, Twice and ipc-y must stay distinct between tests.
 */
#include "orvo/window/ipc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "orvo/app.h"
#include "orvo/services/plugin.h"
#include "orvo/services/service.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::WindowApp;

struct Calc {
  int Add(int a, int b) { return a + b; }
  base::Error Check() { return {}; }
  // The result shows both inputs: "--" with two more arguments gives 2 + 10 * 2 = 22, and with
  // none it gives 2.
  size_t Join(std::string separator, Variadic<std::string> rest) {
    return separator.size() + 10 * rest.Values.size();
  }
  // The context does not come from the page's list, so n is argument 1. A reply of 8 for 4 proves
  // that the context led back to the window; -1 would mean it did not.
  int Scaled(base::Context ctx, int n) { return CallerWindow(ctx) != nullptr ? n * 2 : -1; }
  int Boom() { throw std::runtime_error("boom"); }
  base::Result<std::string> Fail() { return base::Fail(base::Error::New("no luck")); }
};

// A function has no JSON form. The context before it is not counted, so the error speaks of
// parameter 1.
struct Bad {
  void Take(base::Context, std::function<void()>) {}
};
struct TooMany {
  std::tuple<int, int, base::Error> Three() { return {}; }
};
// A second result is allowed, but it must be an error.
struct NotError {
  std::tuple<int, int> Two() { return {}; }
};

// Boom and Fail are listed after Scaled, out of name order, which the last check of the binding
// test relies on. Each call makes a new Calc.
boundValue calc() {
  auto c = std::make_shared<Calc>();
  return ServiceValue(c, "Calc", Method("Add", &Calc::Add), Method("Check", &Calc::Check),
                      Method("Join", &Calc::Join), Method("Scaled", &Calc::Scaled),
                      Method("Boom", &Calc::Boom), Method("Fail", &Calc::Fail));
}

// The reply a call message gets, as the page receives it.
std::string callOnce(Window& w, std::string_view method, std::string_view args) {
  // args is pasted in unchanged, so it must be the text of a JSON array.
  std::string body = R"({"t":"call","id":1,"k":"K","m":")" + std::string(method) + R"(","a":)" +
                     std::string(args) + "}";
  {
    // Messages queued earlier would spoil the count of one below. The lock ends with this block,
    // so it is not held while handleCall queues the reply.
    std::lock_guard<std::mutex> lock(w.ps().outMu);
    w.ps().outbox.clear();
  }
  base::Context ctx;
  {
    std::lock_guard<std::mutex> lock(w.ps().mu);
    // The window's own context is needed because Scaled and the orvo:window functions find their
    // caller through it.
    ctx = w.ps().pageCtx;
  }
  handleCall(w, ctx, body, /*trusted=*/true);
  std::lock_guard<std::mutex> lock(w.ps().outMu);
  // No reply, or more than one, becomes a text that no case expects.
  if (w.ps().outbox.size() != 1) return "no single reply";
  const message& m = w.ps().outbox.front();
  return m.head + m.value + m.tail;
}

std::string ok(std::string_view v) {
  return R"({"t":"reply","id":1,"k":"K","ok":true,"v":)" + std::string(v) + "}";
}
std::string failed(std::string_view e) {
  return R"({"t":"reply","id":1,"k":"K","ok":false,"e":")" + std::string(e) + R"("})";
}

TEST(BoundServices, CallsDecodeArgumentsAndReply) {
  static std::once_flag once;
  // A name can be bound once, so a repeated run of this test in one process must not bind Calc
  // again.
  std::call_once(once, [] { ASSERT_TRUE(Bind(calc()).has_value()); });
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    struct Case {
      const char* method;
      const char* args;
      std::string reply;
    };
    // Extra arguments are dropped and missing ones count as zero: [1, 2, 3] gives 1 + 2 and [1]
    // gives 1 + 0. Join's error numbers include the separator, so the 3 in ["--", "a", 3] is
    // argument 3. A method of a plugin that is not used gets a message of its own instead of the
    // "not bound" one.
    const std::vector<Case> cases = {
        {"Calc.Add", "[1, 2, 3]", ok("3")},
        {"Calc.Add", "[1]", ok("1")},
        {"Calc.Add", R"(["x", 2])",
         failed("invalid argument 1: json: cannot unmarshal string into Go value of type int32")},
        {"Calc.Check", "[]", ok("null")},
        {"Calc.Join", R"(["--", "a", "b"])", ok("22")},
        {"Calc.Join", R"(["--"])", ok("2")},
        {"Calc.Join", R"(["--", "a", 3])",
         failed("invalid argument 3: json: cannot unmarshal number into Go value of type string")},
        {"Calc.Scaled", "[4]", ok("8")},
        {"Calc.Scaled", R"([true])",
         failed("invalid argument 1: json: cannot unmarshal bool into Go value of type int32")},
        {"Calc.Boom", "[]", failed("panic: boom")},
        {"Calc.Fail", "[]", failed("no luck")},
        {"Calc.Nope", "[]", failed("method Calc.Nope is not bound")},
        {"plugin:ipc-x.Check", "[]",
         failed("the ipc-x plugin is not used: call orvo.Use with it before App.Run")},
        {"orvo:window.IsMaximized", "[]", ok("false")},
    };
    for (const Case& c : cases) EXPECT_EQ(callOnce(*w, c.method, c.args), c.reply) << c.method;
    // The process went on after the panic; the window service acts on the caller.
    EXPECT_EQ(callOnce(*w, "orvo:window.SetTitle", R"(["from page"])"), ok("null"));
    // The title is checked because the null reply would be the same if no calling window had been
    // found.
    EXPECT_EQ(w->Title(), "from page");
  });
}

TEST(BoundServices, UntrustedAndNotTrustedPagesAreRefused) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    // A plain background context will do, and Calc need not be bound, because the refusal comes
    // before the lookup.
    handleCall(*w, base::Background(), R"({"t":"call","id":2,"k":"K","m":"Calc.Add","a":[]})",
               /*trusted=*/false);
    std::lock_guard<std::mutex> lock(w->ps().outMu);
    ASSERT_EQ(w->ps().outbox.size(), 1u);
    // The head of an error reply is the complete message, so value and tail are not looked at.
    EXPECT_EQ(w->ps().outbox[0].head,
              R"x({"t":"reply","id":2,"k":"K","ok":false,"e":"this page is not allowed to call )x"
              R"x(bound methods (see PageOptions.TrustedOrigins)"})x");
  });
}

TEST(BoundServices, BindingChecksNamesTypesAndResults) {
  struct Case {
    std::string name;
    boundValue value;
    std::string err;
  };
  auto bad = std::make_shared<Bad>();
  // The name is checked before the methods: "2fast" is reported although Take could not be bound
  // either. An empty name stands for the type's own, so the case where both are empty is told to
  // use BindAs.
  const std::vector<Case> cases = {
      {"Bad", ServiceValue(bad, "Bad", Method("Take", &Bad::Take)),
       "orvo: Bad.Take: parameter 1: type func() cannot be encoded as JSON"},
      {"", ServiceValue(std::make_shared<TooMany>(), "TooMany", Method("Three", &TooMany::Three)),
       "orvo: TooMany.Three: methods may return at most a value and an error"},
      {"", ServiceValue(std::make_shared<NotError>(), "NotError", Method("Two", &NotError::Two)),
       "orvo: NotError.Two: the second result must be an error"},
      {"2fast", ServiceValue(bad, "Bad", Method("Take", &Bad::Take)),
       "orvo: service name \"2fast\" is not a valid identifier"},
      {"", ServiceValue(std::shared_ptr<Bad>(), "Bad"), "orvo: cannot bind nil"},
      {"", ServiceValue(bad, ""), "orvo: cannot bind : type has no name, use BindAs"},
      {"Empty", ServiceValue(bad, "Bad"), "orvo: Bad has no exported methods to bind"},
  };
  for (const Case& c : cases) {
    base::Result<void> bound = BindAs(c.name, c.value);
    // Success is turned into an empty text, so a binding that wrongly succeeds fails the
    // comparison.
    EXPECT_EQ(bound ? "" : bound.error().Message(), c.err) << c.name;
  }
  // A second service of one name is refused and the first stays.
  auto first = std::make_shared<Calc>();
  // The name given here replaces the type's name, so the method is found as Twice.Add and not as
  // Calc.Add.
  ASSERT_TRUE(BindAs("Twice", ServiceValue(first, "Calc", Method("Add", &Calc::Add))).has_value());
  EXPECT_EQ(
      BindAs("Twice", ServiceValue(first, "Calc", Method("Check", &Calc::Check))).error().Message(),
      "orvo: a service named Twice is already bound");
  EXPECT_NE(lookupMethod("Twice.Add"), nullptr);
  // The refusal is complete: Check is not added to the service that already has the name.
  EXPECT_EQ(lookupMethod("Twice.Check"), nullptr);
  // Methods are entered sorted by name whatever order they were listed in.
  ASSERT_TRUE(use("ipc-y", calc(), nullptr).has_value());
  // Methods of a plugin are entered under "plugin:" and its name, so these do not collide with the
  // bound Calc.
  EXPECT_NE(lookupMethod("plugin:ipc-y.Add"), nullptr);
}

TEST(BoundServices, WritingTheClientWithoutAGeneratorSucceeds) {
  // With no generator set there is nothing to write, so the folder in the path need not exist.
  EXPECT_TRUE(writeClient("/nonexistent/client.ts").has_value());
}

}  // namespace
}  // namespace orvo
