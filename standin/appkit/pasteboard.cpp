// NSPasteboard and NSPasteboardItem: the general pasteboard, lazily provided
// item data and the hooks through which tests act as other applications.

#include "standin/appkit/pasteboard.h"

#include <algorithm>

#include "standin/appkit/install.h"
#include "standin/appkit/x11_clipboard.h"
#include "standin/coretext/objects.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Id;
using darwin::ObjectAs;
using darwin::Send;
using darwin::Word;

constexpr std::string_view kFileNamesType = "NSFilenamesPboardType";

class PasteboardItemObject : public darwin::Object {
 public:
  ~PasteboardItemObject() {
    for (Entry& e : entries) {
      darwin::Release(e.data);
      darwin::Release(e.plist);
    }
    darwin::Release(provider);
  }

  struct Entry {
    std::string type;
    Id data = 0;   // retained; 0 until set
    Id plist = 0;  // retained property list; 0 unless set
    bool provided = false;
  };

  Entry* find(std::string_view type) {
    for (Entry& e : entries) {
      if (e.type == type) return &e;
    }
    return nullptr;
  }
  Entry& ensure(std::string type) {
    if (Entry* e = find(type)) return *e;
    entries.push_back(Entry{.type = std::move(type)});
    return entries.back();
  }

  std::vector<Entry> entries;
  Id provider = 0;    // retained
  Id pasteboard = 0;  // the pasteboard the item is on, 0 when on none
};

class PasteboardObject : public darwin::Object {
 public:
  ~PasteboardObject() {
    for (Id item : items) darwin::Release(item);
  }

  std::vector<Id> items;  // retained
  std::int64_t changeCount = 0;
  bool refuseNext = false;
};

Id pooled(Id owned) {
  darwin::Autorelease(owned);
  return owned;
}

Id typesArray(const std::vector<std::string>& types) {
  std::vector<Id> strings;
  for (const std::string& t : types) strings.push_back(pooled(darwin::NewString(t)));
  return pooled(darwin::NewArray(strings));
}

bool isUTF16Type(std::string_view type) {
  return type == "public.utf16-plain-text" || type == "public.utf16-external-plain-text";
}

// UTF-16 in the machine's order (little-endian here) unless a byte-order
// mark says otherwise; the mark is not part of the text.
std::string utf16Text(const std::vector<std::uint8_t>& bytes) {
  bool bigEndian = false;
  std::size_t at = 0;
  if (bytes.size() >= 2 &&
      ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
    bigEndian = bytes[0] == 0xFE;
    at = 2;
  }
  std::u16string units;
  for (; at + 1 < bytes.size(); at += 2) {
    units.push_back(bigEndian ? char16_t(bytes[at] << 8 | bytes[at + 1])
                              : char16_t(bytes[at + 1] << 8 | bytes[at]));
  }
  return coretext::ToUTF8(units);
}

// ---- NSPasteboardItem ----

bool setDataProvider(PasteboardItemObject& item, Id provider, Id types) {
  darwin::Retained(provider);
  darwin::Release(std::exchange(item.provider, provider));
  for (Id type : ObjectAs<darwin::ArrayObject>(types).Items()) {
    item.ensure(darwin::TextOf(type)).provided = true;
  }
  return true;
}

bool itemSetData(PasteboardItemObject& item, Id data, Id type) {
  if (type == 0) return false;
  PasteboardItemObject::Entry& e = item.ensure(darwin::TextOf(type));
  if (data != 0) darwin::Retained(data);
  darwin::Release(std::exchange(e.data, data));
  return true;
}

bool itemSetString(PasteboardItemObject& item, Id string, Id type) {
  std::string text = darwin::TextOf(string);
  Id data = darwin::NewData({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  bool set = itemSetData(item, data, type);
  darwin::Release(data);
  return set;
}

bool itemSetPropertyList(PasteboardItemObject& item, Id plist, Id type) {
  if (type == 0) return false;
  PasteboardItemObject::Entry& e = item.ensure(darwin::TextOf(type));
  if (plist != 0) darwin::Retained(plist);
  darwin::Release(std::exchange(e.plist, plist));
  return true;
}

Id itemTypes(PasteboardItemObject& item) {
  std::vector<std::string> types;
  for (const PasteboardItemObject::Entry& e : item.entries) types.push_back(e.type);
  return typesArray(types);
}

// Data not yet there is asked of the provider now, as AppKit does when a
// reader wants a promised type.
Id itemData(PasteboardItemObject& item, Id type) {
  std::string name = darwin::TextOf(type);
  PasteboardItemObject::Entry* e = item.find(name);
  if (e == nullptr) return 0;
  if (e->data == 0 && e->provided && item.provider != 0) {
    Id provider = darwin::Retained(item.provider);
    Id asked = darwin::NewString(name);
    Send<void>(provider, "pasteboard:item:provideDataForType:", item.pasteboard, item.AsId(),
               asked);
    darwin::Release(asked);
    darwin::Release(provider);
    e = item.find(name);
  }
  if (e == nullptr || e->data == 0) return 0;
  return pooled(darwin::Retained(e->data));
}

Id itemString(PasteboardItemObject& item, Id type) {
  Id data = itemData(item, type);
  if (data == 0) return 0;
  const std::vector<std::uint8_t>& bytes = ObjectAs<darwin::DataObject>(data).Bytes();
  if (isUTF16Type(darwin::TextOf(type))) return pooled(darwin::NewString(utf16Text(bytes)));
  return pooled(darwin::NewString({reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
}

Id itemPropertyList(PasteboardItemObject& item, Id type) {
  PasteboardItemObject::Entry* e = item.find(darwin::TextOf(type));
  if (e == nullptr || e->plist == 0) return 0;
  return pooled(darwin::Retained(e->plist));
}

// ---- NSPasteboard ----

Id generalPasteboard(ClassRec& cls) {
  static Id pasteboard = NewSharedInstance(cls);
  return pasteboard;
}

PasteboardObject& general() {
  return ObjectAs<PasteboardObject>(
      generalPasteboard(*darwin::GetRuntime().FindClass("NSPasteboard")));
}

std::int64_t changeCount(const PasteboardObject& pb) { return pb.changeCount; }

// Only the general pasteboard is X's CLIPBOARD; a dragging pasteboard is not.
bool isGeneral(const PasteboardObject& pb) { return &pb == &general(); }

// The providers of the content that goes hear that they are finished with,
// each once, after the content is gone.
std::int64_t clearContents(PasteboardObject& pb) {
  std::vector<Id> gone = std::exchange(pb.items, {});
  ++pb.changeCount;
  std::vector<Id> providers;
  for (Id item : gone) {
    auto& it = ObjectAs<PasteboardItemObject>(item);
    it.pasteboard = 0;
    if (it.provider != 0 &&
        std::find(providers.begin(), providers.end(), it.provider) == providers.end()) {
      providers.push_back(darwin::Retained(it.provider));
    }
  }
  for (Id item : gone) darwin::Release(item);
  for (Id provider : providers) {
    if (darwin::Responds(provider, "pasteboardFinishedWithDataProvider:")) {
      Send<void>(provider, "pasteboardFinishedWithDataProvider:", pb.AsId());
    }
    darwin::Release(provider);
  }
  return pb.changeCount;
}

void put(PasteboardObject& pb, Id item) {
  ObjectAs<PasteboardItemObject>(item).pasteboard = pb.AsId();
  pb.items.push_back(darwin::Retained(item));
}

bool writeObjects(PasteboardObject& pb, Id objects) {
  if (std::exchange(pb.refuseNext, false)) return false;
  for (Id item : ObjectAs<darwin::ArrayObject>(objects).Items()) {
    if (!darwin::IsInstanceOf<PasteboardItemObject>(item)) return false;
  }
  for (Id item : ObjectAs<darwin::ArrayObject>(objects).Items()) put(pb, item);
  return true;
}

std::vector<std::string> typesOf(const PasteboardObject& pb) {
  std::vector<std::string> types;
  for (Id item : pb.items) {
    for (const PasteboardItemObject::Entry& e : ObjectAs<PasteboardItemObject>(item).entries) {
      if (std::find(types.begin(), types.end(), e.type) == types.end()) types.push_back(e.type);
    }
  }
  return types;
}

Id pasteboardTypes(PasteboardObject& pb) { return typesArray(typesOf(pb)); }

Id pasteboardItems(PasteboardObject& pb) { return pooled(darwin::NewArray(pb.items)); }

// The first item offering the type, else 0.
Id itemWith(PasteboardObject& pb, Id type) {
  std::string name = darwin::TextOf(type);
  for (Id item : pb.items) {
    if (ObjectAs<PasteboardItemObject>(item).find(name) != nullptr) return item;
  }
  return 0;
}

Id pasteboardData(PasteboardObject& pb, Id type) {
  Id item = itemWith(pb, type);
  return item == 0 ? 0 : itemData(ObjectAs<PasteboardItemObject>(item), type);
}

Id pasteboardString(PasteboardObject& pb, Id type) {
  Id item = itemWith(pb, type);
  return item == 0 ? 0 : itemString(ObjectAs<PasteboardItemObject>(item), type);
}

Id pasteboardPropertyList(PasteboardObject& pb, Id type) {
  Id item = itemWith(pb, type);
  return item == 0 ? 0 : itemPropertyList(ObjectAs<PasteboardItemObject>(item), type);
}

Id newItem() { return Send<Id>(darwin::GetRuntime().FindClass("NSPasteboardItem")->AsId(), "new"); }

// Sets the data on the first item, which is made when there is none.
bool pasteboardSetData(PasteboardObject& pb, Id data, Id type) {
  if (pb.items.empty()) {
    Id item = newItem();
    put(pb, item);
    darwin::Release(item);
  }
  return itemSetData(ObjectAs<PasteboardItemObject>(pb.items.front()), data, type);
}

// ---- The pasteboard's methods, which X's CLIPBOARD follows ----

void copyFromOtherApplication(const std::vector<std::vector<PasteboardEntry>>& items);

// What another X program copied since this process last looked replaces the
// content, releasing this process's providers as another application's copy
// does. A provider told so that reads the pasteboard sees the new content.
void takeInX() {
  static bool takingIn = false;
  if (takingIn) return;
  std::optional<std::vector<PasteboardEntry>> copied = XClipboardChanged();
  if (!copied) return;
  takingIn = true;
  std::vector<std::vector<PasteboardEntry>> items;
  if (!copied->empty()) items.push_back(std::move(*copied));
  copyFromOtherApplication(items);
  takingIn = false;
}

std::int64_t readChangeCount(PasteboardObject& pb) {
  if (isGeneral(pb)) takeInX();
  return changeCount(pb);
}

std::int64_t clearByThisProcess(PasteboardObject& pb) {
  std::int64_t count = clearContents(pb);
  if (isGeneral(pb)) XClipboardClaim();
  return count;
}

bool writeByThisProcess(PasteboardObject& pb, Id objects) {
  bool written = writeObjects(pb, objects);
  if (written && isGeneral(pb)) XClipboardClaim();
  return written;
}

bool setDataByThisProcess(PasteboardObject& pb, Id data, Id type) {
  bool set = pasteboardSetData(pb, data, type);
  if (set && isGeneral(pb)) XClipboardClaim();
  return set;
}

Id readTypes(PasteboardObject& pb) {
  if (isGeneral(pb)) takeInX();
  return pasteboardTypes(pb);
}

Id readItems(PasteboardObject& pb) {
  if (isGeneral(pb)) takeInX();
  return pasteboardItems(pb);
}

Id readData(PasteboardObject& pb, Id type) {
  if (isGeneral(pb)) takeInX();
  return pasteboardData(pb, type);
}

Id readString(PasteboardObject& pb, Id type) {
  if (isGeneral(pb)) takeInX();
  return pasteboardString(pb, type);
}

Id readPropertyList(PasteboardObject& pb, Id type) {
  if (isGeneral(pb)) takeInX();
  return pasteboardPropertyList(pb, type);
}

}  // namespace

// The hooks run in a pool of their own, as AppKit's callers run in the event
// loop's: this process's providers may autorelease what they let go.
void CopyAsOtherApplication(const std::vector<std::vector<PasteboardEntry>>& items) {
  copyFromOtherApplication(items);
}

namespace {

void fillPasteboard(PasteboardObject& pb, const std::vector<std::vector<PasteboardEntry>>& items) {
  for (const std::vector<PasteboardEntry>& entries : items) {
    Id item = newItem();
    for (const PasteboardEntry& e : entries) {
      Id data =
          darwin::NewData({reinterpret_cast<const std::uint8_t*>(e.bytes.data()), e.bytes.size()});
      Id type = darwin::NewString(e.type);
      itemSetData(ObjectAs<PasteboardItemObject>(item), data, type);
      darwin::Release(type);
      darwin::Release(data);
    }
    put(pb, item);
    darwin::Release(item);
  }
}

void copyFromOtherApplication(const std::vector<std::vector<PasteboardEntry>>& items) {
  void* pool = darwin::PoolPush();
  PasteboardObject& pb = general();
  clearContents(pb);
  fillPasteboard(pb, items);
  darwin::PoolPop(pool);
}

}  // namespace

Id NewPasteboardOf(const std::vector<std::vector<PasteboardEntry>>& items) {
  Id pb = Send<Id>(darwin::GetRuntime().FindClass("NSPasteboard")->AsId(), "new");
  fillPasteboard(ObjectAs<PasteboardObject>(pb), items);
  return pb;
}

Id NewPasteboardWithItems(Id items) {
  Id pb = Send<Id>(darwin::GetRuntime().FindClass("NSPasteboard")->AsId(), "new");
  writeObjects(ObjectAs<PasteboardObject>(pb), items);
  return pb;
}

void CopyFileNamesAsOtherApplication(const std::vector<std::string>& paths) {
  void* pool = darwin::PoolPush();
  PasteboardObject& pb = general();
  clearContents(pb);
  std::vector<Id> strings;
  for (const std::string& p : paths) strings.push_back(darwin::NewString(p));
  Id list = darwin::NewArray(strings);
  for (Id s : strings) darwin::Release(s);
  Id item = newItem();
  Id type = darwin::NewString(kFileNamesType);
  itemSetPropertyList(ObjectAs<PasteboardItemObject>(item), list, type);
  darwin::Release(type);
  darwin::Release(list);
  put(pb, item);
  darwin::Release(item);
  darwin::PoolPop(pool);
}

std::optional<std::string> PasteAsOtherApplication(std::string_view type) {
  void* pool = darwin::PoolPush();
  Id name = pooled(darwin::NewString(type));
  Id data = pasteboardData(general(), name);
  std::optional<std::string> bytes;
  if (data != 0) {
    const std::vector<std::uint8_t>& b = ObjectAs<darwin::DataObject>(data).Bytes();
    bytes.emplace(b.begin(), b.end());
  }
  darwin::PoolPop(pool);
  return bytes;
}

void RefuseNextPasteboardWrite() { general().refuseNext = true; }

std::int64_t PasteboardChangeCount() { return general().changeCount; }

std::vector<std::string> PasteboardTypes() { return typesOf(general()); }

void DefinePasteboard(darwin::Runtime& rt) {
  ClassBuilder<PasteboardItemObject>(rt, "NSPasteboardItem", "NSObject")
      .Method<&setDataProvider>("setDataProvider:forTypes:")
      .Method<&itemSetData>("setData:forType:")
      .Method<&itemSetString>("setString:forType:")
      .Method<&itemSetPropertyList>("setPropertyList:forType:")
      .Method<&itemTypes>("types")
      .Method<&itemData>("dataForType:")
      .Method<&itemString>("stringForType:")
      .Method<&itemPropertyList>("propertyListForType:");
  ClassBuilder<PasteboardObject>(rt, "NSPasteboard", "NSObject")
      .Method<&readChangeCount>("changeCount")
      .Method<&clearByThisProcess>("clearContents")
      .Method<&writeByThisProcess>("writeObjects:")
      .Method<&readTypes>("types")
      .Method<&readItems>("pasteboardItems")
      .Method<&readData>("dataForType:")
      .Method<&readString>("stringForType:")
      .Method<&readPropertyList>("propertyListForType:")
      .Method<&setDataByThisProcess>("setData:forType:")
      .ClassMethod<&generalPasteboard>("generalPasteboard");
}

}  // namespace standin::appkit
