/*
 * Offers transfer data on the general NSPasteboard lazily and reads pasteboard contents back as
 * transfer formats. A write announces types only; AppKit calls provideData for the bytes when a
 * reader asks. While the pasteboard's change count equals the one noted after the last write,
 * Formats, ReadData and Flush work from this process's own source instead of the pasteboard. The
 * sources sit in process-wide state without a lock, so the public methods go through callOnMain,
 * and their work runs in an autorelease pool. A source ends in releaseSource, whether it was
 * replaced, flushed, closed, found stale or finished with by AppKit.
 */
#include "orvo/internal/darwin/backend/system/clipboard.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "base/unicode_space.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/system/image_types.h"
#include "orvo/internal/darwin/backend/system/pasteboard_types.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

BASE_DEFINE_ERROR(ErrCannotWrite, "orvo: cannot write pasteboard items");
BASE_DEFINE_ERROR(ErrCannotPersist, "orvo: cannot persist pasteboard items");
BASE_DEFINE_ERROR(ErrTooLarge, "orvo: clipboard representation exceeds 64 MiB");
BASE_DEFINE_ERROR(ErrCannotConvert, "orvo: cannot convert clipboard image");
BASE_DEFINE_ERROR(ErrChanged, "orvo: clipboard contents changed while reading");
BASE_DEFINE_ERROR(ErrInvalidImage, "orvo: invalid image data");

constexpr std::string_view kFileNamesType = "NSFilenamesPboardType";

// One lazily written content of this process.
struct lazySource {
  Id obj = 0;  // the provider (+1); 0 once released
  // The pasteboard's change count just after the write; a different count later means that the
  // content has been replaced.
  std::int64_t change = 0;
  transfer::Data data;
  std::map<Id, transfer::Item> items;  // by the NSPasteboardItem that offers it
  // Runs at most once, from releaseSource; writeData clears it first when the write fails.
  std::function<void()> released;
};

// Process-wide, main thread only: the current source (the content this
// process last wrote, while it is still on the pasteboard) and every source
// whose provider has not been released, by provider.
struct sources {
  std::shared_ptr<lazySource> current;
  std::map<Id, std::shared_ptr<lazySource>> byProvider;
};

sources& clip() {
  // Allocated once and not freed, so no destructor takes the maps away at exit while a provider
  // callback could still use them.
  static auto* s = new sources();
  return *s;
}

Id pasteboard() { return send(classNamed("NSPasteboard"), "generalPasteboard"); }

std::int64_t changeCount() { return sendInt(pasteboard(), "changeCount"); }

// Takes the source by value: the references it drops may be the last but this.
void releaseSource(std::shared_ptr<lazySource> s) {
  // A source can be released twice, by AppKit's finished callback and by the code that cleared the
  // pasteboard. The zeroed obj makes the second call do nothing.
  if (s->obj == 0) return;
  Id obj = std::exchange(s->obj, 0);
  clip().byProvider.erase(obj);
  if (clip().current == s) clip().current = nullptr;
  // Gives back the +1 from alloc. It is autorelease rather than release because
  // finishedWithProvider gets here from inside a method of this very object.
  send(obj, "autorelease");
  s->data = transfer::Data();
  s->items.clear();
  // The callback is moved out and run last, when the source is already out of clip() and emptied,
  // so a callback that writes to the clipboard again finds consistent state.
  std::function<void()> fn = std::exchange(s->released, nullptr);
  if (fn) fn();
}

// Answers this process's source only while its content is still on the pasteboard. If the write
// left the count at 41 and it is now 42, the source is stale: it is released here, its callback
// runs, and the caller gets null. A mere query can therefore release a source.
std::shared_ptr<lazySource> currentSource() {
  if (clip().current == nullptr) return nullptr;
  if (changeCount() == clip().current->change) return clip().current;
  releaseSource(clip().current);
  return nullptr;
}

// "public.url" and "public.file-url" hold one URL: the first line, trimmed.
std::string firstLine(std::string_view bytes) {
  // Without a newline find gives npos and substr keeps the whole text. With "a\r\nb" the cut
  // leaves "a\r", which trimming reduces to "a".
  return std::string(base::TrimSpace(bytes.substr(0, bytes.find('\n'))));
}

bool oneURLType(std::string_view type) { return type == "public.url" || type == "public.file-url"; }

Id nsText(std::string_view text) { return nsString(text); }

Id dataOf(std::string_view bytes) {
  return nsData({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string textOf(const std::optional<Bytes>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// AppKit calls this when a reader wants the bytes of a type announced by writeData. The provider
// leads to the source and the pasteboard item to the transfer item. If either is unknown, or the
// read fails, no data is set and the reader gets nothing for that type.
void provideData(Id self, Sel, Id, Id item, Id type) {
  auto s = clip().byProvider.find(self);
  if (s == clip().byProvider.end()) return;
  auto it = s->second->items.find(item);
  if (it == s->second->items.end()) return;
  std::string asked = goString(type);
  base::Result<std::string> bytes = it->second.Read(macClipboardFormat(asked));
  if (!bytes) return;
  std::string value = oneURLType(asked) ? firstLine(*bytes) : *bytes;
  send(item, "setData:forType:", dataOf(value), type);
}

void finishedWithProvider(Id self, Sel, Id) {
  auto s = clip().byProvider.find(self);
  if (s != clip().byProvider.end()) releaseSource(s->second);
}

// The formats in a pasteboard's or item's type list: TIFF lists as PNG,
// formats a transfer cannot carry and the drag session are left out.
std::string listedFormat(std::string_view type) {
  std::string format =
      type == "public.tiff" ? std::string(transfer::kPNG) : macClipboardFormat(type);
  // The empty string tells callers to skip the type.
  if (!transfer::ValidFormat(format) || format == transfer::kDragSession) return {};
  return format;
}

std::vector<std::string> typeNames(Id list) {
  std::vector<std::string> out;
  for (Id t : arrayItems(list)) out.push_back(goString(t));
  return out;
}

void addOnce(std::vector<std::string>& list, const std::string& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

void clearPasteboard() {
  send(pasteboard(), "clearContents");
  // Checked after clearContents because AppKit may already have reported the provider as finished,
  // which releases the source and resets current.
  if (clip().current != nullptr) releaseSource(clip().current);
}

// ---- Writing ----

base::Result<void> writeData(const transfer::Data& data, std::function<void()> released) {
  // The provider class must exist before alloc names it below.
  registerClipboardClass();
  bool any = false;
  for (const transfer::Item& item : data.Items()) any = any || !item.Formats().empty();
  // With no format to offer there is no provider that could finish later, so released is called at
  // once after the clearing.
  if (!any) {
    clearPasteboard();
    if (released) released();
    return base::Ok();
  }
  auto s = std::make_shared<lazySource>();
  s->data = data;
  s->released = std::move(released);
  // take() keeps the +1 reference that releaseSource later gives back.
  s->obj = alloc("OrVoClipboardProvider").take();
  // Registered before the items are written, so that a callback arriving during the write finds
  // its source.
  clip().byProvider[s->obj] = s;
  std::vector<Id> pbItems;
  for (const transfer::Item& item : data.Items()) {
    Id pbItem = send(send(send(classNamed("NSPasteboardItem"), "alloc"), "init"), "autorelease");
    s->items.emplace(pbItem, item);
    std::vector<Id> types;
    for (const transfer::Format& f : item.Formats()) {
      // One format may be offered under several pasteboard types; provideData maps the requested
      // type back to the format.
      for (const std::string& t : macClipboardTypes(f)) types.push_back(nsText(t));
    }
    send(pbItem, "setDataProvider:forTypes:", s->obj, nsArray(types));
    pbItems.push_back(pbItem);
  }
  // Releases the previous source. The new one is not current yet, so it is untouched.
  clearPasteboard();
  if (!sendBool(pasteboard(), "writeObjects:", nsArray(pbItems))) {
    // The caller learns of the failure from the error, so the callback is dropped before the
    // release would run it.
    s->released = nullptr;
    releaseSource(s);
    return base::Fail(ErrCannotWrite());
  }
  // If AppKit finished with the provider during the write, the source is already released and must
  // not become current.
  if (s->obj != 0) {
    // Read after writing, so that the count includes the changes made by the clearing and the
    // write itself.
    s->change = changeCount();
    clip().current = s;
  }
  return base::Ok();
}

// ---- Reading ----

std::vector<transfer::Format> formats() {
  if (std::shared_ptr<lazySource> s = currentSource()) return s->data.Formats();
  std::vector<transfer::Format> out;
  for (const std::string& type : typeNames(send(pasteboard(), "types"))) {
    std::string format = listedFormat(type);
    if (format.empty()) continue;
    addOnce(out, format);
    // A file list can also be read as a URI list, so both are reported; readItem files its types
    // under both formats in the same way.
    if (format == transfer::kFileList) addOnce(out, std::string(transfer::kURIList));
  }
  return out;
}

// The types to try for format, among those of the item that map to it.
std::vector<std::string> candidates(const std::string& format,
                                    const std::vector<std::string>& itemTypes) {
  std::vector<std::string> preferred;
  if (format == transfer::kFileList) {
    preferred = {std::string(kFileListType), "public.file-url"};
  } else if (format == transfer::kURIList) {
    preferred = {macType(format), std::string(kFileListType)};
  } else {
    preferred = {macType(format)};
  }
  // Adding the item's own types puts them after the preferred ones, and the loop below drops types
  // the item lacks and repeats. For kFileList and an item with types {X, "public.file-url"} but no
  // kFileListType, the result is {"public.file-url", X}.
  preferred.insert(preferred.end(), itemTypes.begin(), itemTypes.end());
  std::vector<std::string> out;
  for (const std::string& t : preferred) {
    if (std::find(itemTypes.begin(), itemTypes.end(), t) != itemTypes.end()) addOnce(out, t);
  }
  return out;
}

// One type's bytes for format; none to try the next type; an error ends the
// whole read.
base::Result<std::optional<std::string>> readType(Id item, const std::string& type,
                                                  const std::string& format) {
  // This type holds a property list of paths rather than bytes, so the paths are turned into
  // transfer file data, which then produces the asked format.
  if (type == kFileNamesType) {
    std::vector<std::string> paths;
    for (Id p : arrayItems(send(item, "propertyListForType:", nsText(type)))) {
      paths.push_back(goString(p));
    }
    base::Result<transfer::Data> files = transfer::FileData(paths);
    if (!files) return base::Fail(files.error());
    base::Result<std::string> bytes = files->Read(format);
    if (!bytes) return std::optional<std::string>();
    return std::optional<std::string>(*bytes);
  }
  Id data = send(item, "dataForType:", nsText(type));
  if (data == 0) return std::optional<std::string>();
  // The length is checked before goBytes copies the data, so an oversized representation is
  // refused without the copy.
  if (static_cast<std::size_t>(send(data, "length")) > kMaxClipboardRepresentation) {
    return base::Fail(ErrTooLarge());
  }
  std::string bytes = textOf(goBytes(data));
  if (type == "public.file-url") {
    Bytes path =
        filePathURLBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    bytes.assign(path.begin(), path.end());
  }
  // Other text types may use another encoding; stringForType: lets the pasteboard decode them.
  if (format == transfer::kText && type != "public.utf8-plain-text") {
    bytes = goString(send(item, "stringForType:", nsText(type)));
  }
  // listedFormat presents TIFF as PNG, so the promised conversion happens here. A failed one ends
  // the whole read instead of trying the next type.
  if (format == transfer::kPNG && type == "public.tiff") {
    Id rep = send(classNamed("NSBitmapImageRep"), "imageRepWithData:", data);
    Id png = rep == 0 ? 0
                      : send(rep, "representationUsingType:properties:", kPNGFileType,
                             send(classNamed("NSDictionary"), "dictionary"));
    if (png == 0) return base::Fail(ErrCannotConvert());
    bytes = textOf(goBytes(png));
  }
  return std::optional<std::string>(std::move(bytes));
}

// The item's representations of the asked formats; an item without any
// answers none.
base::Result<std::optional<transfer::Item>> readItem(Id item,
                                                     const std::vector<transfer::Format>& asked) {
  std::map<std::string, std::vector<std::string>> byFormat;
  for (const std::string& type : typeNames(send(item, "types"))) {
    std::string format = listedFormat(type);
    if (format.empty()) continue;
    byFormat[format].push_back(type);
    if (format == transfer::kFileList) byFormat[std::string(transfer::kURIList)].push_back(type);
  }
  std::vector<transfer::Representation> reps;
  std::vector<std::string> done;
  for (const transfer::Format& format : asked) {
    // A format asked for twice is read once, at its first position.
    if (std::find(done.begin(), done.end(), format) != done.end()) continue;
    done.push_back(format);
    // A format the item lacks gets an empty type list from byFormat, so the loop does not run and
    // no representation is added.
    for (const std::string& type : candidates(format, byFormat[format])) {
      base::Result<std::optional<std::string>> bytes = readType(item, type, format);
      if (!bytes) return base::Fail(bytes.error());
      if (!bytes->has_value()) continue;
      reps.push_back(transfer::Bytes(format, std::move(**bytes)));
      // The first type that yields bytes wins; the remaining candidates are not read.
      break;
    }
  }
  if (reps.empty()) return std::optional<transfer::Item>();
  return std::optional<transfer::Item>(transfer::NewItem(std::move(reps)));
}

base::Result<transfer::Data> readData(const std::vector<transfer::Format>& asked) {
  // Taken before anything is read and compared at the end: if the count goes from 41 to 42
  // meanwhile, the parts could come from different contents, so the answer is discarded with
  // ErrChanged.
  std::int64_t before = changeCount();
  // An empty request means every format available now. If there are none, the answer is empty data
  // rather than an error.
  std::vector<transfer::Format> wanted = asked.empty() ? formats() : asked;
  if (wanted.empty()) return transfer::Data();
  base::Result<transfer::Data> answer = transfer::Data();
  if (std::shared_ptr<lazySource> s = currentSource()) {
    answer = s->data.Materialize(wanted);
  } else {
    std::vector<transfer::Item> items;
    for (Id item : arrayItems(send(pasteboard(), "pasteboardItems"))) {
      base::Result<std::optional<transfer::Item>> read = readItem(item, wanted);
      if (!read) return base::Fail(read.error());
      if (read->has_value()) items.push_back(std::move(**read));
    }
    // Formats were wanted, but no item on the pasteboard had any of them.
    if (items.empty()) return base::Fail(transfer::ErrRepresentationUnavailable());
    answer = transfer::New(std::move(items));
  }
  if (changeCount() != before) return base::Fail(ErrChanged());
  return answer;
}

// ---- Flush and Close ----

base::Result<void> flush() {
  std::shared_ptr<lazySource> s = currentSource();
  if (s == nullptr) return base::Ok();
  transfer::Data data = s->data;
  // Reading everything first means that a format that cannot be produced fails the flush while the
  // lazy content is still on the pasteboard.
  if (base::Result<transfer::Data> read = data.Materialize(data.Formats()); !read) {
    return base::Fail(read.error());
  }
  // The reads may take time or run other code; if the content was replaced meanwhile, writing now
  // would overwrite the newer one.
  if (currentSource() != s) return base::Fail(ErrChanged());
  std::vector<Id> pbItems;
  for (const transfer::Item& item : data.Items()) {
    Id pbItem = send(send(send(classNamed("NSPasteboardItem"), "alloc"), "init"), "autorelease");
    for (const transfer::Format& f : item.Formats()) {
      for (const std::string& type : macClipboardTypes(f)) {
        base::Result<std::string> bytes = item.Read(macClipboardFormat(type));
        std::string value = bytes ? *bytes : std::string();
        if (oneURLType(type)) value = firstLine(value);
        // Stores the bytes in the item at once, where writeData only names a provider.
        send(pbItem, "setData:forType:", dataOf(value), nsText(type));
      }
    }
    pbItems.push_back(pbItem);
  }
  send(pasteboard(), "clearContents");
  bool written = sendBool(pasteboard(), "writeObjects:", nsArray(pbItems));
  releaseSource(s);
  if (!written) return base::Fail(ErrCannotPersist());
  return base::Ok();
}

void closeSource() {
  if (clip().current == nullptr) return;
  std::shared_ptr<lazySource> s = clip().current;
  send(pasteboard(), "clearContents");
  releaseSource(s);
}

std::string stringFor(std::string_view type) {
  return goString(send(pasteboard(), "stringForType:", nsText(type)));
}

platform::Bytes readImage() {
  // PNG data is returned as it stands; only without it is TIFF converted. Empty bytes mean no
  // image or a failed conversion.
  if (std::optional<Bytes> png =
          goBytes(send(pasteboard(), "dataForType:", nsText("public.png")))) {
    return *png;
  }
  Id tiff = send(pasteboard(), "dataForType:", nsText("public.tiff"));
  if (tiff == 0) return {};
  Id rep = send(classNamed("NSBitmapImageRep"), "imageRepWithData:", tiff);
  if (rep == 0) return {};
  return goBytes(send(rep, "representationUsingType:properties:", kPNGFileType,
                      send(classNamed("NSDictionary"), "dictionary")))
      .value_or(Bytes());
}

}  // namespace

void registerClipboardClass() {
  // The initialiser of a function-local static runs once, which matters because the Objective-C
  // runtime accepts a class name only once.
  static bool registered = [] {
    classDef("OrVoClipboardProvider", "NSObject", {"NSPasteboardItemDataProvider"},
             {
                 method("pasteboard:item:provideDataForType:", &provideData),
                 method("pasteboardFinishedWithDataProvider:", &finishedWithProvider),
             });
    return true;
  }();
  (void)registered;
}

// Runs fn in a pool through callOnMain and hands back its result, or stopped when the function was
// not run. The lambda refers to locals of this call, so callOnMain must not run it after
// returning. fn must return values that own their data, since autoreleased objects end with the
// pool.
template <class T, class F>
T clipboard::onMain(T stopped, F&& fn) {
  std::optional<T> answer;
  b_.callOnMain([&] { answer.emplace(withPool(fn)); });
  return answer ? std::move(*answer) : std::move(stopped);
}

std::vector<std::string> clipboard::AvailableFormats() {
  // These are the raw pasteboard type names, unlike Formats, which maps them to transfer formats.
  return onMain(std::vector<std::string>(), [] { return typeNames(send(pasteboard(), "types")); });
}

void clipboard::Clear() {
  b_.callOnMain([] { withPool(clearPasteboard); });
}

void clipboard::Close() {
  b_.callOnMain([] { withPool(closeSource); });
}

base::Result<void> clipboard::Flush() {
  return onMain<base::Result<void>>(base::Fail(platform::ErrEventLoopStopped()), flush);
}

std::vector<transfer::Format> clipboard::Formats() {
  return onMain(std::vector<transfer::Format>(), formats);
}

base::Result<transfer::Data> clipboard::ReadData(const std::vector<transfer::Format>& asked) {
  return onMain<base::Result<transfer::Data>>(base::Fail(platform::ErrEventLoopStopped()),
                                              [&] { return readData(asked); });
}

std::string clipboard::ReadHTML() {
  return onMain(std::string(), [] { return stringFor("public.html"); });
}

platform::Bytes clipboard::ReadImage() { return onMain(platform::Bytes(), readImage); }

std::string clipboard::ReadText() {
  return onMain(std::string(), [] { return stringFor("public.utf8-plain-text"); });
}

base::Result<void> clipboard::WriteData(const transfer::Data& data,
                                        std::function<void()> released) {
  return onMain<base::Result<void>>(base::Fail(platform::ErrEventLoopStopped()),
                                    [&] { return writeData(data, std::move(released)); });
}

void clipboard::WriteHTML(const std::string& html) {
  // Plain-text readers get the markup itself.
  (void)WriteData(transfer::New({transfer::NewItem({transfer::Bytes("text/html", html),
                                                    transfer::Bytes(transfer::kText, html)})}),
                  nullptr);
}

base::Result<void> clipboard::WriteImage(const platform::Bytes& png) {
  return onMain<base::Result<void>>(
      base::Fail(platform::ErrEventLoopStopped()), [&]() -> base::Result<void> {
        // The image is built only to learn whether the bytes decode. The bytes themselves are
        // written, and the autorelease below balances alloc.
        Id image = send(send(classNamed("NSImage"), "alloc"), "initWithData:", nsData(png));
        if (image == 0) return base::Fail(ErrInvalidImage());
        send(image, "autorelease");
        return writeData(transfer::New({transfer::NewItem({transfer::Bytes(
                             transfer::kPNG, std::string(png.begin(), png.end()))})}),
                         nullptr);
      });
}

void clipboard::WriteText(const std::string& text) {
  // A text copy reports nothing, as the platform contract has it.
  (void)WriteData(transfer::TextData(text), nullptr);
}

}  // namespace orvo::darwin::backend
