#include "standin/appkit/install.h"

#include "base/clock.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/images.h"
#include "standin/appkit/menu_bar_strip.h"
#include "standin/coretext/core_text.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/object.h"
#include "standin/darwin/runtime.h"

namespace standin::appkit {

void Install() {
  // The static local's initialiser runs once: concurrent callers wait until it finishes, later
  // ones skip it. Nothing called inside may call Install again, as re-entering it is undefined.
  static bool installed = [] {
    darwin::Runtime& rt = darwin::GetRuntime();
    DefineNotifications(rt);
    DefineApplication(rt);
    DefineAppServices(rt);
    DefineAppearance(rt);
    DefineMenus(rt);
    DefineScreen(rt);
    DefineViews(rt);
    DefineWindows(rt);
    DefineWindowServer(rt);
    DefineImages(rt);
    DefineInput(rt);
    DefineDisplayLinks(rt);
    DefineTextInput(rt);
    DefinePanels(rt);
    DefineStatusBar(rt);
    DefineUserNotifications(rt);
    DefineIntents(rt);
    DefinePasteboard(rt);
    DefineImageReps(rt);
    DefineWorkspaceServices(rt);
    DefinePrinting(rt);
    DefineDragging(rt);
    DefinePopovers(rt);
    DefineAccessibility(rt);
    coretext::Install();
    InstallMenuBarStrip();
    return true;
  }();
  (void)installed;
}

darwin::Id NewSharedInstance(darwin::ClassRec& cls) {
  darwin::Id obj = darwin::Send<darwin::Id>(cls.AsId(), "new");
  darwin::ObjectAt(obj).MakeConstant();
  return obj;
}

void SetClock(base::Clock& clock) { darwin::MainRunLoop().SetClock(clock); }

}  // namespace standin::appkit
