// kuvo_clipboard_demo: the framework's clipboard on the X display named by
// DISPLAY, shared with another X program (xclip). It copies text through
// the clipboard module and has xclip print it; copies a lazy HTML
// representation and has xclip list the targets, then paste the HTML; then
// has xclip copy text and pastes it through the module. Each step's outcome
// goes into the log it is given, one record a line (texts in hexadecimal):
//
//   step=printed text=4b75766f...
//   step=listed provided=0 targets=TARGETS,UTF8_STRING,...
//   step=html provided=1 text=...
//   step=pasted text=... formats=text/plain
//   step=released count=1
//
// The test beside it runs this under Xvfb.
//
//   DISPLAY=:5 kuvo_clipboard_demo WORK_DIR

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/context.h"
#include "base/files.h"
#include "base/go.h"
#include "base/process.h"
#include "base/testing/patience.h"
#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/process.h"
#include "orvo/system/clipboard.h"
#include "orvo/transfer/data.h"
#include "standin/appkit/appkit.h"

namespace {

namespace transfer = orvo::transfer;

// What Kuvo copies, and what xclip copies: not ASCII, so that a text that
// crosses in the wrong encoding shows.
constexpr std::string_view kOut = "Kuvo \xe2\x86\x92 X \xe2\x9c\x93";
constexpr std::string_view kHTML = "<b>lazy \xc3\xa9</b>";
constexpr std::string_view kIn = "from xclip \xc3\xa9\xc3\xa8";

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// xclip's output, or none when it failed.
std::optional<std::string> xclipOut(std::vector<std::string> args) {
  args.insert(args.begin(), {"-o", "-selection", "clipboard"});
  base::Command cmd{.Path = "xclip", .Args = std::move(args), .Stdout = base::Output::Capture()};
  auto ran = base::Run(base::Background(), std::move(cmd));
  if (!ran || ran->Err()) return std::nullopt;
  return ran->Stdout;
}

class Demo {
 public:
  explicit Demo(std::string dir) : dir_(std::move(dir)) { log_.open(dir_ + "/log.txt"); }

  int status = 0;

  // Main thread, once the application is ready.
  void start() {
    orvo::ClipboardModule& clip = orvo::App().Clipboard();
    if (auto wrote = clip.Write(transfer::New(
            {transfer::NewItem({transfer::Bytes(transfer::kText, std::string(kOut))})}));
        !wrote) {
      return fail("write: " + wrote.error().Message());
    }
    off([] { return xclipOut({}); },
        [this](std::string printed) {
          log_ << "step=printed text=" << base::HexLower(printed) << "\n";
          copyLazily();
        });
  }

 private:
  // The HTML is made only when another program pastes it; listing the
  // targets does not make it.
  void copyLazily() {
    orvo::ClipboardModule& clip = orvo::App().Clipboard();
    transfer::Data data = transfer::New({transfer::NewItem(
        {transfer::Bytes(transfer::kText, "plain"), transfer::Lazy("text/html", [this] {
           ++provided_;
           return base::Result<std::string>(std::string(kHTML));
         })})});
    auto wrote = clip.Write(data, orvo::ClipboardOptions{.OnRelease = [this] { ++released_; }});
    if (!wrote) return fail("lazy write: " + wrote.error().Message());
    off(
        [] {
          return xclipOut({"-t", "TARGETS"});
        },
        [this](std::string targets) {
          log_ << "step=listed provided=" << provided_
               << " targets=" << fmt::format("{}", fmt::join(words(targets), ",")) << "\n";
          off(
              [] {
                return xclipOut({"-t", "text/html"});
              },
              [this](std::string html) {
                log_ << "step=html provided=" << provided_ << " text=" << base::HexLower(html)
                     << "\n";
                copyInXclip();
              });
        });
  }

  // xclip copies and stays as the owner; the module pastes what it holds
  // once another xclip prints it (so the copy has happened).
  void copyInXclip() {
    std::string file = dir_ + "/copied.txt";
    if (!base::WriteFile(file, kIn, 0600)) return fail("cannot write " + file);
    off(
        [file]() -> std::optional<std::string> {
          base::Command in{.Path = "xclip", .Args = {"-i", "-selection", "clipboard", file}};
          auto ran = base::Run(base::Background(), std::move(in));
          if (!ran || ran->Err()) return std::nullopt;
          // The xclip that returned leaves the selection to the copy of
          // itself it forked, whose claim reaches the X server when that
          // copy first runs: on a busy machine a paste right after still
          // reaches the owner before.
          std::optional<std::string> held;
          base::testing::Eventually(
              [&] {
                held = xclipOut({});
                return held && *held == kIn;
              },
              std::chrono::milliseconds(20));
          return held;
        },
        [this](std::string held) {
          if (held != kIn) return fail("xclip does not hold its copy but " + base::HexLower(held));
          auto pasted = orvo::App().Clipboard().Read({std::string(transfer::kText)});
          if (!pasted) return fail("paste: " + pasted.error().Message());
          auto text = pasted->Read(transfer::kText);
          log_ << "step=pasted text=" << base::HexLower(text ? *text : "")
               << " formats=" << fmt::format("{}", fmt::join(pasted->Formats(), ",")) << "\n";
          // The lazy write's release runs on a later turn of the loop.
          orvo::App().post([this] {
            log_ << "step=released count=" << released_ << "\n";
            finish();
          });
        });
  }

  // Runs step off the main thread (xclip waits for this process's answers,
  // which the main thread gives), then then on it with the step's output.
  void off(std::function<std::optional<std::string>()> step,
           std::function<void(std::string)> then) {
    base::Go([this, step = std::move(step), then = std::move(then)] {
      std::optional<std::string> out = step();
      orvo::App().post([this, out = std::move(out), then] {
        if (!out) return fail("xclip failed");
        then(*out);
      });
    });
  }

  void fail(const std::string& why) {
    std::fprintf(stderr, "kuvo_clipboard_demo: %s\n", why.c_str());
    status = 1;
    finish();
  }

  void finish() {
    log_.close();
    orvo::App().Quit();
  }

  std::string dir_;
  std::ofstream log_;
  int provided_ = 0;
  int released_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  orvo::InitProcess(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kuvo_clipboard_demo WORK_DIR\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_clipboard_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  orvo::SetBackendMaker(orvo::darwin::backend::newBackend);
  orvo::Application& app = orvo::App();
  app.SetName("Clipboard");
  Demo demo(argv[1]);
  app.WhenReady([&demo] { demo.start(); });
  if (base::Result<void> ran = app.Run(); !ran) {
    std::fprintf(stderr, "kuvo_clipboard_demo: %s\n", ran.error().Message().c_str());
    return 1;
  }
  return demo.status;
}
