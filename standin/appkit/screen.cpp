// NSScreen: the X display's screen, or one 1440 x 900 screen offscreen.

#include <mutex>

#include "standin/appkit/appkit.h"
#include "standin/appkit/install.h"
#include "standin/appkit/x11_display.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::CGRect;
using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Send;
using darwin::Word;

constexpr double kMenuBar = 25;

std::mutex gScreensMu;  // guards gScreens
std::vector<ScreenInfo>* gScreens = nullptr;

ScreenInfo ScreenOfSize(double width, double height) {
  return {CGRect{{0, 0}, {width, height}}, CGRect{{0, 0}, {width, height - kMenuBar}}, 1, 1,
          "Stand-in Display"};
}

class ScreenObject : public darwin::Object {
 public:
  ScreenInfo info;
};

CGRect screenFrame(const ScreenObject& s) { return s.info.frame; }
CGRect VisibleFrame(const ScreenObject& s) { return s.info.visibleFrame; }
double Scale(const ScreenObject& s) { return s.info.scale; }
std::int64_t MaximumFramesPerSecond(const ScreenObject& s) { return s.info.refreshRate; }
// Display gamut 2 is P3; every screen shows sRGB (1).
bool CanRepresentGamut(const ScreenObject& s, std::int64_t gamut) {
  return gamut == 1 || (gamut == 2 && s.info.wideGamut);
}

Id LocalizedName(const ScreenObject& s) {
  Id name = darwin::NewString(s.info.name);
  darwin::Autorelease(name);
  return name;
}

Id DeviceDescription(const ScreenObject& s) {
  Id key = darwin::NewString("NSScreenNumber");
  Id number = darwin::NewNumber(std::int64_t{s.info.id});
  std::pair<Id, Id> entry{key, number};
  Id dict = darwin::NewDictionary({&entry, 1});
  Send<void>(key, "release");
  Send<void>(number, "release");
  darwin::Autorelease(dict);
  return dict;
}

Id NewScreen(const ScreenInfo& info) {
  auto& s = darwin::Make<ScreenObject>(*darwin::GetRuntime().FindClass("NSScreen"));
  s.info = info;
  return s.AsId();
}

Id ScreensMethod(ClassRec&) {
  std::vector<Id> items;
  for (const ScreenInfo& info : Screens()) items.push_back(NewScreen(info));
  Id array = darwin::NewArray(items);
  for (Id item : items) Send<void>(item, "release");
  darwin::Autorelease(array);
  return array;
}

}  // namespace

Id NewScreenObject(const ScreenInfo& info) { return NewScreen(info); }

namespace {

Id MainScreen(ClassRec&) {
  std::vector<ScreenInfo> all = Screens();
  if (all.empty()) return 0;
  Id screen = NewScreen(all.front());
  darwin::Autorelease(screen);
  return screen;
}

}  // namespace

std::vector<ScreenInfo> Screens() {
  std::lock_guard lock(gScreensMu);
  if (gScreens == nullptr) {
    gScreens = new std::vector<ScreenInfo>();
    if (X11Display* x = X11Display::Get()) {
      gScreens->push_back(ScreenOfSize(x->Width(), x->Height()));
    } else {
      gScreens->push_back(ScreenOfSize(1440, 900));
    }
  }
  return *gScreens;
}

void SetScreens(std::vector<ScreenInfo> screens) {
  Screens();
  std::lock_guard lock(gScreensMu);
  *gScreens = std::move(screens);
}

double PrimaryScreenHeight() {
  std::vector<ScreenInfo> all = Screens();
  return all.empty() ? 0 : all.front().frame.size.height;
}

void DefineScreen(darwin::Runtime& rt) {
  ClassBuilder<ScreenObject>(rt, "NSScreen", "NSObject")
      .Method<&screenFrame>("frame")
      .Method<&VisibleFrame>("visibleFrame")
      .Method<&Scale>("backingScaleFactor")
      .Method<&MaximumFramesPerSecond>("maximumFramesPerSecond")
      .Method<&CanRepresentGamut>("canRepresentDisplayGamut:")
      .Method<&LocalizedName>("localizedName")
      .Method<&DeviceDescription>("deviceDescription")
      .ClassMethod<&ScreensMethod>("screens")
      .ClassMethod<&MainScreen>("mainScreen");
}

}  // namespace standin::appkit
