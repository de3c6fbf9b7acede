// NSPrintInfo and NSPrintOperation.

#include "standin/appkit/printing.h"

#include <deque>
#include <fstream>
#include <functional>
#include <utility>

#include "standin/appkit/install.h"
#include "standin/appkit/printed_pdf.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/run_loop_timers.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::Hold;
using darwin::Id;
using darwin::Object;
using darwin::Send;
using darwin::Word;

// Read when an operation ends, not when it is started, so a change made while operations wait
// still decides their result.
bool gSucceeds = true;
// First in, first out. Each entry holds the reference that printRunModal took, and finishOne gives
// it back.
std::deque<Id> gRunning;  // retained operations
// True from the moment a timer is added until it fires, so several operations started in one turn
// share one timer. A direct FinishPrintOperations leaves it set; the timer then ends whatever was
// queued since, or finds nothing to do.
bool gScheduled = false;
Id gLastInfo = 0;  // retained

// Ends one operation: writes the file first, then tells the delegate, so the delegate can open the
// PDF from its callback. On failure no file is touched, but the delegate still hears of it.
void finishOne(Id op) {
  Object& o = darwin::ObjectAt(op);
  bool ok = gSucceeds;
  if (ok) {
    Id info = o.Get<Word>("printInfo");
    Id dict = Send<Id>(info, "dictionary");
    Id url = Send<Id>(dict, "objectForKey:", darwin::ConstantString("NSPrintJobSavingURL"));
    std::string path = darwin::TextOf(Send<Id>(url, "path"));
    darwin::CGSize paper = darwin::ObjectAt(info).Get<darwin::CGSize>("paperSize");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the delegate is called.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << PrintedPDF(paper.width, paper.height);
  }
  Id delegate = o.Get<Word>("runDelegate");
  auto selector = reinterpret_cast<darwin::Sel>(o.Get<Word>("didRunSelector"));
  if (delegate != 0 && selector != nullptr) {
    // The arguments follow AppKit's did-run selector: the operation, whether it succeeded, and the
    // caller's context word unchanged.
    darwin::SendSel<void>(delegate, selector, op, ok, o.Get<Word>("contextInfo"));
  }
  // Must come last: this may free the operation, and o refers into it.
  darwin::Release(op);
}

void fired(Id, void*) {
  // Cleared before the operations end, so that a delegate which prints again from its callback can
  // schedule a new timer.
  gScheduled = false;
  FinishPrintOperations();
}

Id sharedPrintInfo(darwin::ClassRec& cls) {
  static Id info = [&] {
    Id i = Send<Id>(cls.AsId(), "new");
    darwin::ObjectAt(i).MakeConstant();
    return i;
  }();
  return info;
}

// The dictionary comes from "new" with one reference and the property retains it, so the release
// leaves the info as its owner. The default paper is US Letter: 8.5 by 11 inches at 72 points each
// is 612 by 792.
Id printInfoInit(Object& p) {
  Id dict = Send<Id>(darwin::GetRuntime().FindClass("NSMutableDictionary")->AsId(), "new");
  p.SetValue("dictionary", dict);
  darwin::Release(dict);
  p.SetValue("paperSize", darwin::CGSize{612, 792});
  return p.AsId();
}

// The copy runs init and so has a dictionary of its own: job keys set on one info do not show up
// in the other. The caller owns the result, as with any copy method.
Id printInfoCopy(Object& p, Word) {
  Id copy = Send<Id>(p.Class().AsId(), "new");
  Object& c = darwin::ObjectAt(copy);
  for (std::string_view key :
       {"jobDisposition", "paperSize", "orientation", "topMargin", "rightMargin", "bottomMargin",
        "leftMargin", "horizontalPagination", "verticalPagination", "horizontallyCentered",
        "verticallyCentered"}) {
    c.SetValue(key, p.GetValue(key));
  }
  return copy;
}

// Only records the arguments and queues the operation; the delegate is never called from inside
// this method.
void printRunModal(Object& o, Id window, Id delegate, darwin::Sel selector, Word context) {
  o.SetValue("window", window);
  o.SetValue("runDelegate", delegate);
  o.SetValue("didRunSelector", reinterpret_cast<Word>(selector));
  o.SetValue("contextInfo", context);
  // The operation may be held by nothing but an autorelease pool, which can drain before the timer
  // fires.
  gRunning.push_back(darwin::Retained(o.AsId()));
  // The new info is retained before the old one is released, so running the same info twice in a
  // row cannot free it in between.
  Id info = darwin::Retained(o.Get<Word>("printInfo"));
  darwin::Release(std::exchange(gLastInfo, info));
  if (gScheduled) return;
  gScheduled = true;
  darwin::RunLoopObject& loop = darwin::MainRunLoop();
  darwin::CFRunLoopTimerContext ctx{};
  // Due at the loop's present time, with an interval of 0 so that it fires once.
  Id timer = darwin::abi::CFRunLoopTimerCreate(0, darwin::AbsoluteTime(loop.Clock()), 0, 0, 0,
                                               &fired, &ctx);
  loop.AddTimer(timer, darwin::kCommonModes);
  darwin::Release(timer);
  // A loop already asleep would otherwise not notice the new timer until something else woke it.
  loop.WakeUp();
}

}  // namespace

Id NewPrintOperation(Id view, Id info) {
  Id op = Send<Id>(darwin::GetRuntime().FindClass("NSPrintOperation")->AsId(), "new");
  Object& o = darwin::ObjectAt(op);
  o.SetValue("view", view);
  o.SetValue("printInfo", info);
  darwin::Autorelease(op);
  return op;
}

void SetPrintSucceeds(bool succeeds) { gSucceeds = succeeds; }

Id LastPrintInfo() { return gLastInfo; }

void FinishPrintOperations() {
  // Also ends operations that delegates add meanwhile. Each one leaves the queue before its
  // delegate runs, so a nested call from the delegate cannot end it twice.
  while (!gRunning.empty()) {
    Id op = gRunning.front();
    gRunning.pop_front();
    // A pool for each operation frees its temporary objects before the next one starts.
    void* token = darwin::PoolPush();
    finishOne(op);
    darwin::PoolPop(token);
  }
}

void DefinePrinting(darwin::Runtime& rt) {
  ClassBuilder<Object>(rt, "NSPrintInfo", "NSObject")
      .Property<Word>({.name = "jobDisposition", .hold = Hold::Copy})
      .Property<Word>({.name = "dictionary", .hold = Hold::Retain, .readOnly = true})
      .Property<darwin::CGSize>({.name = "paperSize"})
      .Property<std::int64_t>({.name = "orientation"})
      .Property<double>({.name = "topMargin"})
      .Property<double>({.name = "rightMargin"})
      .Property<double>({.name = "bottomMargin"})
      .Property<double>({.name = "leftMargin"})
      .Property<std::int64_t>({.name = "horizontalPagination"})
      .Property<std::int64_t>({.name = "verticalPagination"})
      .Property<bool>({.name = "horizontallyCentered", .getter = "isHorizontallyCentered"})
      .Property<bool>({.name = "verticallyCentered", .getter = "isVerticallyCentered"})
      .Method<&printInfoInit>("init")
      .Method<&printInfoCopy>("copyWithZone:")
      .ClassMethod<&sharedPrintInfo>("sharedPrintInfo");
  // The readOnly properties are still written from C++ with SetValue, by NewPrintOperation and
  // printRunModal.
  ClassBuilder<Object>(rt, "NSPrintOperation", "NSObject")
      .Property<Word>({.name = "view", .hold = Hold::Retain, .readOnly = true})
      .Property<Word>({.name = "printInfo", .hold = Hold::Retain, .readOnly = true})
      .Property<bool>({.name = "showsPrintPanel"})
      .Property<bool>({.name = "showsProgressPanel"})
      .Property<Word>({.name = "window", .readOnly = true})
      .Property<Word>({.name = "runDelegate", .readOnly = true})
      .Property<Word>({.name = "didRunSelector", .readOnly = true})
      .Property<Word>({.name = "contextInfo", .readOnly = true})
      .Method<&printRunModal>("runOperationModalForWindow:delegate:didRunSelector:contextInfo:");
}

}  // namespace standin::appkit
