#pragma once

// The stand-in AppKit's class definitions, one function per file, run once by
// Install in superclass order.

namespace standin::darwin {
class Runtime;
}

namespace standin::appkit {

void DefineNotifications(darwin::Runtime& rt);
void DefineApplication(darwin::Runtime& rt);
void DefineAppServices(darwin::Runtime& rt);
void DefineScreen(darwin::Runtime& rt);
void DefineViews(darwin::Runtime& rt);
void DefineWindows(darwin::Runtime& rt);

}  // namespace standin::appkit
