/*
 * Fills one process-wide table of C function pointers from library handles that load has already
 * opened, plus IOKit, which it opens itself. load runs loadCF once, before the loaded flag is set,
 * and cf() checks that flag before handing out the table, so readers need no lock. Required names
 * go through bindSymbol, which stops the program when one is absent.
 */
#include "orvo/internal/darwin/cf.h"

#include "orvo/internal/darwin/loader.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_entries.h"

namespace orvo::darwin {
namespace {

constexpr std::string_view kIOKit = "/System/Library/Frameworks/IOKit.framework/IOKit";

CF gCF;  // filled once by load, read-only afterwards

}  // namespace

const CF& cf() {
  detail::entries();  // stops when load has not run
  return gCF;
}

namespace detail {

void loadCF(void* coreFoundation, void* coreServices, void* coreGraphics, void* appKit,
            void* carbon) {
  // Written directly, since cf() would stop here: the loaded flag is not set until this returns.
  CF& c = gCF;
  bindSymbol(c.CFRunLoopGetMain, coreFoundation, "CFRunLoopGetMain");
  bindSymbol(c.CFRunLoopSourceCreate, coreFoundation, "CFRunLoopSourceCreate");
  bindSymbol(c.CFRunLoopAddSource, coreFoundation, "CFRunLoopAddSource");
  bindSymbol(c.CFRunLoopSourceSignal, coreFoundation, "CFRunLoopSourceSignal");
  bindSymbol(c.CFRunLoopWakeUp, coreFoundation, "CFRunLoopWakeUp");
  bindSymbol(c.CFRelease, coreFoundation, "CFRelease");
  // The symbol is the address of a variable that holds the string, so it is read through once to
  // get the mode object itself.
  c.kCFRunLoopCommonModes =
      *static_cast<const Id*>(mustDlsym(coreFoundation, "kCFRunLoopCommonModes"));

  bindSymbol(c.LSSetDefaultHandlerForURLScheme, coreServices, "LSSetDefaultHandlerForURLScheme");
  bindSymbol(c.LSCopyDefaultHandlerForURLScheme, coreServices, "LSCopyDefaultHandlerForURLScheme");

  // A failed open is dropped and both pointers stay null, so callers must test them first. Once
  // IOKit opens, a missing name stops the program like any other.
  if (base::Result<void*> ioKit = openLibrary(kIOKit)) {
    bindSymbol(c.IOPSCopyPowerSourcesInfo, *ioKit, "IOPSCopyPowerSourcesInfo");
    bindSymbol(c.IOPSGetProvidingPowerSourceType, *ioKit, "IOPSGetProvidingPowerSourceType");
  }

  bindSymbol(c.CGEventSourceSecondsSinceLastEventType, coreGraphics,
             "CGEventSourceSecondsSinceLastEventType");
  bindSymbol(c.CGEventGetLocation, coreGraphics, "CGEventGetLocation");
  bindSymbol(c.CGDisplayIsBuiltin, coreGraphics, "CGDisplayIsBuiltin");
  bindSymbol(c.CGDisplayRotation, coreGraphics, "CGDisplayRotation");

  bindSymbol(c.NSBeep, appKit, "NSBeep");

  bindSymbol(c.GetApplicationEventTarget, carbon, "GetApplicationEventTarget");
  bindSymbol(c.RegisterEventHotKey, carbon, "RegisterEventHotKey");
  bindSymbol(c.UnregisterEventHotKey, carbon, "UnregisterEventHotKey");
  bindSymbol(c.InstallEventHandler, carbon, "InstallEventHandler");
  bindSymbol(c.GetEventParameter, carbon, "GetEventParameter");
}

}  // namespace detail
}  // namespace orvo::darwin
