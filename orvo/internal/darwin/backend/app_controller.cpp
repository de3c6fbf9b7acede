/*
 * Carries out application-wide requests by sending Objective-C messages to the shared application
 * object and a few AppKit and Foundation classes. Calls that create temporary objects run inside
 * withPool, and results are turned into C++ values before the pool ends. Dock menus and the
 * removal of website data can be redirected through two process-wide hooks; an empty hook means
 * the built-in path. Cookie and data store requests are passed on to the webview functions, with
 * missing completions filled in or checked for first. Requests without a counterpart here succeed
 * without effect or report that they are unsupported.
 */
#include "orvo/internal/darwin/backend/app_controller.h"

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/errors.h"
#include "orvo/internal/darwin/backend/webview/cookies.h"
#include "orvo/internal/darwin/backend/webview/session.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::darwin::backend {
namespace {

// Created on first use and never deleted, so the hook stays usable while other static objects are
// being destroyed at exit.
MenuBuilder& menuBuilder() {
  static auto* builder = new MenuBuilder();
  return *builder;
}

WebsiteDataRemover& websiteDataRemover() {
  static auto* remover = new WebsiteDataRemover();
  return *remover;
}

Id dockTile(Id app) { return send(app, "dockTile"); }

}  // namespace

// An empty builder brings back Backend::buildMenu, because SetDockMenu tests the hook at each
// call.
void setMenuBuilder(MenuBuilder builder) { menuBuilder() = std::move(builder); }
void setWebsiteDataRemover(WebsiteDataRemover remover) {
  websiteDataRemover() = std::move(remover);
}

// The numbers are AppKit's activation policies. Unknown and empty names fall through to 0, the
// regular policy.
std::int64_t activationPolicyOf(const std::string& policy) {
  if (policy == "accessory") return 1;
  if (policy == "prohibited") return 2;
  return 0;
}

void appController::SetActivationPolicy(const std::string& policy) {
  send(b_.app, "setActivationPolicy:", activationPolicyOf(policy));
  // Compares the name, not the number: an empty or unknown policy also becomes regular but does
  // not bring the application to the front.
  if (policy == "regular") send(b_.app, "activateIgnoringOtherApps:", boolArg(true));
}

void appController::Activate() { send(b_.app, "activateIgnoringOtherApps:", boolArg(true)); }

// The token is ignored, and fn runs before this returns.
void appController::WithActivationToken(const std::string&, std::function<void()> fn) {
  if (fn) fn();
}

void appController::Hide() { send(b_.app, "hide:", Id{0}); }
void appController::Unhide() { send(b_.app, "unhide:", Id{0}); }
bool appController::IsHidden() { return sendBool(b_.app, "isHidden"); }
bool appController::IsActive() { return sendBool(b_.app, "isActive"); }

void appController::SetBadge(const std::string& text) {
  // A nil label removes the badge, whereas an empty string would still be a label.
  withPool(
      [&] { send(dockTile(b_.app), "setBadgeLabel:", text.empty() ? Id{0} : nsString(text)); });
}

std::string appController::Badge() {
  return withPool([&] { return goString(send(dockTile(b_.app), "badgeLabel")); });
}

int appController::Bounce(platform::AttentionRequest request) {
  // 0 is AppKit's critical request, which goes on until the application becomes active; 10 is the
  // informational one. The returned number is what CancelBounce takes.
  std::int64_t kind = request == platform::AttentionRequest::kCritical ? 0 : 10;
  return static_cast<int>(sendInt(b_.app, "requestUserAttention:", kind));
}

void appController::CancelBounce(int id) {
  send(b_.app, "cancelUserAttentionRequest:", std::int64_t{id});
}

void appController::SetDockMenu(const platform::Menu* menu) {
  // The owner number is drawn once and kept, so each later call can drop what the previous dock
  // menu registered under it.
  if (b_.dockMenuOwner == 0) b_.dockMenuOwner = Backend::nextMenuOwner();
  withPool([&] {
    // The old menu's entries go before the new menu is built. Both use the same owner, so dropping
    // afterwards would remove the new entries as well. A null menu stops after the clearing and
    // leaves no dock menu.
    b_.dropOwner(b_.dockMenuOwner);
    b_.dockMenu.reset();
    if (menu == nullptr) return;
    Id built = menuBuilder() ? menuBuilder()(*menu, "", b_.dockMenuOwner)
                             : b_.buildMenu(*menu, "", b_.dockMenuOwner);
    // dockMenu keeps the menu alive beyond the end of the pool.
    b_.dockMenu = Owned::retained(built);
  });
}

base::Result<void> appController::SetDockIcon(const platform::Bytes& picture) {
  return withPool([&]() -> base::Result<void> {
    if (picture.empty()) {
      // A nil image brings back the application's own icon.
      send(b_.app, "setApplicationIconImage:", Id{0});
      return base::Ok();
    }
    Id image = send(send(classNamed("NSImage"), "alloc"), "initWithData:", nsData(picture));
    // initWithData: gives nil for bytes it cannot read as a picture. The icon shown so far then
    // stays.
    if (image == 0) return base::Fail(ErrInvalidImageData());
    send(b_.app, "setApplicationIconImage:", image);
    // Balances the alloc; the application keeps its own reference.
    release(image);
    return base::Ok();
  });
}

base::Result<void> appController::SetJumpList(const platform::JumpList&) { return base::Ok(); }

void appController::ShowAboutPanel(const platform::AboutPanelOptions& options) {
  withPool([&] {
    Id dict = send(classNamed("NSMutableDictionary"), "dictionary");
    const std::pair<const char*, const std::string*> fields[] = {
        {"ApplicationName", &options.ApplicationName},
        {"ApplicationVersion", &options.ApplicationVersion},
        {"Version", &options.Version},
        {"Copyright", &options.Copyright},
    };
    for (const auto& [key, value] : fields) {
      // Empty fields are left out instead of being set to "", so that AppKit falls back to the
      // values of the bundle.
      if (!value->empty()) send(dict, "setObject:forKey:", nsString(*value), nsString(key));
    }
    if (!options.Credits.empty()) {
      Id credits = send(send(classNamed("NSAttributedString"), "alloc"),
                        "initWithString:", nsString(options.Credits));
      // The dictionary retains the text, and the autorelease balances the alloc when the pool
      // ends, after the panel has been ordered front.
      send(dict, "setObject:forKey:", send(credits, "autorelease"), nsString("Credits"));
    }
    send(b_.app, "activateIgnoringOtherApps:", boolArg(true));
    send(b_.app, "orderFrontStandardAboutPanelWithOptions:", dict);
  });
}

std::optional<platform::PackageInfo> appController::Package() {
  return withPool([&]() -> std::optional<platform::PackageInfo> {
    Id bundle = send(classNamed("NSBundle"), "mainBundle");
    std::string path = goString(send(bundle, "bundlePath"));
    // A program started as a bare executable still has a main bundle, but its path is a plain
    // directory such as /usr/local/bin, so it counts as not packaged.
    if (!path.ends_with(".app")) return std::nullopt;
    auto info = [&](const char* key) {
      return goString(send(bundle, "objectForInfoDictionaryKey:", nsString(key)));
    };
    platform::PackageInfo p;
    p.Name = info("CFBundleDisplayName");
    // The display name is optional in a bundle, hence the second key.
    if (p.Name.empty()) p.Name = info("CFBundleName");
    p.Version = info("CFBundleShortVersionString");
    p.Identifier = goString(send(bundle, "bundleIdentifier"));
    return p;
  });
}

base::Result<void> appController::AddRecentDocument(const std::string& path) {
  withPool([&] {
    send(send(classNamed("NSDocumentController"), "sharedDocumentController"),
         "noteNewRecentDocumentURL:", fileURL(path));
  });
  return base::Ok();
}

base::Result<void> appController::ClearRecentDocuments() {
  withPool([&] {
    send(send(classNamed("NSDocumentController"), "sharedDocumentController"),
         "clearRecentDocuments:", Id{0});
  });
  return base::Ok();
}

void appController::ClearBrowsingData(platform::DataStore* store, platform::SiteData kinds,
                                      ErrorCallback done) {
  if (!websiteDataRemover()) {
    // WebKit reports no failure: the completion comes with its answer.
    removeData(store, kinds, [done = std::move(done)] {
      if (done) done(base::Error());
    });
    // The return is required: done has been moved into the completion above and must not be used
    // again below.
    return;
  }
  withPool([&] { websiteDataRemover()(store, kinds); });
  // The hook has no completion of its own and has finished here, so success, an empty error, is
  // reported through runOnMain.
  b_.runOnMain([done = std::move(done)] {
    if (done) done(base::Error());
  });
}

// ---- Website data stores ----

base::Result<std::shared_ptr<platform::DataStore>> appController::NewDataStore(
    const platform::DataStoreOptions& options) {
  return newDataStore(options);
}

// The cookie operations always answer; a caller without a completion still
// gets the operation done.
namespace {
// Calling an empty std::function throws, so a missing completion is replaced by one that accepts
// the same arguments and does nothing.
template <class... A>
std::function<void(A...)> orNothing(std::function<void(A...)> done) {
  if (done) return done;
  return [](A...) {};
}
}  // namespace

void appController::ListCookies(
    platform::DataStore* store, const std::string& url,
    std::function<void(std::vector<platform::Cookie>, base::Error)> done) {
  listCookies(store, url, orNothing(std::move(done)));
}

void appController::SetCookie(platform::DataStore* store, const platform::Cookie& cookie,
                              ErrorCallback done) {
  setCookie(store, cookie, orNothing(std::move(done)));
}

void appController::DeleteCookie(platform::DataStore* store, const platform::CookieKey& key,
                                 ErrorCallback done) {
  deleteCookie(store, key, orNothing(std::move(done)));
}

void appController::ClearCookies(platform::DataStore* store, ErrorCallback done) {
  clearCookies(store, orNothing(std::move(done)));
}

void appController::CompileContentRules(
    const std::string&, const std::string&, const std::string&,
    std::function<void(std::shared_ptr<platform::ContentRuleList>, base::Error)> done) {
  // Answers at once, with no list and an error, so a waiting caller is not left hanging.
  if (done) done(nullptr, platform::ErrUnsupported());
}

}  // namespace orvo::darwin::backend
