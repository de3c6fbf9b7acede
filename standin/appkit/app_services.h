#pragma once

// The application-wide services the stand-in keeps as recorded state: the
// main bundle (the application bundle the executable sits in, or else its
// folder, unless a test names another; Info.plist gives what it was not told), Apple
// events (the quit handler the program installs, and a way to play the quit
// event), and the recent-documents list.
//
// Thread contract: main thread.

#include <string>
#include <utility>
#include <vector>

#include "standin/darwin/types.h"

namespace standin::appkit {

using darwin::Id;

// The main bundle of an executable in executableFolder: the application
// bundle "X.app" when the folder is its Contents/MacOS, as on macOS; else the
// folder itself (a program run from the build tree).
std::string MainBundleFolderOf(const std::string& executableFolder);

// Makes the main bundle answer path and the given info-dictionary entries;
// other keys come from the bundle's Contents/Info.plist when it has one.
void SetMainBundle(std::string path, std::vector<std::pair<std::string, std::string>> info,
                   std::string identifier);

// Makes the current Apple event that of a launch at login (its 'prdt'
// parameter is 'lgit'), or none.
void SetLaunchedAsLoginItem(bool loginItem);

// Sends the installed handler of 'aevt'/'quit' a quit event and a reply
// event; answers the reply's 'errn' parameter (0 when none was set). False in
// first when no handler is installed.
std::pair<bool, int> SendQuitAppleEvent();

// The recent documents' URL texts, oldest first.
std::vector<std::string> RecentDocuments();

}  // namespace standin::appkit
