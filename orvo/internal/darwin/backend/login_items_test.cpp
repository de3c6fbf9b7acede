// Login items through the launch agent file, and URL schemes through Launch
// Services, over the stand-in's bundle.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "orvo/internal/darwin/backend/app_controller.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/unsupported.h"
#include "standin/appkit/app_services.h"
#include "standin/darwin/launch_services.h"
#include "standin/darwin/service_management.h"

namespace orvo::darwin::backend {
namespace {

namespace fs = std::filesystem;

// Also sets up the shared handler and backend, which is why some tests call it and drop the
// result.
platform::AppController& loginController() {
  testing::theHandler();
  return testing::theBackend().App();
}

// A home folder of the test's own and a main bundle; both go back after.
class BundleHome {
 public:
  // Has to live as long as the test reads or writes the login item: the launch agent path is
  // worked out from HOME at each call.
  explicit BundleHome(std::string bundle) {
    home_ = (fs::temp_directory_path() / "b3home.XXXXXX").string();
    // Replaces the six X characters in place and creates the folder, so HOME can be set from home_
    // only afterwards.
    mkdtemp(home_.data());
    const char* h = getenv("HOME");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    oldHome_ = h == nullptr ? "" : h;
    setenv("HOME", home_.c_str(), 1);
    // This identifier is the one the URL scheme tests expect to find as the handler.
    standin::appkit::SetMainBundle(std::move(bundle), {}, "app.kuvo.mac");
  }
  ~BundleHome() {
    setenv("HOME", oldHome_.c_str(), 1);
    // The folder of the test program has no .app ending, so later tests start as an unpackaged run
    // again.
    standin::appkit::SetMainBundle(fs::read_symlink("/proc/self/exe").parent_path().string(), {},
                                   "");
    // The registered handlers outlive a single test; without this a scheme registered in one would
    // already be ours in the next.
    standin::darwin::ResetUrlSchemeHandlers();
    fs::remove_all(home_);
  }
  const std::string& home() const { return home_; }

 private:
  std::string home_;
  std::string oldHome_;
};

// A file that cannot be opened reads as an empty string, which the comparison with the expected
// text then reports.
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LoginItems, TheLaunchAgentFileIsWrittenEscapedAndRemovedTwice) {
  // The "&" in the path is there for the escaping: it has to appear as "&amp;" in the file and as
  // itself once the file is parsed.
  BundleHome env("/Applications/Kuvo & Co.app");
  ASSERT_TRUE(loginController()
                  .SetOpenAtLogin(true, "app.kuvo.login", "Kuvo", "--orvo-opened-at-login")
                  .has_value());
  // The label with .plist added, below the temporary home folder and not the real one.
  std::string file = env.home() + "/Library/LaunchAgents/app.kuvo.login.plist";
  EXPECT_EQ(readAll(file),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>Label</key>\n"
            "\t<string>app.kuvo.login</string>\n"
            "\t<key>ProgramArguments</key>\n"
            "\t<array>\n"
            "\t\t<string>/usr/bin/open</string>\n"
            "\t\t<string>-a</string>\n"
            "\t\t<string>/Applications/Kuvo &amp; Co.app</string>\n"
            "\t\t<string>--args</string>\n"
            "\t\t<string>--orvo-opened-at-login</string>\n"
            "\t</array>\n"
            "\t<key>RunAtLoad</key>\n"
            "\t<true/>\n"
            "</dict>\n"
            "</plist>\n");
  // A property-list reader takes it back unchanged, the "&" included.
  withPool([&] {
    std::string xml = readAll(file);
    Id plist = send(classNamed("NSPropertyListSerialization"),
                    "propertyListWithData:options:format:error:",
                    nsData(std::span<const std::uint8_t>(
                        reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size())),
                    Word{0}, Word{0}, Word{0});
    // A failed assertion leaves just this lambda, before the lookups below use an empty plist; the
    // checks after the pool still run.
    ASSERT_NE(plist, 0u);
    EXPECT_EQ(goString(send(plist, "objectForKey:", nsString("Label"))), "app.kuvo.login");
    std::vector<std::string> arguments;
    // Collected in order, since open takes what follows --args as the app's own arguments.
    for (Id a : arrayItems(send(plist, "objectForKey:", nsString("ProgramArguments")))) {
      arguments.push_back(goString(a));
    }
    EXPECT_EQ(arguments,
              (std::vector<std::string>{"/usr/bin/open", "-a", "/Applications/Kuvo & Co.app",
                                        "--args", "--orvo-opened-at-login"}));
    EXPECT_TRUE(sendBool(send(plist, "objectForKey:", nsString("RunAtLoad")), "boolValue"));
  });
  // The mode 0644 spelled out: the owner may read and write, others may read, and nobody may
  // execute.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_TRUE(loginController().OpenAtLogin("app.kuvo.login", "", ""));
  EXPECT_TRUE(loginController().SetOpenAtLogin(false, "app.kuvo.login", "Kuvo", "").has_value());
  EXPECT_FALSE(fs::exists(file));
  // The file is already gone, so this call meets ENOENT and has to succeed all the same.
  EXPECT_TRUE(loginController().SetOpenAtLogin(false, "app.kuvo.login", "Kuvo", "").has_value());
  EXPECT_FALSE(loginController().OpenAtLogin("app.kuvo.login", "", ""));
}

TEST(LoginItems, EscapingCoversEveryCharacterDataSpecial) {
  // The two quote marks become decimal references from the HTML escaper, while the tab and line
  // ends become the hexadecimal ones that xmlEscape adds itself.
  EXPECT_EQ(xmlEscape("a&b<c>d\"e'f\tg\nh\ri"), "a&amp;b&lt;c&gt;d&#34;e&#39;f&#x9;g&#xA;h&#xD;i");
}

TEST(LoginItems, AnUnpackagedRunCannotOpenAtLogin) {
  // The path lacks the .app ending, so setting fails and asking answers false before a service or
  // a file is looked at.
  BundleHome env("/opt/kuvo/bin");
  base::Result<void> set = loginController().SetOpenAtLogin(true, "app.kuvo.login", "Kuvo", "");
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error().Message(),
            "orvo: starting at login needs an app bundle; run the app with orvo dev or build it "
            "with orvo build");
  EXPECT_FALSE(loginController().OpenAtLogin("app.kuvo.login", "", ""));
}

TEST(LoginItems, OpenedAtLoginFollowsTheLaunchingAppleEvent) {
  loginController();
  standin::appkit::SetLaunchedAsLoginItem(true);
  EXPECT_TRUE(launchedAsLoginItem());
  // Turned off again for its own check and so that no later test looks like a launch at login.
  standin::appkit::SetLaunchedAsLoginItem(false);
  EXPECT_FALSE(launchedAsLoginItem());
}

TEST(LoginItems, TheSystemsLoginItemServiceIsUsedWhereThereIsOne) {
  namespace sd = standin::darwin;
  struct Case {
    const char* name;
    bool enable;
    sd::LoginItemService service;
    std::string error;  // empty: success
    std::int64_t status;
    int registers;
    int unregisters;
  };
  // The approval case registers successfully but ends in the waiting status, so it expects an
  // error although one registration was made. Disabling an unregistered item expects no call at
  // all, which is what the early return on status 0 gives.
  const std::vector<Case> cases = {
      {"enable", true, {}, "", sd::kServiceEnabled, 1, 0},
      {"enable, approval pending",
       true,
       {.afterRegister = sd::kServiceRequiresApproval},
       "orvo: allow Kuvo to open at login in System Settings > General > Login Items",
       sd::kServiceRequiresApproval,
       1,
       0},
      {"enable refused",
       true,
       {.registerError = "Operation not permitted"},
       "orvo: Operation not permitted",
       sd::kServiceNotRegistered,
       1,
       0},
      {"disable what is not registered", false, {}, "", sd::kServiceNotRegistered, 0, 0},
      {"disable", false, {.status = sd::kServiceEnabled}, "", sd::kServiceNotRegistered, 0, 1},
  };
  BundleHome env("/Applications/Kuvo.app");
  for (const Case& c : cases) {
    // Each case installs its own service, so the counts start afresh and no case sees the status
    // left by the one before.
    sd::SetLoginItemService(&c.service);
    base::Result<void> set =
        loginController().SetOpenAtLogin(c.enable, "app.kuvo.login", "Kuvo", "");
    EXPECT_EQ(set.has_value() ? "" : set.error().Message(), c.error) << c.name;
    sd::LoginItemService after = sd::CurrentLoginItemService();
    EXPECT_EQ(after.status, c.status) << c.name;
    EXPECT_EQ(after.registers, c.registers) << c.name;
    EXPECT_EQ(after.unregisters, c.unregisters) << c.name;
    // Of the final statuses just the enabled one counts as open at login; waiting for approval
    // does not.
    EXPECT_EQ(loginController().OpenAtLogin("app.kuvo.login", "", ""),
              c.status == sd::kServiceEnabled)
        << c.name;
  }
  // Takes the service away again, so that tests after this one fall back to the launch agent file.
  sd::SetLoginItemService(nullptr);
  // The service, not a launch agent, kept the setting.
  EXPECT_FALSE(fs::exists(env.home() + "/Library/LaunchAgents"));
}

TEST(URLSchemes, DeclaredSchemesRegisterIgnoringCase) {
  BundleHome env("/Applications/Kuvo.app");
  // No Info.plist stands behind this path, so the bundle declares no schemes and registering must
  // fail with the hint.
  base::Result<void> undeclared = loginController().RegisterURLScheme("kuvo", "", "");
  ASSERT_FALSE(undeclared.has_value());
  EXPECT_EQ(undeclared.error().Message(),
            "orvo: the app does not declare the URL scheme \"kuvo\": list it in urlSchemes in "
            "orvo.config.ts");
  // The bundle declares the scheme in its Info.plist.
  std::string bundle = env.home() + "/Kuvo.app";
  fs::create_directories(bundle + "/Contents");
  // The wanted scheme is the second in its list and in capitals, so both the inner loop and the
  // case folding are needed to find it. The stream is a temporary: the file is written out and
  // closed at the end of this statement, before the bundle is read.
  std::ofstream(bundle + "/Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLName</key>"
         "<string>Kuvo &amp; links</string><key>CFBundleURLSchemes</key><array>"
         "<string>zib</string><string>KUVO</string></array></dict></array></dict></plist>\n";
  // Set again now that the Info.plist exists, this time with the path inside the temporary home.
  standin::appkit::SetMainBundle(bundle, {}, "app.kuvo.mac");
  // Declaring a scheme does not make the app its handler; that takes the registration that
  // follows.
  EXPECT_FALSE(loginController().IsURLSchemeRegistered("kuvo", "", ""));
  ASSERT_TRUE(loginController().RegisterURLScheme("kuvo", "", "").has_value());
  EXPECT_EQ(standin::darwin::DefaultUrlSchemeHandler("kuvo"), "app.kuvo.mac");
  EXPECT_TRUE(loginController().IsURLSchemeRegistered("kuvo", "", ""));
  EXPECT_TRUE(base::Is(loginController().UnregisterURLScheme("kuvo", "", "").error(),
                       platform::ErrUnsupported()));
}

TEST(URLSchemes, AHandlerDifferingOnlyInCaseCountsAsOurs) {
  BundleHome env("/Applications/Kuvo.app");
  loginController();
  // The handler is set directly in Launch Services, past the check for a declaration. Asking who
  // handles a scheme does not need one.
  withPool([] {
    (void)cf().LSSetDefaultHandlerForURLScheme(nsString("kuvo"), nsString("APP.Kuvo.MAC"));
  });
  EXPECT_TRUE(loginController().IsURLSchemeRegistered("kuvo", "", ""));
}

}  // namespace
}  // namespace orvo::darwin::backend
