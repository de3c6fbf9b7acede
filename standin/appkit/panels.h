#pragma once

// The open and save panels, alerts and the content types of their filters,
// as the stand-in keeps them. NSSavePanel and NSOpenPanel are panels whose
// options are recorded state; NSAlert owns a panel of its own with its
// buttons, suppression button and accessory view. A dialog runs either
// application-modal (runModal: a modal session of the application that ends
// when one of its buttons is pressed, through performClick: or ok:/cancel:,
// or when the application sends abortModal, −1001) or as a sheet of a window
// (beginSheetModalForWindow:completionHandler:, whose handler hears the
// response on the main thread when a button ends it). Nobody sits in front of
// the screen here: a test scripts each dialog with WhenDialogShows, whose
// function runs on the main thread once the dialog is up and may choose
// paths, fill fields, inject key events into its window and press buttons.
//
// UTType answers typeWithFilenameExtension:, typeWithMIMEType: and
// typeWithIdentifier: from a small table; the program sees the class only
// after SetContentTypesAvailable(true).
//
// Thread contract: main thread.

#include <functional>
#include <string>
#include <vector>

#include "standin/darwin/types.h"

namespace standin::appkit {

using darwin::Id;

// Queues fn for the next dialog shown (an NSSavePanel, NSOpenPanel or
// NSAlert); it runs on the main thread as an event of the application once
// the dialog's modal session runs or its sheet is attached. A dialog shown
// with no script queued waits for whatever the test does next.
void WhenDialogShows(std::function<void(Id dialog)> fn);
// Drops the scripts that no dialog took.
void ClearDialogScripts();

// What the user chose in a panel: the open panel's URLs, or the save panel's
// URL (the first path).
void ChoosePaths(Id panel, const std::vector<std::string>& paths);

// The dialogs showing now, modal or as sheets, oldest first.
std::vector<Id> ShowingDialogs();

// Whether the program finds the UTType class (it does not by default).
void SetContentTypesAvailable(bool available);

// The identifiers of a type array as setAllowedContentTypes: stored it.
std::vector<std::string> TypeIdentifiers(Id types);

}  // namespace standin::appkit
