#pragma once

// NSWorkspace's services as the stand-in keeps them: the URLs it was asked to
// open (openURL:, which answers NO while a test refuses opening, and which
// also hands each URL to the program that KUVO_DESKTOP_OPENER names, as
// `make run` does with the desktop's xdg-open) and to
// reveal (activateFileViewerSelectingURLs:), and the icons of files and file
// types, each the same generic 32 by 32 picture of a page.
//
// Thread contract: main thread.

#include <string>
#include <vector>

namespace standin::appkit {

inline constexpr const char* kDesktopOpenerVariable = "KUVO_DESKTOP_OPENER";

// The URL texts given to openURL: and to activateFileViewerSelectingURLs:,
// oldest first.
std::vector<std::string> OpenedURLs();
std::vector<std::string> RevealedURLs();
void ClearWorkspaceRecords();
// While set, openURL: answers NO.
void RefuseOpening(bool refuse);

}  // namespace standin::appkit
