#pragma once

// AppKit printing as far as saving a print job goes: NSPrintInfo with its
// job-saving keys and page set-up, and NSPrintOperation run modally for a
// window, which writes a small PDF (printed_pdf.h) to the job's saving URL and calls
// the delegate's did-run selector from the main run loop (or at once through
// FinishPrintOperations). Tests decide whether operations succeed.
//
// Thread contract: main thread.

#include "standin/darwin/types.h"

namespace standin::appkit {

// A print operation over view (+0) for the info (+0), as a view's
// printOperationWithPrintInfo: makes one (autoreleased).
darwin::Id NewPrintOperation(darwin::Id view, darwin::Id info);
// Whether the next operations succeed (they do unless told otherwise).
void SetPrintSucceeds(bool succeeds);
// The print info of the last operation run (+0; kept until the next one).
darwin::Id LastPrintInfo();
// Ends every operation that is running.
void FinishPrintOperations();

}  // namespace standin::appkit
