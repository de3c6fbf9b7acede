// Data drag and drop of the surface view: the view as a destination of drags
// from any application (surface events 26 to 28 with the pasteboard read as
// transfer data), the surface as the source of drags of the content's data
// (OrVoDragSource, and OrVoDragProvider for the representations a receiver
// reads), and the types the view registers for.

#include <map>
#include <memory>
#include <utility>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/coords.h"
#include "orvo/internal/darwin/backend/errors.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/system/pasteboard_types.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/data_drag.h"
#include "orvo/internal/platform/services.h"
#include "orvo/internal/png/png.h"

namespace orvo::darwin::backend {

// One drag the surface started, from StartDataDrag until it finishes.
struct macDataSource {
  // A copy of the caller's request; finish empties it, which drops the data and the preview before
  // Done runs.
  platform::DragRequest r;
  surface* s = nullptr;  // none once the surface is gone
  // Also the key of this entry in dragSources. The reference from alloc is held until finish
  // autoreleases it.
  Id obj = 0;            // its OrVoDragSource
  Owned session;
  std::vector<Id> providers;  // retained OrVoDragProvider objects
  base::Error err;            // the first error met while providing data
  // Set by CancelDataDrag, or by sessionEnded when Escape ended the session. It reaches the result
  // just for a canceled drag.
  bool escaped = false;
  // Where the drag ended, in the framework's screen coordinates with y down.
  transfer::Point end;
};

namespace {

// Flag bits of AppKit's operation masks; copy and move together are 1 | 16 = 17.
constexpr Word kNSDragCopy = 1;
constexpr Word kNSDragMove = 16;
constexpr Word kKeyDownType = 10;
constexpr std::int64_t kEscapeKeyCode = 53;
constexpr std::string_view kPublicURL = "public.url";
constexpr std::string_view kPublicFileURL = "public.file-url";

// What one pasteboard item needs to deliver its data later. src is borrowed: finish erases these
// entries while the source is still alive.
struct macDataProvider {
  macDataSource* src = nullptr;
  transfer::Item item;
};

// Main thread only.
std::map<Id, std::unique_ptr<macDataSource>>& dragSources() {
  // Maps each Objective-C source object to its C++ state, since the callbacks get just the object.
  // The map owns the state, and is itself never destroyed.
  static auto* sources = new std::map<Id, std::unique_ptr<macDataSource>>();
  return *sources;
}

std::map<Id, macDataProvider>& dragProviders() {
  static auto* providers = new std::map<Id, macDataProvider>();
  return *providers;
}

// Translates the copy and move bits; an operation with neither gives 0, which permits no drop.
Word nsOperation(transfer::Operation op) {
  Word w = 0;
  if ((op.Bits & transfer::OperationCopy.Bits) != 0) w |= kNSDragCopy;
  if ((op.Bits & transfer::OperationMove.Bits) != 0) w |= kNSDragMove;
  return w;
}

// The reverse of nsOperation. Other AppKit bits are dropped, so a mask without copy or move
// becomes the empty operation.
transfer::Operation frameworkOperation(Word w) {
  transfer::Operation op;
  if ((w & kNSDragCopy) != 0) op = op | transfer::OperationCopy;
  if ((w & kNSDragMove) != 0) op = op | transfer::OperationMove;
  return op;
}

// Keeps the order of first appearance, as several pasteboard items often carry the same types.
void addFormatOnce(std::vector<transfer::Format>& formats, std::string_view f) {
  for (const transfer::Format& have : formats) {
    if (have == f) return;
  }
  formats.emplace_back(f);
}

platform::Modifiers currentMods() {
  Id event = send(send(classNamed("NSApplication"), "sharedApplication"), "currentEvent");
  return event == 0 ? platform::Modifiers{} : eventMods(event);
}

// What a drag over the view offers, read from its dragging pasteboard.
platform::DataDragEvent offerOf(Id info) {
  platform::DataDragEvent d;
  Id pb = send(info, "draggingPasteboard");
  d.Offer.Operations =
      frameworkOperation(static_cast<Word>(send(info, "draggingSourceOperationMask")));
  // The session marker travels as an extra pasteboard type. It is read here into Session and left
  // out of the formats below, so content is not offered it as data.
  d.Session = goString(send(pb, "stringForType:", nsString(macType(transfer::kDragSession))));
  for (Id item : arrayItems(send(pb, "pasteboardItems"))) {
    for (Id type : arrayItems(send(item, "types"))) {
      std::string f = macFormat(goString(type));
      if (f == transfer::kDragSession) continue;
      addFormatOnce(d.Offer.Formats, f);
      // Files are offered as a URI list too, because readDragItem can make one from an item's file
      // URL.
      if (f == transfer::kFileList) {
        d.HasFiles = true;
        addFormatOnce(d.Offer.Formats, transfer::kURIList);
      }
    }
  }
  platform::Modifiers mods = currentMods();
  // Alt suggests a copy and Super a move. With both held Alt wins, and with neither Suggested
  // keeps its default.
  if ((mods & platform::ModAlt) != 0) {
    d.Offer.Suggested = transfer::OperationCopy;
  } else if ((mods & platform::ModSuper) != 0) {
    d.Offer.Suggested = transfer::OperationMove;
  }
  return d;
}

// The representations of one pasteboard item in the formats asked for.
std::vector<transfer::Representation> readDragItem(Id item,
                                                   const std::vector<transfer::Format>& formats) {
  std::vector<transfer::Representation> reps;
  std::vector<transfer::Format> taken;
  for (const transfer::Format& f : formats) {
    if (f.empty() || f == transfer::kDragSession) continue;
    // A format asked for twice is read once. It counts as taken after a successful read, so the
    // result has no duplicates and keeps the order of the request.
    bool seen = false;
    for (const transfer::Format& t : taken) seen = seen || t == f;
    if (seen || !transfer::ValidFormat(f)) continue;
    bool fileURL = f == transfer::kFileList;
    Id data = send(item, "dataForType:", nsString(macType(f)));
    // A URI list is tried under its own type, then as public.url, then as public.file-url. Just
    // the last one needs the file URL conversion below, like the file list.
    if (data == 0 && f == transfer::kURIList) {
      data = send(item, "dataForType:", nsString(kPublicURL));
      if (data == 0) {
        data = send(item, "dataForType:", nsString(kPublicFileURL));
        fileURL = true;
      }
    }
    std::optional<Bytes> bytes = goBytes(data);
    // A type the item does not hold, or gives no data for, is skipped and the other formats are
    // still read.
    if (!bytes) continue;
    if (fileURL) *bytes = filePathURLBytes(*bytes);
    reps.push_back(transfer::Bytes(f, std::string(bytes->begin(), bytes->end())));
    taken.push_back(f);
  }
  return reps;
}

// Ends a drag: Done hears how it went, once.
void finish(macDataSource* src, Word op) {
  // Taken out of the map first, so callbacks arriving from here on find no source and the drag
  // cannot finish twice. owned keeps src alive until this function returns.
  auto node = dragSources().extract(src->obj);
  std::unique_ptr<macDataSource> owned = node.empty() ? nullptr : std::move(node.mapped());
  // The surface may already point at a newer drag, which must stay in place.
  if (src->s != nullptr && src->s->dataDrag == src) src->s->dataDrag = nullptr;
  for (Id p : src->providers) {
    // Erased before the release, so a late request for data finds no entry and returns.
    dragProviders().erase(p);
    send(p, "release");
  }
  src->providers.clear();
  src->session.reset();
  // AppKit may be running a method of this very object, as in sessionEnded, so it must survive
  // until the pool drains.
  send(src->obj, "autorelease");
  // Error and callback are moved out before the request is reset, which frees the dragged data
  // ahead of Done.
  base::Error err = std::move(src->err);
  auto done = std::move(src->r.Done);
  src->r = platform::DragRequest{};
  transfer::Result result;
  // With no error, op 0 is a canceled drag and op 16 a move. With an error the drag is not
  // reported as canceled and the operation stays empty, so Err tells the two apart.
  result.Canceled = !err && (op & (kNSDragCopy | kNSDragMove)) == 0;
  result.Escaped = result.Canceled && src->escaped;
  result.Operation = err ? transfer::Operation{} : frameworkOperation(op);
  result.Point = src->end;
  result.Err = err;
  // Last, when the surface and both maps have let go of this drag, so Done may start another one
  // without finding the old state.
  if (done) done(result);
}

// Null once finish has removed the entry, which the callbacks must expect.
macDataSource* sourceOf(Id obj) {
  auto it = dragSources().find(obj);
  return it == dragSources().end() ? nullptr : it->second.get();
}

// The context argument is ignored, so receivers inside and outside the application are offered the
// same operations.
Word sourceMask(Id self, Sel, Id, Word) {
  macDataSource* src = sourceOf(self);
  return src == nullptr ? 0 : nsOperation(src->r.Operations);
}

void sessionEnded(Id self, Sel, Id, NSPoint at, Word op) {
  macDataSource* src = sourceOf(self);
  if (src == nullptr) return;
  Id event = send(send(classNamed("NSApplication"), "sharedApplication"), "currentEvent");
  // The type is tested first because AppKit raises when keyCode is asked of an event that is not a
  // key event.
  if (event != 0 && static_cast<Word>(send(event, "type")) == kKeyDownType &&
      sendInt(event, "keyCode") == kEscapeKeyCode) {
    src->escaped = true;
  }
  // Flips y about the primary screen's height: 900 high and at.Y 250 gives 650.
  src->end = {roundHalfAway(at.X), roundHalfAway(primaryScreenHeight() - at.Y)};
  finish(src, op);
}

// Only the first line of what the item carries: those types hold one URL.
std::string firstURL(const std::string& data) {
  // For " a\r\nb" the line is " a\r" and the result "a". Without a newline the whole text is the
  // line, and a blank line gives an empty string.
  std::string line = data.substr(0, data.find('\n'));
  std::size_t from = line.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return {};
  std::size_t to = line.find_last_not_of(" \t\r\n");
  return line.substr(from, to - from + 1);
}

// Runs when a receiver asks for a promised type, so a representation is produced on demand and not
// at the start of the drag.
void provideDragData(Id self, Sel, Id, Id item, Id type) {
  auto it = dragProviders().find(self);
  if (it == dragProviders().end()) return;
  macDataProvider& p = it->second;
  std::string name = goString(type);
  std::string bytes;
  // The marker comes from the request and not from the item, so it works for items of any format.
  if (name == macType(transfer::kDragSession)) {
    bytes = p.src->r.Session;
  } else {
    std::string format = macFormat(name);
    base::Result<std::string> read = p.item.Read(format);
    if (!read) {
      // Just the first failure is kept, for finish to report. Nothing is set on the item, so the
      // receiver gets no data for this type.
      if (!p.src->err) p.src->err = read.error();
      return;
    }
    bytes = std::move(*read);
    // A list of several entries is cut to its first one for these types.
    if (format == transfer::kFileList || name == kPublicURL) bytes = firstURL(bytes);
  }
  Bytes b(bytes.begin(), bytes.end());
  send(item, "setData:forType:", nsData(b), type);
}

// The preview as an NSImage (autoreleased), nil when it cannot be made.
Id previewImage(const platform::DragRequest& r) {
  // Copied because the loop below swaps bytes in place and the request's preview must stay as it
  // was.
  Bytes rgba = r.Preview;
  // Exchanges the first and third byte of each four-byte pixel, so 1, 2, 3, 4 becomes 3, 2, 1, 4.
  // The bound i + 3 leaves an incomplete last pixel alone.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  base::Result<std::string> encoded = png::Encode(r.Width, r.Height, rgba);
  if (!encoded) return 0;
  Bytes bytes(encoded->begin(), encoded->end());
  Id image = send(send(classNamed("NSImage"), "alloc"), "initWithData:", nsData(bytes));
  return image == 0 ? 0 : send(image, "autorelease");
}

}  // namespace

void registerDataDragClasses() {
  // A class name can be registered with the Objective-C runtime once, so the static makes later
  // calls do nothing. StartDataDrag looks both classes up by name, so this has to run before it.
  static bool registered = [] {
    classDef("OrVoDragSource", "NSObject", {"NSDraggingSource"},
             {
                 method("draggingSession:sourceOperationMaskForDraggingContext:", &sourceMask),
                 method("draggingSession:endedAtPoint:operation:", &sessionEnded),
             });
    classDef("OrVoDragProvider", "NSObject", {"NSPasteboardItemDataProvider"},
             {method("pasteboard:item:provideDataForType:", &provideDragData)});
    return true;
  }();
  (void)registered;
}

NSPoint surface::dragPoint(Id info) {
  NSPoint inWindow = sendTyped<NSPoint()>(info, "draggingLocation");
  // A nil source view means the point is in window coordinates, which is what draggingLocation
  // returns.
  return sendTyped<NSPoint(NSPoint, Id)>(view.get(), "convertPoint:fromView:", inWindow, Id{0});
}

bool surface::dragOver(Id info, platform::DataDragEvent& d) {
  // Cleared first, so an event that is not accepted leaves no operation from an earlier one
  // behind.
  dragOperation = {};
  NSPoint at = dragPoint(info);
  platform::SurfaceEvent e;
  e.Kind = platform::EventDataDragOver;
  e.X = at.X;
  e.Y = at.Y;
  // The receiver of the event answers by writing to d through this pointer; d.Operation is read
  // after sendEvent returns.
  e.Drag = &d;
  if (!sendEvent(e)) return false;
  dragOperation = d.Operation;
  return true;
}

Word surface::dataOver(Id info) {
  // The offer is read anew on each call, so changed modifier keys alter the suggestion while the
  // drag is under way. The returned 0 refuses the drag at this point.
  platform::DataDragEvent d = offerOf(info);
  if (!dragOver(info, d)) return 0;
  return nsOperation(d.Operation);
}

void surface::dataLeft(Id info) {
  platform::DataDragEvent d = offerOf(info);
  platform::SurfaceEvent e;
  e.Kind = platform::EventDataDragExit;
  e.Drag = &d;
  // Carries no position, and the reply is ignored, as there is nothing left to accept.
  sendEvent(e);
}

bool surface::dataDrop(Id info) {
  platform::DataDragEvent d = offerOf(info);
  // One more drag-over goes out before the drop, so that d.Formats and d.Operation hold the
  // content's choice for this exact offer. Just the chosen formats are then read, and a refusal
  // ends the drop before any data is read.
  if (!dragOver(info, d)) return false;
  std::vector<transfer::Item> items;
  for (Id item : arrayItems(send(send(info, "draggingPasteboard"), "pasteboardItems"))) {
    std::vector<transfer::Representation> reps = readDragItem(item, d.Formats);
    // Items with none of the chosen formats are left out, so d.Data can hold fewer items than the
    // pasteboard.
    if (!reps.empty()) items.push_back(transfer::NewItem(std::move(reps)));
  }
  d.Data = transfer::New(std::move(items));
  NSPoint at = dragPoint(info);
  platform::SurfaceEvent e;
  e.Kind = platform::EventDataDrop;
  e.X = at.X;
  e.Y = at.Y;
  e.Drag = &d;
  return sendEvent(e);
}

void surface::SetDropFormats(const std::vector<std::string>& formats) {
  withPool([&] {
    std::vector<Id> types;
    bool uriList = false;
    for (const std::string& f : formats) {
      types.push_back(nsString(macType(f)));
      uriList = uriList || f == transfer::kURIList;
    }
    // Drags that carry a link just as public.url would otherwise not reach a view that accepts URI
    // lists.
    if (uriList) types.push_back(nsString(kPublicURL));
    send(view.get(), "registerForDraggedTypes:", nsArray(types));
  });
}

void surface::StartDataDrag(const platform::DragRequest& request) {
  // AppKit starts a session from a mouse event, so without a recorded mouse-down there is nothing
  // to start from. Done is then called before this method returns.
  if (w.closed || !w.lastMouseDown) {
    transfer::Result result;
    result.Err = ErrDragNeedsGesture();
    if (request.Done) request.Done(result);
    return;
  }
  withPool([&] {
    Id obj = send(send(classNamed("OrVoDragSource"), "alloc"), "init");
    auto owned = std::make_unique<macDataSource>();
    macDataSource* src = owned.get();
    src->r = request;
    src->s = this;
    src->obj = obj;
    // Entered before AppKit is involved, because sourceMask and sessionEnded find their state
    // through this map.
    dragSources()[obj] = std::move(owned);
    dataDrag = src;

    Id image = request.Preview.empty() ? 0 : previewImage(request);
    NSSize size{static_cast<double>(request.Width), static_cast<double>(request.Height)};
    // No preview, or one that cannot be encoded, is replaced by a stock image at 32 by 32 points.
    if (image == 0) {
      image = send(classNamed("NSImage"), "imageNamed:", nsString("NSMultipleDocuments"));
      size = {32, 32};
    }
    NSPoint at{request.X, request.Y};
    // One negative coordinate is enough to use the place of the mouse-down instead of the
    // request's point.
    if (request.X < 0 || request.Y < 0) at = location(w.lastMouseDown.get());

    std::vector<Id> dragItems;
    std::string sessionType = macType(transfer::kDragSession);
    int i = 0;
    for (const transfer::Item& item : request.Data.Items()) {
      Id pbItem = send(send(send(classNamed("NSPasteboardItem"), "alloc"), "init"), "autorelease");
      Id provider = send(send(classNamed("OrVoDragProvider"), "alloc"), "init");
      // The provider keeps a copy of the item, which it reads when data is asked for.
      dragProviders().insert_or_assign(provider, macDataProvider{src, item});
      src->providers.push_back(provider);
      std::vector<Id> types;
      for (const transfer::Format& f : item.Formats()) {
        types.push_back(nsString(macType(f)));
        // Promised as well for receivers that know just public.url; provideDragData cuts the list
        // to its first URL for them.
        if (f == transfer::kURIList) types.push_back(nsString(kPublicURL));
      }
      // Added to each item, so offerOf can recognize the session when the drag comes over one of
      // the framework's surfaces.
      types.push_back(nsString(sessionType));
      send(pbItem, "setDataProvider:forTypes:", provider, nsArray(types));
      Id dragItem = send(
          send(send(classNamed("NSDraggingItem"), "alloc"), "initWithPasteboardWriter:", pbItem),
          "autorelease");
      // Fans the items out: the first three are shifted by 0, 3 and 6 points. With at.X 100 and
      // HotX 10 the third frame starts at 100 - 10 + 6 = 96.
      double offset = 3.0 * i++;
      NSRect frame{{at.X - request.HotX + offset, at.Y - request.HotY + offset}, size};
      sendTyped<void(NSRect, Id)>(dragItem, "setDraggingFrame:contents:", frame, image);
      dragItems.push_back(dragItem);
    }
    Id session = send(view.get(), "beginDraggingSessionWithItems:event:source:", nsArray(dragItems),
                      w.lastMouseDown.get(), obj);
    // On success the drag goes on after this method returns, and finish is called later from
    // sessionEnded.
    if (session != 0) {
      src->session = Owned::retained(session);
      send(session, "setAnimatesToStartingPositionsOnCancelOrFail:", boolArg(true));
      return;
    }
    // Set before finish, so the result carries the error and is not reported as canceled. Done
    // runs before StartDataDrag returns in this case.
    src->err = ErrDragNotStarted();
    src->end = w.b.Screen()->CursorPoint();
    finish(src, 0);
  });
}

void surface::CancelDataDrag() {
  if (dataDrag == nullptr) return;
  // Marked here so the result does not depend on Escape being the current event when the session
  // ends. If a drop is accepted after all, finish ignores the mark.
  dataDrag->escaped = true;
  withPool([&] {
    Id escape = nsString("\x1b");
    Id event =
        sendTyped<Id(Word, NSPoint, Word, double, std::int64_t, Id, Id, Id, bool, std::uint16_t)>(
            classNamed("NSEvent"),
            "keyEventWithType:location:modifierFlags:timestamp:windowNumber:context:characters:"
            "charactersIgnoringModifiers:isARepeat:keyCode:",
            kKeyDownType, NSPoint{0, 0}, Word{0}, 0.0, sendInt(w.win, "windowNumber"), Id{0},
            escape, escape, false, static_cast<std::uint16_t>(kEscapeKeyCode));
    // Posted at the front of the queue, ahead of waiting events. The drag is not finished here:
    // Done runs when AppKit ends the session and calls sessionEnded.
    send(send(classNamed("NSApplication"), "sharedApplication"), "postEvent:atStart:", event,
         boolArg(true));
  });
}

void surface::forgetDataDrag() {
  // Cuts the links in both directions, so finish does not touch a surface that is gone. The source
  // stays in dragSources, and Done still runs when the session ends.
  if (dataDrag != nullptr) dataDrag->s = nullptr;
  dataDrag = nullptr;
}

}  // namespace orvo::darwin::backend
