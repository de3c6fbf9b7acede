/*
 * Keeps the installed handlers and registered hot keys in one mutex-guarded record and plays a key
 * press through them. PressHotKey finds the hot key, copies the matching handlers under the lock
 * and calls them after letting it go; a handler then reads the hot key's id back with
 * GetEventParameter. The refs given to callers are the addresses of the boxed records, and the
 * application target is the address of a field in the shared state.
 */
#include "standin/darwin/carbon.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/error.h"

namespace standin::darwin {
namespace {

constexpr OSStatus kParamErr = -50;

std::atomic<std::uint8_t> gKeyboardType{kKeyboardTypeANSI};

struct Handler {
  EventHandlerProcPtr proc = nullptr;
  std::vector<EventTypeSpec> types;
  void* userData = nullptr;
};

// What a handler receives as its opaque event. It lives on PressHotKey's stack, so the pointer is
// good only until the handler returns.
struct HotKeyEvent {
  std::uint32_t eventClass = 0;
  std::uint32_t eventKind = 0;
  EventHotKeyID id;
};

struct Carbon {
  std::mutex mu;
  // Records are boxed so that their addresses serve as the opaque refs.
  std::vector<std::unique_ptr<Handler>> handlers;
  std::vector<std::unique_ptr<RegisteredHotKey>> hotKeys;
  // Only its address matters: it is the token that identifies the application's event target.
  char applicationTarget = 0;
};

Carbon& getCarbon() {
  // Allocated once and never deleted, so it stays usable while other statics are destroyed at
  // exit.
  static auto* carbon = new Carbon();
  return *carbon;
}

bool handles(const Handler& h, std::uint32_t eventClass, std::uint32_t eventKind) {
  return std::any_of(h.types.begin(), h.types.end(), [&](const EventTypeSpec& t) {
    return t.eventClass == eventClass && t.eventKind == eventKind;
  });
}

}  // namespace

std::vector<RegisteredHotKey> RegisteredHotKeys() {
  Carbon& c = getCarbon();
  std::lock_guard lock(c.mu);
  std::vector<RegisteredHotKey> out;
  for (const auto& k : c.hotKeys) out.push_back(*k);
  return out;
}

bool PressHotKey(std::uint32_t keyCode, std::uint32_t modifiers) {
  HotKeyEvent event{kEventClassKeyboard, kEventHotKeyPressed, {}};
  // Handlers are copied by value, so one that registers a key, unregisters it or resets everything
  // neither deadlocks on the mutex nor changes the list being walked. A reset during the press
  // does not stop the handlers already copied.
  std::vector<Handler> handlers;
  {
    Carbon& c = getCarbon();
    std::lock_guard lock(c.mu);
    auto it = std::find_if(c.hotKeys.begin(), c.hotKeys.end(), [&](const auto& k) {
      return k->keyCode == keyCode && k->modifiers == modifiers;
    });
    if (it == c.hotKeys.end()) return false;
    event.id = (*it)->id;
    // Walking backwards puts the handler installed last at the front of the copy.
    for (auto h = c.handlers.rbegin(); h != c.handlers.rend(); ++h) {
      if (handles(**h, event.eventClass, event.eventKind)) handlers.push_back(**h);
    }
  }
  for (const Handler& h : handlers) {
    if (h.proc(/*callRef=*/nullptr, &event, h.userData) != kEventNotHandledErr) break;
  }
  // True means the hot key was registered, even if no handler was installed or all of them
  // declined.
  return true;
}

void ResetHotKeys() {
  Carbon& c = getCarbon();
  std::lock_guard lock(c.mu);
  c.handlers.clear();
  c.hotKeys.clear();
}

void SetKeyboardType(std::uint8_t type) { gKeyboardType.store(type); }

namespace abi {

void* GetApplicationEventTarget() { return &getCarbon().applicationTarget; }

OSStatus InstallEventHandler(void* target, EventHandlerProcPtr handler, Word numTypes,
                             const EventTypeSpec* list, void* userData, void** outRef) {
  Carbon& c = getCarbon();
  if (target != &c.applicationTarget) {
    base::Fatal(
        "standin: InstallEventHandler on a target other than the application's not implemented");
  }
  // A null list is accepted only together with a count of zero, which installs a handler that
  // matches no event.
  if (handler == nullptr || (numTypes > 0 && list == nullptr)) return kParamErr;
  auto h = std::make_unique<Handler>(Handler{handler, {list, list + numTypes}, userData});
  std::lock_guard lock(c.mu);
  // The ref stays good after the push_back, since moving the unique_ptr moves only the pointer and
  // not the record.
  if (outRef != nullptr) *outRef = h.get();
  c.handlers.push_back(std::move(h));
  return 0;
}

OSStatus RegisterEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers, EventHotKeyID id,
                             void* target, std::uint32_t, void** outRef) {
  Carbon& c = getCarbon();
  if (target != &c.applicationTarget) return kParamErr;
  std::lock_guard lock(c.mu);
  for (const auto& k : c.hotKeys) {
    // Key code and modifiers together must be unique; the same key with other modifiers is a
    // separate hot key.
    if (k->keyCode == keyCode && k->modifiers == modifiers) return kEventHotKeyExistsErr;
  }
  auto k = std::make_unique<RegisteredHotKey>(RegisteredHotKey{keyCode, modifiers, id});
  if (outRef != nullptr) *outRef = k.get();
  c.hotKeys.push_back(std::move(k));
  return 0;
}

OSStatus UnregisterEventHotKey(void* hotKey) {
  Carbon& c = getCarbon();
  std::lock_guard lock(c.mu);
  // The ref is compared and not dereferenced, so null or an unknown pointer simply answers
  // kEventHotKeyInvalidErr.
  auto it = std::find_if(c.hotKeys.begin(), c.hotKeys.end(),
                         [&](const auto& k) { return k.get() == hotKey; });
  if (it == c.hotKeys.end()) return kEventHotKeyInvalidErr;
  c.hotKeys.erase(it);
  return 0;
}

OSStatus GetEventParameter(void* event, std::uint32_t name, std::uint32_t desiredType,
                           std::uint32_t* actualType, Word bufferSize, Word* actualSize,
                           void* outData) {
  if (event == nullptr) return kParamErr;
  const auto* e = static_cast<const HotKeyEvent*>(event);
  if (name != kEventParamDirectObject || desiredType != typeEventHotKeyID) {
    return kEventParameterNotFoundErr;
  }
  // The id is two 32-bit fields, so the buffer needs at least 8 bytes; a larger one is accepted
  // and only its first 8 are written.
  if (outData == nullptr || bufferSize < sizeof(EventHotKeyID)) return kParamErr;
  std::memcpy(outData, &e->id, sizeof(EventHotKeyID));
  if (actualType != nullptr) *actualType = typeEventHotKeyID;
  if (actualSize != nullptr) *actualSize = sizeof(EventHotKeyID);
  return 0;
}

// The stand-in knows three keyboard types: 41 is an ISO keyboard, 42 a JIS
// one, and every other type an ANSI keyboard.
std::uint32_t KBGetLayoutType(std::int16_t keyboardType) {
  if (keyboardType == kKeyboardTypeISO) return kKeyboardLayoutISO;
  if (keyboardType == kKeyboardTypeJIS) return kKeyboardLayoutJIS;
  return kKeyboardLayoutANSI;
}

std::uint8_t LMGetKbdType() { return gKeyboardType.load(); }

}  // namespace abi
}  // namespace standin::darwin
