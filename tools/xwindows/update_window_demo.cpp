// The drawn "Software Update" window on the X display: the updater plug-in
// with the drawn window as its opener, its core over a loopback update
// mirror (standin/updates) that offers 1.2.0 with release notes to a bundle
// of 1.1.0. A user check opens the window; once it shows the offer with its
// notes the screen is shot, Return (played by xdotool) installs, and once the
// window offers the relaunch the screen is shot again and Return relaunches.
//
// It writes into the folder it is given: available.xwd, ready.xwd and
// log.txt, one record per line ("view=available title=... notes=3",
// "button=Relaunch default=1", "staged=1", "relaunched=1").

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/files.h"
#include "base/go.h"
#include "base/http_curl.h"
#include "base/process.h"
#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/png/png.h"
#include "orvo/internal/update/archive_test_support.h"
#include "orvo/plugins/updater/native/native.h"
#include "orvo/plugins/updater/plugin_internal.h"
#include "orvo/plugins/updater/web_window.h"
#include "orvo/process.h"
#include "orvo/selfupdate/updater_module.h"
#include "orvo/window/layer.h"
#include "orvo/window/window.h"
#include "standin/appkit/appkit.h"
#include "standin/updates/mirror.h"
#include "tools/xwindows/surface_demo_view.h"

namespace kuvo::xwindows {
namespace {

namespace updater = orvo::updater;
using orvo::update::testing::TarEntry;

constexpr char kProgram[] = "kuvo_update_window_demo";

std::string infoPlist(std::string_view version) {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>CFBundleExecutable</key><string>run</string>"
      "<key>CFBundleShortVersionString</key><string>{}</string></dict></plist>\n",
      version);
}

// Bytes that do not compress, so that the download takes several reads.
std::string incompressible(size_t n) {
  std::string out(n, '\0');
  uint32_t x = 2463534242u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

// A 64-point icon: a blue rounded square is enough to find it on the screen.
std::string iconPNG() {
  std::vector<uint8_t> pixels(128 * 128 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 0x20;
    pixels[i + 1] = 0x60;
    pixels[i + 2] = 0xd0;
    pixels[i + 3] = 0xff;
  }
  base::Result<std::string> png = orvo::png::EncodeRaw(128, 128, 4, pixels);
  return png ? *png : std::string();
}

class Demo {
 public:
  explicit Demo(std::string dir) : dir_(std::move(dir)) {}

  // Before the application runs: the bundle, the mirror, the core and the
  // plug-in.
  bool prepare() {
    base::Result<std::string> work = base::MkdirTemp("", "update-window-demo-*");
    if (!work) return fail("no scratch folder: " + work.error().Message());
    work_ = *work;
    std::string bundle = work_ + "/Kuvo.app";
    if (!base::MkdirAll(bundle + "/Contents/MacOS", 0755) ||
        !base::MkdirAll(work_ + "/resources", 0755) ||
        !base::WriteFile(bundle + "/Contents/MacOS/run", "#!/bin/sh\n", 0755) ||
        !base::WriteFile(bundle + "/Contents/Info.plist", infoPlist("1.1.0"), 0644) ||
        !base::WriteFile(work_ + "/resources/icon.png", iconPNG(), 0644)) {
      return fail("cannot write the bundle");
    }
    orvo::update::testing::KeyPair key = orvo::update::testing::NewKeyPair();
    std::string archive = orvo::update::testing::MakeTarGz({
        {TarEntry::Kind::Folder, "Kuvo.app/", "", 0755},
        {TarEntry::Kind::File, "Kuvo.app/Contents/MacOS/run", "#!/bin/sh\n", 0755},
        {TarEntry::Kind::File, "Kuvo.app/Contents/Resources/data", incompressible(600000), 0644},
        {TarEntry::Kind::File, "Kuvo.app/Contents/Info.plist", infoPlist("1.2.0"), 0644},
    });
    mirror_.Put("/feed.json",
                fmt::format(R"j({{"version":"1.2.0","notes":"## Changes\n- Faster *sync*\n- )j"
                            R"j(Fewer `retries`\n\nSee [the blog](https://kuvo.example/blog).",)j"
                            R"j("url":"{}","size":{},"signature":"{}"}})j",
                            mirror_.httpsURL("/a.tar.gz"), archive.size(),
                            orvo::update::testing::SignFile(key, archive)));
    mirror_.Put("/a.tar.gz", archive);

    orvo::UpdaterSettings s;
    s.feedURL = mirror_.httpsURL("/feed.json");
    s.publicKey = key.publicKeyText();
    s.production.assign(1, '1');  // GCC 12 takes a plain "1" here for an overlapping copy
    s.executable = bundle + "/Contents/MacOS/run";
    s.workingDir = work_;
    s.pid = ::getpid();
    s.args = {s.executable};
    s.version = [] { return std::string("1.1.0"); };
    s.env = [](const char*) { return std::string(); };
    s.exit = [](int) {};
    s.transport = base::NewCurlTransport({.proxy = "", .extraCAFile = mirror_.caFile()});
    core_.emplace(std::move(s));
    if (!core_->Enabled()) return fail("the updater core is not enabled");

    updater::hooks h = updater::appHooks();
    h.enabled = [this] { return core_->Enabled(); };
    h.relaunch = [this] {
      record("relaunched=1");
      orvo::App().post([this] { finish(); });
    };
    h.app = [] { return updater::frontend::appInfo{"Kuvo", "1.1.0", true}; };
    h.locale = [] { return std::string("en"); };
    h.checkRelease = [this](const base::Context& ctx) { return check(ctx); };
    h.userData = [this]() -> base::Result<std::string> { return work_; };
    h.resources = [this]() -> base::Result<std::string> { return work_ + "/resources"; };
    plugin_ = std::make_shared<updater::updater>(updater::Options{.DisableAutomaticChecks = true},
                                                 updater::native::open, std::move(h));
    orvo::Use({orvo::Plugin{.Name = "updater",
                            .Service = updater::serviceFor(plugin_),
                            .Setup = [u = plugin_] { return u->setup(); }}});
    log_.open(dir_ + "/log.txt");
    return true;
  }

  // Main thread, once the application is ready.
  void start() {
    running_ = true;
    updater::CheckForUpdates();
    driver_ = std::thread([this] { drive(); });
  }

  // After the run.
  int end() {
    if (driver_.joinable()) driver_.join();
    log_.close();
    core_.reset();
    if (!work_.empty()) (void)base::RemoveAll(work_);  // the demo's own scratch folder
    return status_;
  }

 private:
  base::Result<std::optional<updater::release>> check(const base::Context& ctx) {
    base::Result<std::optional<orvo::Update>> found = core_->Check(ctx);
    if (!found) return base::Fail(found.error());
    if (!*found) return std::nullopt;
    auto update = std::make_shared<orvo::Update>(std::move(**found));
    return updater::release{
        .version = update->Version,
        .notes = update->Notes,
        .install = [update](const base::Context& c,
                            const std::function<void(int64_t, int64_t)>& progress) {
          return update->Install(c, progress);
        }};
  }

  // The background script: waits for each view on screen, shoots it and
  // plays Return.
  void drive() {
    std::optional<updater::View> offer = waitFor("A new version of Kuvo is available!", 620);
    if (!offer) {
      fail("the offer never showed");
      return;
    }
    record(fmt::format("view=available notes={} checkbox={}", offer->Notes.size(),
                       offer->Checkbox ? 1 : 0));
    if (!shoot("available")) return;
    if (!pressReturn()) return;

    std::optional<updater::View> ready = waitFor("Ready to Relaunch", 480);
    if (!ready) {
      fail("the ready view never showed");
      return;
    }
    record("view=ready");
    for (const updater::frontend::Button& b : ready->Buttons) {
      record(
          fmt::format("button={} label=\"{}\" default={}", b.action, b.Label, b.Default ? 1 : 0));
    }
    record(fmt::format("staged={}", core_->staged() ? 1 : 0));
    if (!shoot("ready")) return;
    if (!pressReturn()) return;
  }

  // Return in the update window. The stand-in's window takes keys once it
  // was clicked, as in the other demos: the click lands in the content's top
  // padding, below the stand-in's 28-pixel title bar, where nothing reacts.
  bool pressReturn() {
    if (Xdotool({"search", "--name", "^Software Update$", "mousemove", "--window", "%1", "--sync",
                 "300", "36", "click", "1"}) &&
        Xdotool({"key", "Return"})) {
      return true;
    }
    fail("xdotool failed");
    return false;
  }

  // Waits until the session shows the view with this title in a visible
  // window whose content is width points wide, then lets a few frames run.
  std::optional<updater::View> waitFor(const std::string& title, int width) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::shared_ptr<updater::session> s = plugin_->current();
      std::shared_ptr<updater::sessionWindow> w = s ? s->window() : nullptr;
      std::shared_ptr<orvo::Window> fw = w ? w->framework() : nullptr;
      if (fw) {
        updater::View v = s->Current().first;
        bool shown =
            onMain<bool>([&] { return fw->IsVisible() && fw->ContentSize().first == width; });
        if (v.Title == title && shown) {
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          return v;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::shared_ptr<updater::session> s = plugin_->current();
    record("timeout=\"" + (s ? s->Current().first.Title : std::string("no session")) + "\"");
    return std::nullopt;
  }

  template <class T>
  T onMain(std::function<T()> fn) {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<T> out;
    orvo::App().post([&] {
      T v = fn();
      std::lock_guard lock(mu);
      out = v;
      cv.notify_all();
    });
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return out.has_value(); });
    return *out;
  }

  bool shoot(const std::string& name) {
    onMain<bool>([] {
      standin::appkit::SyncDisplay();
      return true;
    });
    base::Command xwd{.Path = "xwd",
                      .Args = {"-root", "-silent", "-out", dir_ + "/" + name + ".xwd"}};
    auto ran = base::Run(base::Background(), std::move(xwd));
    if (!ran || ran->Err()) {
      fail("xwd failed");
      return false;
    }
    record("shot=" + name);
    return true;
  }

  void record(const std::string& line) {
    std::lock_guard lock(logMu_);
    log_ << line << "\n";
    log_.flush();
  }

  bool fail(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
    status_ = 1;
    if (running_) orvo::App().post([this] { finish(); });
    return false;
  }

  void finish() { orvo::App().Quit(); }

  std::string dir_;
  std::string work_;
  standin::updates::Mirror mirror_;
  std::optional<orvo::UpdaterModule> core_;
  std::shared_ptr<updater::updater> plugin_;
  std::thread driver_;
  std::mutex logMu_;
  std::ofstream log_;
  std::atomic<int> status_ = 0;
  bool running_ = false;  // set on the main thread before the script starts
};

}  // namespace
}  // namespace kuvo::xwindows

int main(int argc, char** argv) {
  orvo::InitProcess(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kuvo_update_window_demo OUT_DIR\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_update_window_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  orvo::SetBackendMaker(orvo::darwin::backend::newBackend);
  static orvo::FrameworkWindows windows;
  orvo::Application& app = orvo::App();
  app.useWindowLayer(windows);
  app.SetName("Kuvo");
  kuvo::xwindows::Demo demo(argv[1]);
  if (!demo.prepare()) return demo.end();
  app.WhenReady([&demo] { demo.start(); });
  if (base::Result<void> ran = app.Run(); !ran) {
    std::fprintf(stderr, "kuvo_update_window_demo: %s\n", ran.error().Message().c_str());
    demo.end();
    return 1;
  }
  return demo.end();
}
