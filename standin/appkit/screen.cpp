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

// Height in points that the visible frame loses at the top.
constexpr double kMenuBar = 25;

std::mutex gScreensMu;  // guards gScreens
// Null until Screens is first called, then kept for the process.
std::vector<ScreenInfo>* gScreens = nullptr;

// The origin is the bottom left corner, so shortening the visible frame without moving it leaves
// the menu bar's strip free at the top: a height of 900 gives a visible height of 875.
ScreenInfo screenOfSize(double width, double height) {
  return {CGRect{{0, 0}, {width, height}}, CGRect{{0, 0}, {width, height - kMenuBar}}, 1, 1,
          "Stand-in Display"};
}

class ScreenObject : public darwin::Object {
 public:
  // A copy taken when the object is made; a later SetScreens does not change screen objects
  // already handed out.
  ScreenInfo info;
};

CGRect screenFrame(const ScreenObject& s) { return s.info.frame; }
CGRect visibleFrame(const ScreenObject& s) { return s.info.visibleFrame; }
double scale(const ScreenObject& s) { return s.info.scale; }
std::int64_t maximumFramesPerSecond(const ScreenObject& s) { return s.info.refreshRate; }
// Display gamut 2 is P3; every screen shows sRGB (1).
bool canRepresentGamut(const ScreenObject& s, std::int64_t gamut) {
  return gamut == 1 || (gamut == 2 && s.info.wideGamut);
}

Id localizedName(const ScreenObject& s) {
  Id name = darwin::NewString(s.info.name);
  darwin::Autorelease(name);
  return name;
}

// Holds the one key NSScreenNumber, under which macOS programs look up a screen's display id.
Id deviceDescription(const ScreenObject& s) {
  Id key = darwin::NewString("NSScreenNumber");
  Id number = darwin::NewNumber(std::int64_t{s.info.id});
  std::pair<Id, Id> entry{key, number};
  Id dict = darwin::NewDictionary({&entry, 1});
  // The dictionary keeps its own hold on key and value, so the references made here are given
  // back.
  Send<void>(key, "release");
  Send<void>(number, "release");
  darwin::Autorelease(dict);
  return dict;
}

Id newScreen(const ScreenInfo& info) {
  auto& s = darwin::Make<ScreenObject>(*darwin::GetRuntime().FindClass("NSScreen"));
  s.info = info;
  return s.AsId();
}

// Makes new objects on each call, so two calls give different pointers for the same screen; the
// NSScreenNumber is what stays comparable.
Id screensMethod(ClassRec&) {
  std::vector<Id> items;
  for (const ScreenInfo& info : Screens()) items.push_back(newScreen(info));
  Id array = darwin::NewArray(items);
  // The array retains its items, which leaves it as their owner.
  for (Id item : items) Send<void>(item, "release");
  darwin::Autorelease(array);
  return array;
}

}  // namespace

// The result is not autoreleased: the caller owns it and must release it.
Id NewScreenObject(const ScreenInfo& info) { return newScreen(info); }

namespace {

// The first entry of the list counts as the main screen; with an empty list the answer is nil.
Id mainScreen(ClassRec&) {
  std::vector<ScreenInfo> all = Screens();
  if (all.empty()) return 0;
  Id screen = newScreen(all.front());
  darwin::Autorelease(screen);
  return screen;
}

}  // namespace

// The first call fills the list, asking the X display for its size when there is one. The answer
// is a copy, so callers can walk it without the lock while another thread calls SetScreens.
std::vector<ScreenInfo> Screens() {
  std::lock_guard lock(gScreensMu);
  if (gScreens == nullptr) {
    gScreens = new std::vector<ScreenInfo>();
    if (X11Display* x = X11Display::Get()) {
      gScreens->push_back(screenOfSize(x->Width(), x->Height()));
    } else {
      gScreens->push_back(screenOfSize(1440, 900));
    }
  }
  return *gScreens;
}

void SetScreens(std::vector<ScreenInfo> screens) {
  // Makes sure the list exists before it is overwritten. It has to run before the lock is taken,
  // because Screens locks the same mutex and std::mutex is not recursive.
  Screens();
  std::lock_guard lock(gScreensMu);
  *gScreens = std::move(screens);
}

// Answers 0 when the list is empty, so callers must not divide by it unchecked.
double PrimaryScreenHeight() {
  std::vector<ScreenInfo> all = Screens();
  return all.empty() ? 0 : all.front().frame.size.height;
}

void DefineScreen(darwin::Runtime& rt) {
  ClassBuilder<ScreenObject>(rt, "NSScreen", "NSObject")
      .Method<&screenFrame>("frame")
      .Method<&visibleFrame>("visibleFrame")
      .Method<&scale>("backingScaleFactor")
      .Method<&maximumFramesPerSecond>("maximumFramesPerSecond")
      .Method<&canRepresentGamut>("canRepresentDisplayGamut:")
      .Method<&localizedName>("localizedName")
      .Method<&deviceDescription>("deviceDescription")
      .ClassMethod<&screensMethod>("screens")
      .ClassMethod<&mainScreen>("mainScreen");
}

}  // namespace standin::appkit
