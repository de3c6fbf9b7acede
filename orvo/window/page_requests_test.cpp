/*
 * Puts the three page questions to the window's platform handler, as the platform would, and
 * checks the answers without and with application handlers. Windows are created and questioned
 * inside the test application's runWith. Setting a null handler must bring the default answer
 * back.
 */
#include "orvo/window/page_requests.h"

#include <gtest/gtest.h>

#include "orvo/window/page.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::WindowApp;

TEST(PageRequests, DefaultsWithoutHandlers) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> app = NewWindow({});
    std::shared_ptr<Window> untrusted = NewWindow({.Page = {.Untrusted = true}});
    struct Case {
      Window* w;
      const char* origin;
      bool granted;
    };
    // The first and last rows ask for the same origin and differ only in the window, so trust
    // belongs to the window and not to the origin alone. A malformed origin is refused like a
    // foreign one.
    const Case cases[] = {
        {app.get(), "orvo://localhost", true},
        {app.get(), "https://example.com", false},
        {app.get(), "%zz", false},
        {untrusted.get(), "orvo://localhost", false},
    };
    for (const Case& c : cases)
      EXPECT_EQ(c.w->handler()->PermissionRequested({"camera"}, c.origin), c.granted) << c.origin;
    platform::AuthResponse auth = app->handler()->AuthRequested({.Host = "h", .Port = 443});
    EXPECT_TRUE(auth.Default);
    EXPECT_FALSE(app->handler()->HandlesCertificateErrors());
    EXPECT_FALSE(app->handler()->CertificateError({.Host = "h"}));
  });
}

TEST(PageRequests, HandlersAnswerAndClear) {
  WindowApp t;
  t.runWith([&] {
    // An untrusted window refuses by default, so the grant below can come only from the handler,
    // and the refusal after clearing shows the default at work again.
    std::shared_ptr<Window> w = NewWindow({.Page = {.Untrusted = true}});
    Page& page = *w->Page();
    PermissionRequest asked;
    page.SetPermissionHandler([&](const PermissionRequest& r) {
      asked = r;
      return true;
    });
    // Echoing the realm as the user name shows that the request reaches the handler and that its
    // answer travels back.
    page.SetAuthHandler([](const AuthRequest& r) { return AuthResponse{r.Realm, "secret"}; });
    page.SetCertificateErrorHandler([](const CertificateError& e) { return e.Host == "ok"; });
    platform::WindowHandler& h = *w->handler();
    EXPECT_TRUE(h.PermissionRequested({"camera", "microphone"}, "https://x"));
    EXPECT_EQ(asked.Permissions, (std::vector<Permission>{"camera", "microphone"}));
    EXPECT_EQ(asked.Origin, "https://x");
    platform::AuthResponse auth = h.AuthRequested({.Realm = "realm"});
    EXPECT_FALSE(auth.Default);
    EXPECT_EQ(auth.Username, "realm");
    EXPECT_EQ(auth.Password, "secret");
    EXPECT_TRUE(h.HandlesCertificateErrors());
    EXPECT_TRUE(h.CertificateError({.Host = "ok"}));
    EXPECT_FALSE(h.CertificateError({.Host = "bad"}));
    page.SetPermissionHandler(nullptr);
    page.SetAuthHandler(nullptr);
    page.SetCertificateErrorHandler(nullptr);
    EXPECT_FALSE(h.PermissionRequested({"camera"}, "https://x"));
    EXPECT_TRUE(h.AuthRequested({}).Default);
    EXPECT_FALSE(h.HandlesCertificateErrors());
  });
}

}  // namespace
}  // namespace orvo
