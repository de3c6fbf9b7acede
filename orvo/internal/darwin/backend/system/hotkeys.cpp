// Global hot keys through Carbon's event manager, and the progress bar drawn
// over the application's Dock icon.

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "base/quote.h"
#include "orvo/internal/accelerator/accelerator.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

// Together with the caller's id this forms the EventHotKeyID given to Carbon at registration,
// which comes back with the press.
constexpr std::uint32_t kSignature = 0x4F72566F;      // 'OrVo'
constexpr std::uint32_t kKeyboardClass = 0x6B657962;  // 'keyb'
constexpr std::uint32_t kHotKeyPressed = 5;
constexpr std::uint32_t kDirectObject = 0x2D2D2D2D;  // '----'
constexpr std::uint32_t kHotKeyIDType = 0x686B6964;  // 'hkid'

// Carbon's virtual key codes by the accelerator parser's key names.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 100> kHotkeyCodes = {{
    {"a", 0x00},          {"s", 0x01},      {"d", 0x02},         {"f", 0x03},
    {"h", 0x04},          {"g", 0x05},      {"z", 0x06},         {"x", 0x07},
    {"c", 0x08},          {"v", 0x09},      {"b", 0x0B},         {"q", 0x0C},
    {"w", 0x0D},          {"e", 0x0E},      {"r", 0x0F},         {"y", 0x10},
    {"t", 0x11},          {"1", 0x12},      {"2", 0x13},         {"3", 0x14},
    {"4", 0x15},          {"6", 0x16},      {"5", 0x17},         {"=", 0x18},
    {"9", 0x19},          {"7", 0x1A},      {"-", 0x1B},         {"8", 0x1C},
    {"0", 0x1D},          {"]", 0x1E},      {"o", 0x1F},         {"u", 0x20},
    {"[", 0x21},          {"i", 0x22},      {"p", 0x23},         {"l", 0x25},
    {"j", 0x26},          {"'", 0x27},      {"k", 0x28},         {";", 0x29},
    {"\\", 0x2A},         {",", 0x2B},      {"/", 0x2C},         {"n", 0x2D},
    {"m", 0x2E},          {".", 0x2F},      {"`", 0x32},         {"Enter", 0x24},
    {"Tab", 0x30},        {"Space", 0x31},  {"Backspace", 0x33}, {"Escape", 0x35},
    {"Delete", 0x75},     {"Home", 0x73},   {"End", 0x77},       {"PageUp", 0x74},
    {"PageDown", 0x79},   {"Insert", 0x72}, {"Left", 0x7B},      {"Right", 0x7C},
    {"Down", 0x7D},       {"Up", 0x7E},     {"F1", 0x7A},        {"F2", 0x78},
    {"F3", 0x63},         {"F4", 0x76},     {"F5", 0x60},        {"F6", 0x61},
    {"F7", 0x62},         {"F8", 0x64},     {"F9", 0x65},        {"F10", 0x6D},
    {"F11", 0x67},        {"F12", 0x6F},    {"F13", 0x69},       {"F14", 0x6B},
    {"F15", 0x71},        {"F16", 0x6A},    {"F17", 0x40},       {"F18", 0x4F},
    {"F19", 0x50},        {"F20", 0x5A},    {"VolumeUp", 0x48},  {"VolumeDown", 0x49},
    {"VolumeMute", 0x4A}, {"Num0", 0x52},   {"Num1", 0x53},      {"Num2", 0x54},
    {"Num3", 0x55},       {"Num4", 0x56},   {"Num5", 0x57},      {"Num6", 0x58},
    {"Num7", 0x59},       {"Num8", 0x5B},   {"Num9", 0x5C},      {"NumDec", 0x41},
    {"NumMult", 0x43},    {"NumAdd", 0x45}, {"NumDiv", 0x4B},    {"NumSub", 0x4E},
}};

// The comparison is exact and case-sensitive, so names must be spelled as the parser gives them. A
// key without an entry, such as "F21", gives nullopt.
std::optional<std::uint32_t> hotkeyCode(std::string_view key) {
  for (const auto& [name, code] : kHotkeyCodes) {
    if (name == key) return code;
  }
  return std::nullopt;
}

// Carbon calls this for a press of any registered hot key; the id stored in the event tells which
// one. No user data is registered, so the backend is found through current(). The id is read only
// when status is 0, since a failed call may leave it unset. Returning 0 tells Carbon that the
// event was handled.
OSStatus hotkeyHandler(void*, void* event, void*) {
  EventHotKeyID id;
  OSStatus status =
      cf().GetEventParameter(event, kDirectObject, kHotKeyIDType, nullptr, sizeof id, nullptr, &id);
  Backend* b = current();
  if (status == 0 && b != nullptr && b->h != nullptr) b->h->HotkeyPressed(static_cast<int>(id.id));
  return 0;
}

// Translates the parser's modifier bits to Carbon's masks, which are combined by OR: Command with
// Shift gives 256 + 512 = 768, Alt alone 2048.
std::uint32_t carbonModifiers(std::uint8_t modifiers) {
  std::uint32_t out = 0;
  if (modifiers & accelerator::kCommand) out |= 256;
  if (modifiers & accelerator::kShift) out |= 512;
  if (modifiers & accelerator::kAlt) out |= 2048;
  if (modifiers & accelerator::kControl) out |= 4096;
  return out;
}

}  // namespace

// Parses the accelerator, translates it to Carbon's numbers, makes sure the handler is installed
// and registers the key. The reference is stored last, so a failure at any step adds nothing to
// hotkeys.
base::Result<void> Backend::RegisterHotkey(int id, const std::string& accelerator) {
  base::Result<accelerator::Accelerator> parsed = accelerator::Parse(accelerator, "darwin");
  if (!parsed) return base::Fail(parsed.error());
  std::uint32_t modifiers = carbonModifiers(parsed->Modifiers);
  std::string key = parsed->Key;
  // The plus sign is typed as Shift and the equals key.
  if (key == "+") {
    // Not key = "=": GCC 12 warns falsely of overlapping copies there once
    // inlined (its bug 105329), and warnings are errors.
    key.assign(1, '=');
    // "CmdOrCtrl+Plus" thus becomes code 0x18 with modifiers 256 | 512 = 768. Using OR keeps the
    // result right when the accelerator names Shift as well.
    modifiers |= 512;
  }
  std::optional<std::uint32_t> code = hotkeyCode(key);
  if (!code) {
    return base::Fail(
        base::Errorf("orvo: key {} cannot be used in a global shortcut", base::Quote(key)));
  }
  const CF& c = cf();
  // One handler serves all hot keys because the event carries the id. The flag is set only after
  // success, so a failed installation is tried again at the next registration.
  if (!hkInstalled) {
    EventTypeSpec spec{kKeyboardClass, kHotKeyPressed};
    void* ref = nullptr;
    OSStatus status = c.InstallEventHandler(c.GetApplicationEventTarget(), &hotkeyHandler, 1, &spec,
                                            nullptr, &ref);
    if (status != 0)
      return base::Fail(base::Errorf("orvo: cannot install hot key handler ({})", status));
    hkInstalled = true;
  }
  void* ref = nullptr;
  OSStatus status = c.RegisterEventHotKey(*code, modifiers,
                                          EventHotKeyID{kSignature, static_cast<std::uint32_t>(id)},
                                          c.GetApplicationEventTarget(), 0, &ref);
  // Carbon refuses, for example, a combination that is already registered, with status -9878.
  if (status != 0) {
    return base::Fail(base::Errorf(
        "orvo: cannot register shortcut {}, it may be used by another application ({})",
        accelerator, status));
  }
  // UnregisterHotkey needs this reference, because Carbon removes a hot key by reference and not
  // by id.
  hotkeys[id] = ref;
  return base::Ok();
}

void Backend::UnregisterHotkey(int id) {
  auto it = hotkeys.find(id);
  // An id whose registration was refused has no entry either, so callers may unregister it without
  // checking.
  if (it == hotkeys.end()) return;
  (void)cf().UnregisterEventHotKey(it->second);
  hotkeys.erase(it);
}

// ---- Dock progress ----

namespace {

// The new box carries the reference from alloc, which the caller has to adopt; addSubview: makes
// the view retain it separately. No frame is set here: updateDockProgress does that on each
// drawing.
Id box(Id view, std::array<int, 4> fill, std::array<int, 4> border, double borderWidth) {
  Id b = send(send(classNamed("NSBox"), "alloc"), "init");
  // Type 4 is NSBoxCustom, the type for which AppKit honours the fill colour, border and corner
  // radius set below.
  send(b, "setBoxType:", Word{4});
  send(b, "setTitlePosition:", Word{0});
  // Components are given as 0 to 255 and AppKit wants 0 to 1: {51, 153, 255, 255} becomes 0.2,
  // 0.6, 1 and opaque.
  auto color = [](std::array<int, 4> c) {
    return sendTyped<Id(double, double, double, double)>(
        classNamed("NSColor"), "colorWithSRGBRed:green:blue:alpha:", c[0] / 255.0, c[1] / 255.0,
        c[2] / 255.0, c[3] / 255.0);
  };
  send(b, "setFillColor:", color(fill));
  send(b, "setBorderColor:", color(border));
  sendTyped<void(double)>(b, "setBorderWidth:", borderWidth);
  sendTyped<void(double)>(b, "setCornerRadius:", 7.0);
  send(view, "addSubview:", b);
  return b;
}

}  // namespace

// An empty mode takes the bar away, "indeterminate" shows a full bar, and any other mode draws
// value as a fraction of the track. Must run inside an autorelease pool, as the messages sent here
// can return autoreleased objects.
void Backend::updateDockProgress(const std::string& mode, double value) {
  Id tile = send(app.load(), "dockTile");
  if (mode.empty()) {
    // Without a bar there is nothing to restore, so a repeated empty mode does not redraw the
    // tile.
    if (!dockProgress.view) return;
    // A nil content view brings back the normal icon. The tile lets go of the view before the
    // backend drops its own references.
    send(tile, "setContentView:", Id{0});
    dockProgress = {};
    send(tile, "display");
    return;
  }
  NSSize size = sendTyped<NSSize()>(tile, "size");
  double w = size.Width;
  // The views are built on the first call and reused until an empty mode drops them. They are
  // added as icon, track, fill, and later subviews draw over earlier ones, so this order keeps the
  // bar above the icon.
  if (!dockProgress.view) {
    NSRect frame{{0, 0}, {w, size.Height}};
    dockProgress.view = Owned::adopt(send(send(classNamed("NSView"), "alloc"), "init"));
    sendTyped<void(NSRect)>(dockProgress.view.get(), "setFrame:", frame);
    dockProgress.icon = Owned::adopt(send(send(classNamed("NSImageView"), "alloc"), "init"));
    sendTyped<void(NSRect)>(dockProgress.icon.get(), "setFrame:", frame);
    send(dockProgress.view.get(), "addSubview:", dockProgress.icon.get());
    dockProgress.track =
        Owned::adopt(box(dockProgress.view.get(), {40, 40, 40, 200}, {160, 160, 160, 255}, 1.5));
    dockProgress.fill =
        Owned::adopt(box(dockProgress.view.get(), {51, 153, 255, 255}, {51, 153, 255, 255}, 0));
    send(tile, "setContentView:", dockProgress.view.get());
  }
  // Set again on each call, so a changed application icon shows up under the bar.
  send(dockProgress.icon.get(), "setImage:", send(app.load(), "applicationIconImage"));
  sendTyped<void(NSRect)>(dockProgress.track.get(), "setFrame:", NSRect{{6, 6}, {w - 12, 14}});
  double fraction = mode == "indeterminate" ? 1 : value;
  // The fill has a minimum width, so at zero it must be hidden or a stub would still show.
  send(dockProgress.fill.get(), "setHidden:", boolArg(fraction <= 0));
  // The minimum of 14 is twice the corner radius of 7, which leaves room for both round ends. On a
  // tile 128 wide the track is 116: 0.5 gives 58, while 0.01 would give 1.16 and is raised to 14.
  sendTyped<void(NSRect)>(dockProgress.fill.get(),
                          "setFrame:", NSRect{{6, 6}, {std::max(14.0, (w - 12) * fraction), 14}});
  // A tile with its own content view is not redrawn by itself; changes appear once display is
  // sent.
  send(tile, "display");
}

}  // namespace orvo::darwin::backend
