// NSBundle, NSAttributedString, Apple events, the document controller,
// NSImage, NSColor and NSToolbar.

#include "standin/appkit/app_services.h"

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>
#include <string>

#include "standin/appkit/install.h"
#include "standin/appkit/pasteboard.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/property_list.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::ObjectAs;
using darwin::Sel;
using darwin::Send;
using darwin::Word;

// ---- NSBundle ----

struct BundleState {
  // The main bundle's folder, worked out from the running executable until SetMainBundle replaces
  // it.
  std::string path;
  // Recorded Info.plist entries as text, searched in order, so the first of two equal keys counts.
  std::vector<std::pair<std::string, std::string>> info;
  // While empty, the identifier is looked up in the Info.plist on disk instead.
  std::string identifier;
};

BundleState& bundleState() {
  static auto* state = [] {
    auto* s = new BundleState();
    std::error_code ec;
    // Follows the link to the running executable and takes its folder. With the error code, a
    // failed read gives an empty path instead of an exception.
    s->path = MainBundleFolderOf(
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string());
    return s;
  }();
  return *state;
}

// Passes a reference the caller owns to the autorelease pool and returns the same id; a caller
// that keeps the object must retain it.
Id autoreleased(Id owned) {
  darwin::Autorelease(owned);
  return owned;
}

// The main bundle, or one that bundleWithPath: opened.
class BundleObject : public darwin::Object {
 public:
  // Makes pathOf read bundleState() rather than path, so the shared object follows a later
  // SetMainBundle.
  bool main = false;
  std::string path;  // when not the main bundle
};

Id mainBundle(ClassRec& cls) {
  // Created on the first call and reused afterwards. The flag is set inside the initialiser, so no
  // caller can see the shared bundle without it.
  static Id bundle = [&] {
    Id b = NewSharedInstance(cls);
    ObjectAs<BundleObject>(b).main = true;
    return b;
  }();
  return bundle;
}

// Any folder opens as a bundle, as it does on the system; anything else gives nil.
Id bundleWithPath(ClassRec& cls, Id path) {
  std::string p = darwin::TextOf(path);
  std::error_code ec;
  // The error code form of is_directory answers false for a path that cannot be examined, so that
  // case gives nil too rather than throwing.
  if (p.empty() || !std::filesystem::is_directory(p, ec)) return 0;
  auto& b = darwin::Make<BundleObject>(cls);
  b.path = std::move(p);
  return autoreleased(b.AsId());
}

// Returns a reference into the bundle or the shared state; the main bundle's text changes when
// SetMainBundle runs, so callers copy it.
const std::string& pathOf(const BundleObject& b) { return b.main ? bundleState().path : b.path; }

Id bundlePath(BundleObject& b) { return autoreleased(darwin::NewString(pathOf(b))); }

// The value of key in the bundle's Contents/Info.plist as it is on disk now
// (autoreleased); nil when there is none.
Id infoPlistValue(const std::string& bundle, Id key) {
  // Opened again on every call, so edits to the file show at once; a file that cannot be opened
  // gives nil.
  std::ifstream in(bundle + "/Contents/Info.plist", std::ios::binary);
  if (!in) return 0;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Id plist = darwin::ReadPropertyList(xml);
  // The root must be a dictionary before it is sent objectForKey:. A plist with another root, such
  // as an array, is released and answers nil.
  if (plist == 0 || !darwin::ObjectAt(plist).IsKindOf("NSDictionary")) {
    if (plist != 0) Send<void>(plist, "release");
    return 0;
  }
  Id value = Send<Id>(plist, "objectForKey:", key);
  // The dictionary holds the value, so it gets its own autoreleased reference before the plist is
  // released; without it the value could be freed together with the dictionary.
  if (value != 0) autoreleased(Send<Id>(value, "retain"));
  Send<void>(plist, "release");
  return value;
}

// For the main bundle the recorded identifier comes first.
Id bundleIdentifier(BundleObject& b) {
  // Bundles opened by path go straight to their own file; the main one does so only while no
  // identifier is recorded.
  if (!b.main || bundleState().identifier.empty()) {
    return infoPlistValue(pathOf(b), darwin::ConstantString("CFBundleIdentifier"));
  }
  return autoreleased(darwin::NewString(bundleState().identifier));
}

// For the main bundle the recorded entries come first.
Id infoValue(BundleObject& b, Id key) {
  if (b.main) {
    std::string name = darwin::TextOf(key);
    for (const auto& [k, v] : bundleState().info) {
      // A recorded entry hides the one on disk even when its text is empty. Keys not recorded fall
      // through to the file.
      if (k == name) return autoreleased(darwin::NewString(v));
    }
  }
  return infoPlistValue(pathOf(b), key);
}

// ---- NSAttributedString ----

Id initAttributed(darwin::Object& self, Id text) {
  self.SetValue("string", text);
  return self.AsId();
}

// ---- Apple events ----

struct AppleEventHandler {
  // Not retained, so the handler object must outlive its registration. Zero means that no handler
  // was found.
  Id handler = 0;
  Sel selector = nullptr;
};

// Guards eventHandlers(), whose entries are keyed by the pair of event class and event id.
std::mutex gEventsMu;
std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, AppleEventHandler>>&
eventHandlers() {
  static auto* handlers =
      new std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, AppleEventHandler>>();
  return *handlers;
}

// Packs four characters with the first in the highest byte: "quit" becomes 0x71756974. The array
// size of 5, four characters and the terminator, rejects other lengths at compile time, and the
// uint8_t casts prevent sign extension.
constexpr std::uint32_t fourCC(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

void setEventHandler(darwin::Object&, Id handler, Sel selector, Word eventClass, Word eventId) {
  std::lock_guard lock(gEventsMu);
  auto key = std::make_pair(std::uint32_t(eventClass), std::uint32_t(eventId));
  // Keeps one handler per class and id: registering the pair again replaces the handler and
  // selector in place.
  for (auto& [k, h] : eventHandlers()) {
    if (k == key) {
      h = {handler, selector};
      return;
    }
  }
  eventHandlers().push_back({key, {handler, selector}});
}

Id sharedEventManager(ClassRec& cls) {
  static Id manager = NewSharedInstance(cls);
  return manager;
}

Id gCurrentAppleEvent = 0;  // owned; nil unless a test plays a launch at login

// Returns a borrowed reference; the next SetLaunchedAsLoginItem releases the event.
Id currentAppleEvent(darwin::Object&) { return gCurrentAppleEvent; }

class DescriptorObject : public darwin::Object {
 public:
  // The factories and setParam each fill a different field, and the others keep their zero or
  // empty defaults.
  std::int32_t int32 = 0;
  std::uint32_t enumCode = 0;
  // Holds at most one retained value per keyword, which setParam maintains and the destructor
  // releases.
  std::vector<std::pair<std::uint32_t, Id>> params;
  ~DescriptorObject() {
    for (auto& [k, v] : params) Send<void>(v, "release");
  }
};

Id descriptorWithInt32(ClassRec& cls, std::int32_t value) {
  Id d = Send<Id>(cls.AsId(), "new");
  ObjectAs<DescriptorObject>(d).int32 = value;
  return autoreleased(d);
}

Id descriptorWithEnum(ClassRec& cls, std::uint32_t code) {
  Id d = Send<Id>(cls.AsId(), "new");
  ObjectAs<DescriptorObject>(d).enumCode = code;
  return autoreleased(d);
}

void setParam(DescriptorObject& d, Id value, std::uint32_t keyword) {
  // Retained before the old value is released, so that setting the value already stored cannot
  // free it in between.
  Send<Id>(value, "retain");
  for (auto& [k, v] : d.params) {
    if (k == keyword) {
      Send<void>(v, "release");
      v = value;
      return;
    }
  }
  d.params.push_back({keyword, value});
}

// The value is borrowed from the descriptor and goes away with it unless retained; a keyword that
// was not set gives nil.
Id getParam(DescriptorObject& d, std::uint32_t keyword) {
  for (auto& [k, v] : d.params) {
    if (k == keyword) return v;
  }
  return 0;
}

std::int32_t int32Value(DescriptorObject& d) { return d.int32; }
std::uint32_t enumCodeValue(DescriptorObject& d) { return d.enumCode; }

// ---- NSDocumentController ----

std::mutex gRecentMu;
// Ordered from the least to the most recently noted. Callers hold gRecentMu while using the
// reference.
std::vector<std::string>& recentDocuments() {
  static auto* recent = new std::vector<std::string>();
  return *recent;
}

Id sharedDocumentController(ClassRec& cls) {
  static Id controller = NewSharedInstance(cls);
  return controller;
}

void noteRecent(darwin::Object&, Id url) {
  std::string text = ObjectAs<darwin::UrlObject>(url).Text();
  std::lock_guard lock(gRecentMu);
  // Removing an equal text first keeps entries unique and moves a repeated document to the end:
  // noting a, b, a leaves b, a.
  std::erase(recentDocuments(), text);
  recentDocuments().push_back(text);
}

void clearRecent(darwin::Object&, Id) {
  std::lock_guard lock(gRecentMu);
  recentDocuments().clear();
}

// ---- NSImage ----

// An image holds a picture only when the bytes decode: PNG through libpng.
// The picture as TIFF data, as AppKit writes it; nil for an image without one.
Id tiffRepresentation(darwin::Object& self) {
  // Only initWithData: sets the pixels here, so an image made another way has no TIFF form.
  Id pixels = self.Get<Word>("pixels");
  if (pixels == 0) return 0;
  // The picture's own pixels, whatever size it is shown at.
  auto size = self.Get<darwin::CGSize>("pixelSize");
  std::string tiff = TiffOf(static_cast<int>(size.width), static_cast<int>(size.height),
                            ObjectAs<darwin::DataObject>(pixels).Bytes());
  Id data =
      darwin::NewData(std::span(reinterpret_cast<const std::uint8_t*>(tiff.data()), tiff.size()));
  darwin::Autorelease(data);
  return data;
}

Id initImageWithData(darwin::Object& self, Id data) {
  const auto& bytes = ObjectAs<darwin::DataObject>(data).Bytes();
  png_image image{};
  // libpng's simplified API checks this field, so it must be set before the first call.
  image.version = PNG_IMAGE_VERSION;
  // The first step reads the header and fills in width and height; empty data is rejected before
  // libpng sees it.
  bool ok = !bytes.empty() && png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
  std::vector<std::uint8_t> pixels;
  if (ok) {
    // The format has to be chosen before PNG_IMAGE_SIZE, which depends on it. RGBA takes 4 bytes a
    // pixel, so a 3 by 2 picture needs 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, and no background is needed because alpha is
    // kept.
    ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  }
  // A failed init gives up the receiver: it frees what libpng still holds, releases the object and
  // returns nil, so the caller must not use the allocated object again.
  if (!ok) {
    png_image_free(&image);
    Send<void>(self.AsId(), "release");
    return 0;
  }
  // Both sizes start equal; setSize: can later change the shown size, while pixelSize keeps
  // describing the stored rows.
  self.SetValue("size", darwin::CGSize{double(image.width), double(image.height)});
  self.SetValue("pixelSize", darwin::CGSize{double(image.width), double(image.height)});
  Id decoded = darwin::NewData(pixels);
  self.SetValue("pixels", decoded);
  // The property has retained the data, so dropping the local reference leaves the image as its
  // owner.
  Send<void>(decoded, "release");
  return self.AsId();
}

// ---- NSColor ----

Id newColor(ClassRec& cls, double r, double g, double b, double a) {
  // Builds the colour through the class that received the message and stores the components as
  // given, without clamping them to 0 to 1.
  Id c = Send<Id>(cls.AsId(), "new");
  darwin::Object& o = darwin::ObjectAt(c);
  o.SetValue("redComponent", r);
  o.SetValue("greenComponent", g);
  o.SetValue("blueComponent", b);
  o.SetValue("alphaComponent", a);
  return autoreleased(c);
}

Id colorWithSRGB(ClassRec& cls, double r, double g, double b, double a) {
  return newColor(cls, r, g, b, a);
}
Id clearColor(ClassRec& cls) { return newColor(cls, 0, 0, 0, 0); }
// A fixed, opaque light grey that does not vary with the theme.
Id windowBackgroundColor(ClassRec& cls) { return newColor(cls, 0.925, 0.925, 0.925, 1); }
// The colour object serves as its own CGColor, so the result lasts only as long as the NSColor
// does.
Id cgColorOf(darwin::Object& self) { return self.AsId(); }

Id initToolbar(darwin::Object& self, Id identifier) {
  self.SetValue("identifier", identifier);
  return self.AsId();
}

}  // namespace

std::string MainBundleFolderOf(const std::string& executableFolder) {
  std::filesystem::path folder(executableFolder);
  std::filesystem::path contents = folder.parent_path();
  std::filesystem::path bundle = contents.parent_path();
  // Checks names only, without touching the disk: "/a/Foo.app/Contents/MacOS" gives "/a/Foo.app",
  // while "/a/bin" comes back unchanged. A trailing slash makes the last name empty, so such a
  // path is not recognised as a bundle.
  if (folder.filename() == "MacOS" && contents.filename() == "Contents" &&
      bundle.extension() == ".app") {
    return bundle.string();
  }
  return executableFolder;
}

void SetMainBundle(std::string path, std::vector<std::pair<std::string, std::string>> info,
                   std::string identifier) {
  // Replaces all three values together, dropping earlier entries. Bundle objects already handed
  // out see the change, and no lock is taken, so no other thread may be reading them meanwhile.
  bundleState() = {std::move(path), std::move(info), std::move(identifier)};
}

void SetLaunchedAsLoginItem(bool loginItem) {
  // Before any event is set this is a message to nil, which does nothing in Objective-C.
  Send<void>(gCurrentAppleEvent, "release");
  gCurrentAppleEvent = 0;
  if (!loginItem) return;
  // The class must already be registered by DefineAppServices, since the result is used without a
  // check.
  ClassRec* cls = darwin::GetRuntime().FindClass("NSAppleEventDescriptor");
  gCurrentAppleEvent = Send<Id>(cls->AsId(), "new");
  Id code = Send<Id>(cls->AsId(), "new");
  ObjectAs<DescriptorObject>(code).enumCode = fourCC("lgit");
  setParam(ObjectAs<DescriptorObject>(gCurrentAppleEvent), code, fourCC("prdt"));
  // setParam took its own reference, so this one is dropped; the event then owns the code and
  // frees it when it goes.
  Send<void>(code, "release");
}

std::pair<bool, int> SendQuitAppleEvent() {
  AppleEventHandler handler;
  {
    std::lock_guard lock(gEventsMu);
    for (const auto& [k, h] : eventHandlers()) {
      // Copies the handler out and lets the block release the lock before the call below, because
      // the handler may register handlers itself and would otherwise deadlock.
      if (k == std::make_pair(fourCC("aevt"), fourCC("quit"))) handler = h;
    }
  }
  // False tells the caller that nobody handles quit, as distinct from a handler that ran and
  // reported 0.
  if (handler.handler == 0) return {false, 0};
  ClassRec* cls = darwin::GetRuntime().FindClass("NSAppleEventDescriptor");
  Id event = Send<Id>(cls->AsId(), "new");
  Id reply = Send<Id>(cls->AsId(), "new");
  darwin::SendSel<void>(handler.handler, handler.selector, event, reply);
  // The handler reports through the reply's error parameter, and a reply without one counts as 0.
  // The number is read before the reply is released, because the reply owns the descriptor.
  Id errn = getParam(ObjectAs<DescriptorObject>(reply), fourCC("errn"));
  int code = errn == 0 ? 0 : ObjectAs<DescriptorObject>(errn).int32;
  Send<void>(event, "release");
  Send<void>(reply, "release");
  return {true, code};
}

std::vector<std::string> RecentDocuments() {
  std::lock_guard lock(gRecentMu);
  return recentDocuments();
}

// Property names here must match the strings that the functions above pass to SetValue and Get.
// Several are read-only to senders, and the init methods fill them through SetValue.
void DefineAppServices(darwin::Runtime& rt) {
  ClassBuilder<BundleObject>(rt, "NSBundle", "NSObject")
      .Method<&bundlePath>("bundlePath")
      .Method<&bundleIdentifier>("bundleIdentifier")
      .Method<&infoValue>("objectForInfoDictionaryKey:")
      .ClassMethod<&mainBundle>("mainBundle")
      .ClassMethod<&bundleWithPath>("bundleWithPath:");
  // NSMutableAttributedString in accessibility.cpp derives from this class and uses its string
  // property.
  ClassBuilder<darwin::Object>(rt, "NSAttributedString", "NSObject")
      .Property<Word>({.name = "string", .hold = Hold::Copy, .readOnly = true})
      .Method<&initAttributed>("initWithString:");
  ClassBuilder<darwin::Object>(rt, "NSAppleEventManager", "NSObject")
      .Method<&setEventHandler>("setEventHandler:andSelector:forEventClass:andEventID:")
      .Method<&currentAppleEvent>("currentAppleEvent")
      .ClassMethod<&sharedEventManager>("sharedAppleEventManager");
  ClassBuilder<DescriptorObject>(rt, "NSAppleEventDescriptor", "NSObject")
      .Method<&setParam>("setParamDescriptor:forKeyword:")
      .Method<&getParam>("paramDescriptorForKeyword:")
      .Method<&int32Value>("int32Value")
      .Method<&enumCodeValue>("enumCodeValue")
      .ClassMethod<&descriptorWithInt32>("descriptorWithInt32:")
      .ClassMethod<&descriptorWithEnum>("descriptorWithEnumCode:");
  ClassBuilder<darwin::Object>(rt, "NSDocumentController", "NSObject")
      .Method<&noteRecent>("noteNewRecentDocumentURL:")
      .Method<&clearRecent>("clearRecentDocuments:")
      .ClassMethod<&sharedDocumentController>("sharedDocumentController");
  ClassBuilder<darwin::Object>(rt, "NSImage", "NSObject")
      .Property<darwin::CGSize>({.name = "size"})
      // The picture's width and height in pixels, which setSize: leaves.
      .Property<darwin::CGSize>({.name = "pixelSize", .readOnly = true})
      .Property<bool>({.name = "template", .getter = "isTemplate"})
      // The picture as RGBA rows (NSData), which drawInRect: draws.
      .Property<Word>({.name = "pixels", .hold = Hold::Retain, .readOnly = true})
      .Method<&initImageWithData>("initWithData:")
      .Method<&tiffRepresentation>("TIFFRepresentation");
  ClassBuilder<darwin::Object>(rt, "NSColor", "NSObject")
      .Property<double>({.name = "redComponent"})
      .Property<double>({.name = "greenComponent"})
      .Property<double>({.name = "blueComponent"})
      .Property<double>({.name = "alphaComponent"})
      .Method<&cgColorOf>("CGColor")
      .ClassMethod<&colorWithSRGB>("colorWithSRGBRed:green:blue:alpha:")
      .ClassMethod<&clearColor>("clearColor")
      .ClassMethod<&windowBackgroundColor>("windowBackgroundColor");
  ClassBuilder<darwin::Object>(rt, "NSToolbar", "NSObject")
      .Property<Word>({.name = "identifier", .hold = Hold::Copy, .readOnly = true})
      .Property<bool>({.name = "showsBaselineSeparator", .initial = true})
      .Method<&initToolbar>("initWithIdentifier:");
}

}  // namespace standin::appkit
