// The application controller on the stand-in: activation, the Dock, the About
// panel, the bundle, recent documents and website data.

#include "orvo/internal/darwin/backend/app_controller.h"

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/errors.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/menu.h"
#include "standin/appkit/app_services.h"
#include "standin/appkit/application.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

using testing::theBackend;
using testing::theHandler;

// Bytes that SetDockIcon accepts as a picture. The icon test also copies them to make its corrupt
// input, so a change here has to keep offset 40 inside the array and leave a picture that fails to
// decode once that byte is flipped.
const platform::Bytes kPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class AppControllerTest : public ::testing::Test {
 protected:
  // Called for its effect only: the handler has to be in place before a test reaches the backend,
  // and the returned value is not needed.
  void SetUp() override { theHandler(); }
  platform::AppController& controller() { return theBackend().App(); }
  standin::appkit::ApplicationObject& app() { return standin::appkit::Application(); }
};

TEST_F(AppControllerTest, SetActivationPolicyActivatesOnlyForRegular) {
  struct Case {
    const char* policy;
    std::int64_t native;
    bool activates;
  };
  // Only the exact text "regular" activates. The empty text and "Regular" also end up as native
  // policy 0, but without activation, so the native value alone cannot tell these cases apart.
  for (const Case& c : {Case{"regular", 0, true}, Case{"", 0, false}, Case{"accessory", 1, false},
                        Case{"prohibited", 2, false}, Case{"Regular", 0, false}}) {
    SCOPED_TRACE(c.policy);
    // Start each case inactive, otherwise the activation left by the "regular" case would make the
    // later ones look active.
    send(theBackend().app, "deactivate");
    controller().SetActivationPolicy(c.policy);
    EXPECT_EQ(app().activationPolicy, c.native);
    EXPECT_EQ(controller().IsActive(), c.activates);
  }
  // Put the regular policy back, since the last case leaves the shared application at policy 0
  // without activating it.
  controller().SetActivationPolicy("regular");
}

TEST_F(AppControllerTest, BadgeIsSetAndRemoved) {
  controller().SetBadge("3");
  EXPECT_EQ(controller().Badge(), "3");
  controller().SetBadge("");
  EXPECT_EQ(controller().Badge(), "");
  // Badge() answers "" for a removed badge, so the native label is read too: it must be null, not
  // an empty string object.
  EXPECT_EQ(send(send(theBackend().app, "dockTile"), "badgeLabel"), 0u);
}

TEST_F(AppControllerTest, DockIconRejectsBytesThatAreNoPicture) {
  ASSERT_TRUE(controller().SetDockIcon(kPng));
  Id icon = send(theBackend().app, "applicationIconImage");
  ASSERT_NE(icon, 0u);
  // Flip one byte well past the start. The length and the leading bytes stay as they were, so a
  // check of those alone would let the corrupt copy through.
  platform::Bytes corrupt = kPng;
  corrupt[40] ^= 0xff;
  auto result = controller().SetDockIcon(corrupt);
  ASSERT_FALSE(result);
  EXPECT_TRUE(base::Is(result.error(), ErrInvalidImageData()));
  EXPECT_EQ(result.error().Message(), "orvo: invalid image data");
  // A rejected picture leaves the earlier icon in place; the comparison is by object identity, not
  // by content.
  EXPECT_EQ(send(theBackend().app, "applicationIconImage"), icon);
  // Empty bytes are not an error: they take the custom icon away, and the native image becomes
  // null.
  EXPECT_TRUE(controller().SetDockIcon({}));
  EXPECT_EQ(send(theBackend().app, "applicationIconImage"), 0u);
}

TEST_F(AppControllerTest, AboutPanelPassesOnlyTheGivenTexts) {
  // Deactivate first, so that IsActive() below proves that showing the panel activates the
  // application.
  send(theBackend().app, "deactivate");
  // The panel counter is never reset between tests, so the test compares with the value before the
  // call.
  int before = app().aboutPanels;
  controller().ShowAboutPanel({.Credits = "Thanks"});
  EXPECT_EQ(app().aboutPanels, before + 1);
  EXPECT_TRUE(controller().IsActive());
  Id options = app().Get<Word>("aboutPanelOptions");
  auto& dict = standin::darwin::ObjectAs<standin::darwin::DictionaryObject>(options);
  // One given text makes exactly one entry: the fields left empty must be absent from the
  // dictionary, not present as empty strings.
  ASSERT_EQ(dict.Entries().size(), 1u);
  EXPECT_EQ(standin::darwin::TextOf(dict.Entries()[0].first), "Credits");
  Id credits = dict.Entries()[0].second;
  // Credits go in as an attributed string and not as a plain one.
  EXPECT_EQ(standin::darwin::ObjectAt(credits).ClassName(), "NSAttributedString");

  controller().ShowAboutPanel({.ApplicationName = "Kuvo", .Version = "7"});
  // Fetch the options again, because the second call stores another dictionary and the reference
  // taken above belongs to the first.
  options = app().Get<Word>("aboutPanelOptions");
  auto& two = standin::darwin::ObjectAs<standin::darwin::DictionaryObject>(options);
  ASSERT_EQ(two.Entries().size(), 2u);
  EXPECT_EQ(standin::darwin::TextOf(two.Entries()[0].first), "ApplicationName");
  EXPECT_EQ(standin::darwin::TextOf(two.Entries()[1].first), "Version");
}

TEST_F(AppControllerTest, PackageNeedsABundleEndingInDotApp) {
  // The suffix check is case-sensitive: a bundle ending in ".App" is no package even though it has
  // a name and an identifier.
  standin::appkit::SetMainBundle("/Applications/Kuvo.App", {{"CFBundleName", "Kuvo"}}, "app.kuvo");
  EXPECT_FALSE(controller().Package());
  standin::appkit::SetMainBundle("/usr/bin", {}, "");
  EXPECT_FALSE(controller().Package());
  standin::appkit::SetMainBundle("/Applications/Kuvo.app",
                                 {{"CFBundleName", "Kuvo"}, {"CFBundleShortVersionString", "1.2"}},
                                 "app.kuvo.mac");
  auto p = controller().Package();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Name, "Kuvo");
  EXPECT_EQ(p->Version, "1.2");
  EXPECT_EQ(p->Identifier, "app.kuvo.mac");
  standin::appkit::SetMainBundle("/Applications/Kuvo.app",
                                 {{"CFBundleDisplayName", "Kuvo Beta"}, {"CFBundleName", "Kuvo"}},
                                 "");
  // With both names present the display name wins; the Package() call above shows CFBundleName
  // being used when it stands alone.
  EXPECT_EQ(controller().Package()->Name, "Kuvo Beta");
}

TEST_F(AppControllerTest, BounceAsksForAttentionAndCancels) {
  int critical = controller().Bounce(platform::AttentionRequest::kCritical);
  int once = controller().Bounce(platform::AttentionRequest::kOnce);
  auto calls = app().CallsTo("requestUserAttention:");
  // Earlier tests may have left calls in the record, so ask for at least two and read the last two
  // from the end.
  ASSERT_GE(calls.size(), 2u);
  // The critical request reaches AppKit as 0 and the single bounce as 10, the values of
  // NSCriticalRequest and NSInformationalRequest.
  EXPECT_EQ(std::get<std::int64_t>(calls[calls.size() - 2].args[0]), 0);
  EXPECT_EQ(std::get<std::int64_t>(calls.back().args[0]), 10);
  controller().CancelBounce(critical);
  // The id that Bounce returned is the native request's own number, so cancelling the critical one
  // leaves exactly the other in the list.
  EXPECT_EQ(app().attentionRequests, (std::vector<std::int64_t>{once}));
  controller().CancelBounce(once);
}

TEST_F(AppControllerTest, RecentDocumentsAreNotedAndCleared) {
  ASSERT_TRUE(controller().AddRecentDocument("/tmp/notes.md"));
  EXPECT_EQ(standin::appkit::RecentDocuments().back(), "file:///tmp/notes.md");
  ASSERT_TRUE(controller().ClearRecentDocuments());
  EXPECT_TRUE(standin::appkit::RecentDocuments().empty());
}

TEST_F(AppControllerTest, DockMenuReleasesTheOldMenuBeforeBuildingTheNext) {
  std::vector<std::int64_t> owners;
  std::vector<Id> items;
  // The builder captures this test's locals by reference, so it has to be uninstalled before they
  // go out of scope.
  setMenuBuilder([&](const platform::Menu&, const std::string& title, std::int64_t owner) {
    EXPECT_EQ(title, "");
    owners.push_back(owner);
    Id item = send(classNamed("NSObject"), "new");  // the test's reference, to watch the count
    items.push_back(item);
    // Tracking takes a second reference to the item, under id 1, next to the one the test holds
    // from "new".
    theBackend().track(owner, 1, item);
    return send(send(classNamed("NSObject"), "new"), "autorelease");
  });
  platform::Menu menu;
  controller().SetDockMenu(&menu);
  Id first = theBackend().dockMenu.get();
  ASSERT_NE(first, 0u);
  controller().SetDockMenu(&menu);
  ASSERT_EQ(owners.size(), 2u);
  // The Dock menu keeps one owner number across rebuilds, which lets the next SetDockMenu find and
  // drop the items of the menu before it.
  EXPECT_EQ(owners[0], owners[1]);
  EXPECT_EQ(standin::darwin::ObjectAt(items[0]).RetainCount(), 1);  // the menu's reference is gone
  EXPECT_NE(theBackend().dockMenu.get(), 0u);
  withPool([] {
    // Ask the delegate as AppKit would: it must hand out the very menu the backend holds.
    EXPECT_EQ(send(theBackend().delegate.get(), "applicationDockMenu:", theBackend().app.load()),
              theBackend().dockMenu.get());
  });
  // Null takes the menu away and its tracked items with it, so id 1 is no longer found in the
  // backend's table.
  controller().SetDockMenu(nullptr);
  EXPECT_EQ(theBackend().dockMenu.get(), 0u);
  EXPECT_FALSE(theBackend().nativeItems.contains(1));
  // Give back the test's own references from "new"; the tracked ones went with their menus.
  for (Id item : items) release(item);
  setMenuBuilder(nullptr);
}

TEST_F(AppControllerTest, ClearBrowsingDataRemovesThroughTheHookAndReportsSuccessOnMain) {
  std::uint32_t removed = 0;
  setWebsiteDataRemover([&](platform::DataStore* store, platform::SiteData kinds) {
    EXPECT_EQ(store, nullptr);
    removed = kinds.Bits;
  });
  int calls = 0;
  // Starts as an error, so that the final check for no error passes only if the callback really
  // delivered success.
  base::Error got = base::Error::New("not called");
  controller().ClearBrowsingData(
      nullptr, {platform::SiteData::kCookies | platform::SiteData::kCaches}, [&](base::Error err) {
        ++calls;
        got = err;
        EXPECT_TRUE(onMainThread());
      });
  EXPECT_EQ(removed, platform::SiteData::kCookies | platform::SiteData::kCaches);
  // The callback has already run, exactly once, when ClearBrowsingData returns, because the hook
  // finishes at once and the test does not spin a run loop.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(got);
  setWebsiteDataRemover(nullptr);
}

}  // namespace
}  // namespace orvo::darwin::backend
