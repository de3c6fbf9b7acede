#pragma once

// The stand-in AppKit's class definitions, one function per file, run once by
// Install in superclass order.

#include "standin/darwin/types.h"

namespace standin::darwin {
class Runtime;
struct ClassRec;
}  // namespace standin::darwin

namespace standin::appkit {

void DefineNotifications(darwin::Runtime& rt);
void DefineApplication(darwin::Runtime& rt);
void DefineAppServices(darwin::Runtime& rt);
void DefineMenus(darwin::Runtime& rt);
void DefineScreen(darwin::Runtime& rt);
void DefineViews(darwin::Runtime& rt);
void DefineWindows(darwin::Runtime& rt);
void DefineWindowServer(darwin::Runtime& rt);
void DefineInput(darwin::Runtime& rt);
void DefineDisplayLinks(darwin::Runtime& rt);
void DefineTextInput(darwin::Runtime& rt);
void DefinePanels(darwin::Runtime& rt);
void DefineStatusBar(darwin::Runtime& rt);
void DefineUserNotifications(darwin::Runtime& rt);
void DefineIntents(darwin::Runtime& rt);
void DefinePasteboard(darwin::Runtime& rt);
void DefineAppearance(darwin::Runtime& rt);
void DefineImageReps(darwin::Runtime& rt);
void DefineWorkspaceServices(darwin::Runtime& rt);
void DefinePrinting(darwin::Runtime& rt);
void DefineDragging(darwin::Runtime& rt);
void DefinePopovers(darwin::Runtime& rt);
void DefineAccessibility(darwin::Runtime& rt);

struct ScreenInfo;
// A new (+1) NSScreen for info.
darwin::Id NewScreenObject(const ScreenInfo& info);

// A new instance of cls that lives as long as the process: the shared
// objects (sharedApplication, defaultCenter, mainBundle and the like).
darwin::Id NewSharedInstance(darwin::ClassRec& cls);

}  // namespace standin::appkit
