// NSWorkspace: opening URLs, revealing files and the icons of files and types.

#include "standin/appkit/workspace.h"

#include <cstdint>
#include <cstdlib>

#include "base/context.h"
#include "base/go.h"
#include "base/process.h"
#include "base/quote.h"
#include "base/std_log.h"
#include "standin/appkit/install.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::Id;
using darwin::Send;

struct workspaceRecords {
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
  bool refuse = false;
};

workspaceRecords& records() {
  static auto* r = new workspaceRecords();
  return *r;
}

// The desktop's opener that `make run` names (xdg-open) opens the URL as
// well; the opener's own failure is logged, as AppKit's opening finishes
// after openURL: has answered. Tests never name one.
void handToOpener(const std::string& url) {
  const char* opener = std::getenv(kDesktopOpenerVariable);
  // A text that an opener could take for an option is not handed on.
  if (opener == nullptr || *opener == '\0' || url.starts_with('-')) return;
  base::Go([cmd = base::Command{.Path = opener, .Args = {url}}]() mutable {
    std::string opened = cmd.Args.front();
    auto ran = base::Run(base::Background(), std::move(cmd));
    if (!ran) {
      base::Printf("standin: cannot open {}: {}", base::Quote(opened), ran.error().Message());
    } else if (ran->Err()) {
      base::Printf("standin: cannot open {}: {}", base::Quote(opened), ran->Err().Message());
    }
  });
}

bool openURL(darwin::Object&, Id url) {
  if (records().refuse) return false;
  std::string text = darwin::ObjectAs<darwin::UrlObject>(url).Text();
  records().opened.push_back(text);
  handToOpener(text);
  return true;
}

void revealURLs(darwin::Object&, Id urls) {
  for (Id u : darwin::ObjectAs<darwin::ArrayObject>(urls).Items()) {
    records().revealed.push_back(darwin::ObjectAs<darwin::UrlObject>(u).Text());
  }
}

// A white page with a grey edge on a transparent ground.
Id genericIcon() {
  constexpr int kSide = 32;
  std::vector<std::uint8_t> rgba(kSide * kSide * 4, 0);
  for (int y = 2; y < kSide - 2; ++y) {
    for (int x = 6; x < kSide - 6; ++x) {
      bool edge = y == 2 || y == kSide - 3 || x == 6 || x == kSide - 7;
      std::uint8_t v = edge ? 128 : 255;
      std::uint8_t* p = &rgba[(y * kSide + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  Id image = Send<Id>(darwin::GetRuntime().FindClass("NSImage")->AsId(), "new");
  darwin::ObjectAt(image).SetValue("size", darwin::CGSize{kSide, kSide});
  darwin::ObjectAt(image).SetValue("pixelSize", darwin::CGSize{kSide, kSide});
  Id pixels = darwin::NewData(rgba);
  darwin::ObjectAt(image).SetValue("pixels", pixels);
  darwin::Release(pixels);
  darwin::Autorelease(image);
  return image;
}

Id iconFor(darwin::Object&, Id) { return genericIcon(); }

}  // namespace

std::vector<std::string> OpenedURLs() { return records().opened; }
std::vector<std::string> RevealedURLs() { return records().revealed; }

void ClearWorkspaceRecords() {
  records().opened.clear();
  records().revealed.clear();
}

void RefuseOpening(bool refuse) { records().refuse = refuse; }

void DefineWorkspaceServices(darwin::Runtime& rt) {
  ClassBuilder<darwin::Object>::Reopen(rt, "NSWorkspace")
      .Method<&openURL>("openURL:")
      .Method<&revealURLs>("activateFileViewerSelectingURLs:")
      .Method<&iconFor>("iconForFile:")
      .Method<&iconFor>("iconForFileType:")
      .Method<&iconFor>("iconForContentType:");
}

}  // namespace standin::appkit
