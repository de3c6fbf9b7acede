/*
 * Exercises sessions through real window creation on the test backend: how pages share and release
 * a store, which session an opened page gets, and where cookie calls end up. The factory and
 * cookie table are process-wide, so each test that installs them removes them again, or later
 * tests would call into objects that no longer exist. Most store checks compare the DataStore in a
 * native window's options, where null stands for the platform's default store.
 */
#include "orvo/window/session.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/uuid.h"
#include "orvo/internal/platform/testbackend/test_app_controller.h"
#include "orvo/window/page_state.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::WindowApp;

// Installs a factory over the test backend's data stores for one test, and
// counts what it made.
class FactoryScope {
 public:
  // The factory captures both t and this object, so a FactoryScope is declared after its WindowApp
  // and is destroyed, clearing the factory, before it.
  explicit FactoryScope(WindowApp& t) {
    setDataStoreFactory([&t, this](Session& s) {
      ++made;
      return t.backend().controller().NewDataStore({.ID = s.Name(), .Ephemeral = s.IsEphemeral()});
    });
  }
  ~FactoryScope() { setDataStoreFactory(nullptr); }
  // Counts factory calls, not live stores: closing a store does not lower it.
  int made = 0;
};

TEST(Session, EphemeralStoreLivesWhileItsPagesDo) {
  WindowApp t;
  FactoryScope factory(t);
  t.runWith([&] {
    std::shared_ptr<Session> s = NewSession("", SessionStorage::kEphemeral);
    std::shared_ptr<Window> first = NewWindow({.Page = {.Session = s}});
    std::shared_ptr<Window> second = NewWindow({.Page = {.Session = s}});
    // Holding this reference also keeps the closed store's address from being reused, so the later
    // comparison with fresh is meaningful.
    std::shared_ptr<platform::DataStore> store = t.native(*first).options().DataStore;
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(t.native(*second).options().DataStore, store);
    EXPECT_EQ(factory.made, 1);
    EXPECT_EQ(s->pageCount(), 2);

    first->Destroy();
    EXPECT_EQ(s->pageCount(), 1);
    // dataStore returns the cached store without counting a page; attach is the one that counts.
    EXPECT_EQ(s->dataStore().value(), store);
    second->Destroy();
    // The second Destroy takes the count from 1 to 0, which closes the ephemeral store and makes
    // the third window's attach call the factory again.
    EXPECT_EQ(s->pageCount(), 0);

    std::shared_ptr<Window> third = NewWindow({.Page = {.Session = s}});
    std::shared_ptr<platform::DataStore> fresh = t.native(*third).options().DataStore;
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, store);
    EXPECT_EQ(factory.made, 2);
  });
}

TEST(Session, APageOpenedByAPageSharesItsOpenersSession) {
  WindowApp t;
  FactoryScope factory(t);
  t.runWith([&] {
    std::shared_ptr<Session> s = NewSession("", SessionStorage::kEphemeral);
    std::shared_ptr<Window> opener = NewWindow({.Page = {.Session = s}});
    std::shared_ptr<Session> chosen = NewSession("other", SessionStorage::kEphemeral);
    // The handler asks for a different session on purpose: the opener's must win, and chosen must
    // never be attached.
    opener->Page()->SetWindowOpenHandler([&](const WindowOpenRequest&) {
      return std::optional<WindowOptions>(WindowOptions{.Page = {.Session = chosen}});
    });
    // Calls the window's handler the way the platform does when a page opens a window.
    std::shared_ptr<platform::Window> made = opener->handler()->NewWindow({.URL = "https://a/"});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<testing::TestWindow&>(*made).options().DataStore,
              t.native(*opener).options().DataStore);
    EXPECT_EQ(s->pageCount(), 2);
    EXPECT_EQ(chosen->pageCount(), 0);

    // A page without a session opens pages without one.
    std::shared_ptr<Window> plain = NewWindow({});
    plain->Page()->SetWindowOpenHandler([&](const WindowOpenRequest&) {
      return std::optional<WindowOptions>(WindowOptions{.Page = {.Session = chosen}});
    });
    made = plain->handler()->NewWindow({.URL = "https://b/"});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<testing::TestWindow&>(*made).options().DataStore, nullptr);
    // One store for s in the whole test; neither chosen nor the page without a session led to a
    // factory call.
    EXPECT_EQ(factory.made, 1);
  });
}

TEST(Session, DefaultAndPersistentStores) {
  WindowApp t;
  FactoryScope factory(t);
  t.runWith([&] {
    // No name and persistent is what isDefault looks for, so this session bypasses the factory and
    // its pages are not counted.
    std::shared_ptr<Session> byDefault = NewSession("", SessionStorage::kPersistent);
    std::shared_ptr<Window> plain = NewWindow({.Page = {.Session = byDefault}});
    EXPECT_EQ(t.native(*plain).options().DataStore, nullptr);
    EXPECT_EQ(byDefault->pageCount(), 0);
    plain->Destroy();

    std::shared_ptr<Session> named = NewSession("work", SessionStorage::kPersistent);
    std::shared_ptr<Window> a = NewWindow({.Page = {.Session = named}});
    std::shared_ptr<platform::DataStore> store = t.native(*a).options().DataStore;
    a->Destroy();
    // A named session keeps its store for the life of the process.
    std::shared_ptr<Window> b = NewWindow({.Page = {.Session = named}});
    EXPECT_EQ(t.native(*b).options().DataStore, store);
    // The count reached 0 when the first window went, but the store of a persistent session is
    // kept, so the second window reuses it. The default session added nothing to made.
    EXPECT_EQ(factory.made, 1);
  });
}

TEST(Session, StoreWithoutFactoryOrWithFailingOne) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Session> s = NewSession("private", SessionStorage::kEphemeral);
    base::Result<std::shared_ptr<platform::DataStore>> none = s->attach();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().Message(),
              "orvo: session \"private\": no website-data store factory is installed");
    // attach counts a page only once it has a store, so a failed one needs no detach.
    EXPECT_EQ(s->pageCount(), 0);

    int calls = 0;
    setDataStoreFactory([&](Session&) -> base::Result<std::shared_ptr<platform::DataStore>> {
      ++calls;
      return base::Fail(base::Errorf("disk full"));
    });
    EXPECT_FALSE(s->attach());
    EXPECT_FALSE(s->attach());
    // A failure keeps nothing: the factory is asked again.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(s->pageCount(), 0);
    // The factory refers to the local calls and must be gone before this body returns.
    setDataStoreFactory(nullptr);
  });
}

TEST(SessionDeathTest, WindowCreationStopsWhenTheSessionCannotAttach) {
  // Makes the child process start the test binary afresh instead of continuing from a fork, which
  // matters when threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        WindowApp t;
        t.runWith(
            [&] { NewWindow({.Page = {.Session = NewSession("x", SessionStorage::kEphemeral)}}); });
      },
      "orvo: cannot create window: orvo: session \"x\": no website-data store factory");
}

// The cookie table of a test, over the test backend's cookie operations.
std::shared_ptr<const CookieCalls> backendCookies(WindowApp& t, std::vector<Session*>& cleared) {
  // Leaves remove and clear unset. The entries capture t and cleared by reference, so the table
  // must not be used after either is gone.
  auto calls = std::make_shared<CookieCalls>();
  // The store's address is the key of the backend's cookie lists, with null for the default store.
  // value() assumes that dataStore succeeds, so a named session needs an installed factory here.
  auto store = [](const CookiesModule& m) -> platform::DataStore* {
    return m.s == nullptr ? nullptr : m.s->dataStore().value().get();
  };
  calls->list = [&t, store](const CookiesModule& m, const CookieFilter&) {
    std::vector<Cookie> out;
    for (const platform::Cookie& c : t.backend().controller().cookies[store(m)])
      out.push_back({.Name = c.Name, .Value = c.Value, .Domain = c.Domain, .Path = c.Path});
    return base::Result<std::vector<Cookie>>(out);
  };
  calls->set = [&t, store](const CookiesModule& m, const Cookie& c) -> base::Result<void> {
    t.backend().controller().cookies[store(m)].push_back(
        {.Name = c.Name, .Value = c.Value, .Domain = c.Domain, .Path = c.Path});
    return base::Ok();
  };
  calls->clearData = [&cleared](Session& s, SiteData) -> base::Result<void> {
    // Records null for a default session and the session's address otherwise, so the test can tell
    // which store was meant.
    cleared.push_back(s.dataStore().value() == nullptr ? nullptr : &s);
    return base::Ok();
  };
  return calls;
}

TEST(Session, CookiesGoThroughTheTableOfTheirModule) {
  WindowApp t;
  FactoryScope factory(t);
  t.runWith([&] {
    // Made before the table is installed, so its module keeps a null table for good; s, made
    // afterwards, has one.
    std::shared_ptr<Session> bare = NewSession("bare", SessionStorage::kPersistent);
    std::vector<Session*> cleared;
    setCookieCalls(backendCookies(t, cleared));
    std::shared_ptr<Session> s = NewSession("shop", SessionStorage::kPersistent);

    const std::function<base::Result<void>()> withoutTable[] = {
        [&]() -> base::Result<void> {
          // List returns a different result type, so it is reduced to success or error to fit
          // beside the other calls.
          base::Result<std::vector<Cookie>> r = bare->Cookies.List({});
          if (!r) return base::Fail(r.error());
          return base::Ok();
        },
        [&] { return bare->Cookies.Set({.Name = "a"}); },
        [&] { return bare->Cookies.Delete({.Name = "a"}); },
        [&] { return bare->Cookies.Clear(); },
        [&] { return bare->ClearData({.Bits = SiteData::kCookies}); },
        // The table has no remove entry.
        [&] { return s->Cookies.Delete({.Name = "a"}); },
    };
    for (const auto& call : withoutTable) {
      base::Result<void> r = call();
      ASSERT_FALSE(r);
      EXPECT_TRUE(base::Is(r.error(), ErrNoCookieCalls()));
      EXPECT_EQ(r.error().Message(),
                "orvo: cookies: a CookiesModule of no session; use orvo.Cookies or "
                "Session.Cookies");
    }

    ASSERT_TRUE(s->Cookies.Set({.Name = "cart", .Value = "3", .Domain = "shop.example"}));
    // Cookies() builds a new module on each call and so picks up the table installed above.
    ASSERT_TRUE(Cookies().Set({.Name = "lang", .Value = "en"}));
    base::Result<std::vector<Cookie>> mine = s->Cookies.List({});
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->size(), 1u);
    EXPECT_EQ((*mine)[0].Name, "cart");
    base::Result<std::vector<Cookie>> everyone = Cookies().List({});
    ASSERT_TRUE(everyone);
    ASSERT_EQ(everyone->size(), 1u);
    EXPECT_EQ((*everyone)[0].Name, "lang");

    ASSERT_TRUE(s->ClearData({.Bits = SiteData::kCookies}));
    ASSERT_TRUE(NewSession("", SessionStorage::kPersistent)->ClearData({.Bits = 1}));
    // In call order: the named session has a store of its own, while the unnamed persistent one
    // resolves to the default store.
    EXPECT_EQ(cleared, (std::vector<Session*>{s.get(), nullptr}));
    setCookieCalls(nullptr);
  });
}

// The platform's table and factory, as the application installs them: the
// calls wait for the backend's later answer, on the main thread and from a
// background task alike; a named session reaches the same store identity
// every time; an ephemeral session's page can be created.
TEST(Session, PlatformStoresBackTheCookieCallsAndSessions) {
  WindowApp t;
  usePlatformSessions();
  // Declared outside the body because it is joined after runWith. Its cookie calls wait for the
  // main thread, so joining inside the body would leave each waiting for the other.
  std::thread worker;
  t.runWith([&] {
    platform::testbackend::TestAppController& c = t.backend().controller();
    std::shared_ptr<Session> shop = NewSession("shop", SessionStorage::kPersistent);
    ASSERT_TRUE(shop->Cookies.Set({.Name = "cart", .Value = "3", .Domain = "Shop.example"}));
    ASSERT_TRUE(shop->Cookies.Set({.Name = "seen", .Value = "1", .Domain = "shop.example"}));
    ASSERT_TRUE(Cookies().Set({.Name = "lang", .Value = "en", .Path = "/"}));

    // The domain is matched without regard to letter case, and the name filter leaves out "seen",
    // so one of the two cookies remains.
    base::Result<std::vector<Cookie>> carts =
        shop->Cookies.List({.Name = "cart", .Domain = "shop.EXAMPLE"});
    ASSERT_TRUE(carts);
    ASSERT_EQ(carts->size(), 1u);
    EXPECT_EQ((*carts)[0].Value, "3");
    base::Result<std::vector<Cookie>> everyone = Cookies().List({});
    ASSERT_TRUE(everyone);
    ASSERT_EQ(everyone->size(), 1u);
    EXPECT_EQ((*everyone)[0].Name, "lang");

    ASSERT_TRUE(shop->Cookies.Delete({.Name = "cart", .Domain = "Shop.example"}));
    // "seen" is still there: the deletion matched on the name as well as the domain.
    EXPECT_EQ(shop->Cookies.List({})->size(), 1u);
    ASSERT_TRUE(shop->ClearData({.Bits = SiteData::kCookies}));
    EXPECT_TRUE(shop->Cookies.List({})->empty());
    ASSERT_TRUE(Cookies().Clear());
    EXPECT_TRUE(Cookies().List({})->empty());

    // All of shop's calls went through one cached store, and the default store's calls made none.
    ASSERT_EQ(c.madeStores.size(), 1u);
    // A name-based UUID depends on nothing but its namespace and name, so changing either would
    // lead a named session to a different store.
    EXPECT_EQ(c.madeStores[0].ID, base::NameUUIDv5("8d1b6f0e-3c52-4a9e-b7f1-5e2a90c4d613", "shop"));
    EXPECT_FALSE(c.madeStores[0].Ephemeral);
    // Another run's session of the same name asks for the same store.
    ASSERT_TRUE(NewSession("shop", SessionStorage::kPersistent)->Cookies.List({}));
    // The new Session object has no cached store, so a second one is made, under the same
    // identity.
    ASSERT_EQ(c.madeStores.size(), 2u);
    EXPECT_EQ(c.madeStores[1].ID, c.madeStores[0].ID);

    std::shared_ptr<Window> w =
        NewWindow({.Page = {.Session = NewSession("private", SessionStorage::kEphemeral)}});
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(c.madeStores.back().Ephemeral);

    // The worker's calls need the main thread to keep turning after this body has returned, so
    // done is called once they are finished.
    std::function<void()> done = t.hold();
    // Captures shop by value, which keeps the session alive after the body's own reference is
    // gone.
    worker = std::thread([shop, done] {
      EXPECT_TRUE(shop->Cookies.Set({.Name = "bg", .Value = "1", .Domain = "shop.example"}));
      base::Result<std::vector<Cookie>> seen = shop->Cookies.List({.Name = "bg"});
      EXPECT_TRUE(seen && seen->size() == 1u);
      done();
    });
  });
  worker.join();
  // usePlatformSessions filled both process-wide slots, so both are emptied for the tests that
  // follow.
  setDataStoreFactory(nullptr);
  setCookieCalls(nullptr);
}

}  // namespace
}  // namespace orvo
