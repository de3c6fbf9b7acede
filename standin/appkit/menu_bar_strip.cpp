// The menu-bar strip and its pop-up menus on an X display.

#include "standin/appkit/menu_bar_strip.h"

#include <algorithm>
#include <string>
#include <vector>

#include "standin/appkit/appkit.h"
#include "standin/appkit/application.h"
#include "standin/appkit/event.h"
#include "standin/appkit/menu.h"
#include "standin/appkit/status_bar.h"
#include "standin/appkit/strip_canvas.h"
#include "standin/appkit/x11_overlay.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/run_loop_timers.h"

namespace standin::appkit {
namespace {

using darwin::ObjectAt;
using darwin::Send;

// Draws the menu bar as one overlay window and runs its menus as pop-ups. A run-loop observer
// calls redrawStrip before the main loop sleeps, which repaints when the text from description()
// differs from the last one and then rebuilds the slots used for hit testing. Input enters through
// MenuBarStripInput, which sends it to the open pop-up or to the strip by window. openPopup,
// choose and closePopup share the single Popup in state(), so opening a submenu replaces its
// parent. TrackPopUpMenu opens a pop-up too, but pumps events until done is set and hands the
// choice to its caller unperformed.
constexpr int kStripHeight = 25;  // as the screens' visible frames leave it
constexpr int kStatusThickness = 24;
constexpr int kRowHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr double kTextSize = 13;
constexpr std::uint32_t kBarColour = 0xECECEC;
constexpr std::uint32_t kMenuColour = 0xF6F6F6;
constexpr std::uint32_t kEdgeColour = 0xB4B4B4;
constexpr std::uint32_t kTextColour = 0x1E1E1E;
constexpr std::uint32_t kDisabledColour = 0x9A9A9A;
// These match the values of AppKit's control states; an item whose state is neither of the two
// gets no mark in openPopup.
constexpr std::int64_t kStateOn = 1;
constexpr std::int64_t kStateMixed = -1;

// A place in the strip: a main-menu item's title or a status item.
struct Slot {
  // Left edge in strip pixels; a slot covers x up to but not including x + width.
  int x = 0;
  int width = 0;
  Id item = 0;  // borrowed from the main menu or the status bar
};

struct Row {
  Id item = 0;  // borrowed from the menu, which the pop-up retains
  // Rows are measured from the pop-up's top edge, with bottom exclusive, so adjoining rows share
  // no pixel.
  int top = 0;
  int bottom = 0;
  // Worked out once when the pop-up opens; an item enabled or disabled later keeps its look and
  // behaviour until the menu is opened again.
  bool choosable = false;
};

// The one pop-up that can be open; window is 0 while none is. rect is in root-window coordinates,
// whereas the rows and the input it receives are relative to its corner.
struct Popup {
  XWindow window = 0;
  XRect rect;
  Id menu = 0;  // retained
  std::vector<Row> rows;
  bool tracking = false;  // a pop-up call waits for it
  // Set by closePopup and cleared when openPopup assigns a fresh Popup, so moving into a submenu
  // does not end the loop in TrackPopUpMenu.
  bool done = false;
  Id chosen = 0;  // retained
};

// Main thread only.
struct StripState {
  XWindow window = 0;
  std::string shown;  // what the strip shows, to redraw only on a change
  std::vector<Slot> titles;
  std::vector<Slot> statusSlots;
  Popup popup;
};

// Allocated once and not destroyed at exit, so references to it and to its popup stay valid for
// the whole run.
StripState& state() {
  static auto* s = new StripState();
  return *s;
}

// Copies the items into a vector, so callers loop over a snapshot. A zero menu gives an empty
// list, which covers an application without a main menu.
std::vector<Id> itemsOf(Id menu) {
  std::vector<Id> items;
  if (menu == 0) return items;
  auto n = Send<std::int64_t>(menu, "numberOfItems");
  for (std::int64_t i = 0; i < n; ++i) items.push_back(Send<Id>(menu, "itemAtIndex:", i));
  return items;
}

std::string textOf(Id object, std::string_view key) {
  return darwin::TextOf(ObjectAt(object).Get<Word>(key));
}

// A main-menu item's title in the bar: its submenu's, as AppKit shows it.
std::string barTitle(Id item) {
  Id submenu = ObjectAt(item).Get<Word>("submenu");
  std::string title = submenu == 0 ? std::string() : textOf(submenu, "title");
  return title.empty() ? textOf(item, "title") : title;
}

std::vector<Id> shownItems(Id menu) {
  std::vector<Id> out;
  for (Id item : itemsOf(menu)) {
    if (!ObjectAt(item).Get<bool>("hidden")) out.push_back(item);
  }
  return out;
}

struct StatusLook {
  std::string title;
  Id image = 0;  // borrowed
  int imageWidth = 0;
  int imageHeight = 0;
};

// Caps the height at the status bar's 24 pixels but leaves the width as it is: an image of 30 by
// 40 is reported as 30 by 24.
StatusLook statusLook(Id statusItem) {
  Id button = Send<Id>(statusItem, "button");
  StatusLook look{.title = textOf(button, "title"), .image = ObjectAt(button).Get<Word>("image")};
  if (look.image != 0) {
    auto size = ObjectAt(look.image).Get<darwin::CGSize>("size");
    look.imageWidth = static_cast<int>(size.width);
    look.imageHeight = std::min(static_cast<int>(size.height), kStatusThickness);
  }
  return look;
}

// Everything the strip draws, as one text: unchanged text, unchanged strip.
std::string description() {
  // The display width is part of the text because the status items are laid out from the right
  // edge, so a change of width must cause a repaint.
  std::string text = std::to_string(X11Display::Get()->Width());
  Id mainMenu = Send<Id>(SharedApplication(), "mainMenu");
  for (Id item : shownItems(mainMenu)) text += "\n" + barTitle(item);
  text += "\n|";
  for (Id statusItem : StatusItems()) {
    StatusLook look = statusLook(statusItem);
    text += "\n" + look.title + "/" + std::to_string(look.image) + "/" +
            std::to_string(look.imageWidth) + "x" + std::to_string(look.imageHeight);
    if (look.image != 0) text += ObjectAt(look.image).Get<bool>("template") ? "t" : "";
  }
  return text;
}

// Draws the image centred vertically: one 18 high starts at (25 - 18) / 2 = 3. The size on the
// strip comes from look, the source size from pixelSize, so the two may differ.
void drawImage(StripCanvas& canvas, const StatusLook& look, int x) {
  Id pixels = ObjectAt(look.image).Get<Word>("pixels");
  auto pixelSize = ObjectAt(look.image).Get<darwin::CGSize>("pixelSize");
  if (pixels == 0 || pixelSize.width <= 0 || pixelSize.height <= 0) return;
  const std::vector<std::uint8_t>& rgba = darwin::ObjectAs<darwin::DataObject>(pixels).Bytes();
  auto w = static_cast<int>(pixelSize.width);
  auto h = static_cast<int>(pixelSize.height);
  // The pixels take four bytes each, so 36 by 36 needs 5184 bytes; a shorter buffer is skipped
  // rather than read past its end.
  if (rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return;
  canvas.Image(x, (kStripHeight - look.imageHeight) / 2, look.imageWidth, look.imageHeight,
               rgba.data(), w, h, ObjectAt(look.image).Get<bool>("template"), kTextColour);
}

void redrawStrip() {
  StripState& s = state();
  X11Display* x = X11Display::Get();
  std::string now = description();
  if (now == s.shown) return;
  s.shown = now;
  StripCanvas canvas(x->Width(), kStripHeight, kBarColour);
  canvas.Fill(0, kStripHeight - 1, x->Width(), 1, kEdgeColour);
  constexpr int kBaseline = 17;
  s.titles.clear();
  int pen = 12;
  Id mainMenu = Send<Id>(SharedApplication(), "mainMenu");
  for (Id item : shownItems(mainMenu)) {
    std::string title = barTitle(item);
    // Ten pixels of padding on both sides belong to the slot, so they can be clicked too. A title
    // 40 wide gives a slot of 60 from x = 12, its text at 22, and the next slot at 72.
    int width = StripCanvas::TextWidth(title, kTextSize) + 20;
    canvas.Text(pen + 10, kBaseline, title, kTextSize, kTextColour);
    s.titles.push_back({pen, width, item});
    pen += width;
  }
  s.statusSlots.clear();
  int right = x->Width() - 8;
  double screenHeight = PrimaryScreenHeight();
  for (Id statusItem : StatusItems()) {
    StatusLook look = statusLook(statusItem);
    int titleWidth = look.title.empty() ? 0 : StripCanvas::TextWidth(look.title, kTextSize);
    int gap = look.image != 0 && titleWidth > 0 ? 4 : 0;
    // With an image 18 wide and a title of 30, the gap is 4 and the width 52 + 12 = 64. On a
    // display 1000 wide the first item then starts at 1000 - 8 - 64 = 928. An item with neither
    // still gets 8 + 12 = 20 pixels.
    int width = std::max(look.imageWidth + gap + titleWidth, 8) + 12;
    int left = right - width;
    if (look.image != 0) drawImage(canvas, look, left + 6);
    if (titleWidth > 0) {
      canvas.Text(left + 6 + look.imageWidth + gap, kBaseline, look.title, kTextSize, kTextColour);
    }
    s.statusSlots.push_back({left, width, statusItem});
    // The item's window is where the strip draws it, as the system places it.
    MoveStatusItemWindow(statusItem, CGRect{{double(left), screenHeight - kStatusThickness},
                                            {double(width), double(kStatusThickness)}});
    // The next item ends where this one starts, so the first status item is the rightmost.
    right = left;
  }
  XRect rect{0, 0, x->Width(), kStripHeight};
  if (s.window == 0) {
    s.window = ShowOverlay(rect, canvas, "Menu Bar");
  } else {
    RepaintOverlay(s.window, rect, canvas);
  }
}

void beforeWaiting(Id, Word, void*) {
  // Must come first, because redrawStrip uses the X display without checking for one.
  if (!HasDisplay()) return;
  if (Send<Id>(SharedApplication(), "mainMenu") == 0 && StatusItems().empty()) return;
  // Objects autoreleased while the titles and images are read go away with this pool on each pass,
  // not whenever an outer one is drained.
  void* pool = darwin::PoolPush();
  redrawStrip();
  darwin::PoolPop(pool);
}

// Builds the shortcut shown at the right of a row, with modifiers in a fixed order: "q" with
// Option and Command becomes "Alt+Ctrl+Q". An item without a key equivalent gives an empty text,
// even if its mask is set.
std::string keyText(Id item) {
  std::string key = textOf(item, "keyEquivalent");
  if (key.empty()) return key;
  Word mask = ObjectAt(item).Get<Word>("keyEquivalentModifierMask");
  // On X the Control key plays Command, Super plays Control and Alt Option.
  std::string text;
  if ((mask & kFlagControl) != 0) text += "Super+";
  if ((mask & kFlagOption) != 0) text += "Alt+";
  if ((mask & kFlagShift) != 0) text += "Shift+";
  if ((mask & kFlagCommand) != 0) text += "Ctrl+";
  if (key == " ") return text + "Space";
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') key[0] = char(key[0] - 'a' + 'A');
  return text + key;
}

// Does nothing when no pop-up is open. Otherwise it clears the rows, so a Row reference or an
// unretained item must not be used afterwards. rect and tracking keep their values.
void closePopup(Popup& p) {
  if (p.window == 0) return;
  ReleasePointer();
  DestroyOverlay(p.window);
  p.window = 0;
  darwin::Release(p.menu);
  p.menu = 0;
  p.rows.clear();
  p.done = true;
}

// Shows menu's pop-up with its top-left corner at (x, y) of the root window,
// kept on the screen, in place of any open one.
void openPopup(Id menu, int x, int y, bool tracking) {
  Popup& p = state().popup;
  closePopup(p);
  X11Display* display = X11Display::Get();
  std::vector<Id> items = shownItems(menu);
  int width = 160;
  for (Id item : items) {
    int keyWidth = StripCanvas::TextWidth(keyText(item), kTextSize);
    // The 64 leaves room for the mark, the margins and the submenu arrow. A title of 100 with a
    // key text of 40 gives 164 + 64 = 228; short menus stay at 160.
    width = std::max(width, StripCanvas::TextWidth(textOf(item, "title"), kTextSize) + 64 +
                                (keyWidth > 0 ? keyWidth + 24 : 0));
  }
  // The whole Popup is replaced, which also resets done and chosen from the previous one; the
  // retain taken here is given back by closePopup.
  p = Popup{.menu = darwin::Retained(menu), .tracking = tracking};
  int top = 4;
  for (Id item : items) {
    bool separator = ObjectAt(item).Get<bool>("separatorItem");
    int height = separator ? kSeparatorHeight : kRowHeight;
    // A separator is ruled out before MenuItemEnabled is asked. An item, a separator and an item
    // take 4 to 26, 26 to 35 and 35 to 57, for a height of 61.
    p.rows.push_back({item, top, top + height, !separator && MenuItemEnabled(item)});
    top += height;
  }
  int height = top + 4;
  // The inner max keeps the upper bound from falling below 0 when the menu is larger than the
  // display, as std::clamp requires. On a display 1000 wide, a menu of 228 asked for at 900 lands
  // at 772.
  p.rect = {std::clamp(x, 0, std::max(display->Width() - width, 0)),
            std::clamp(y, 0, std::max(display->Height() - height, 0)), width, height};
  StripCanvas canvas(width, height, kMenuColour);
  canvas.Fill(0, 0, width, 1, kEdgeColour);
  canvas.Fill(0, height - 1, width, 1, kEdgeColour);
  canvas.Fill(0, 0, 1, height, kEdgeColour);
  canvas.Fill(width - 1, 0, 1, height, kEdgeColour);
  for (const Row& row : p.rows) {
    darwin::Object& o = ObjectAt(row.item);
    if (o.Get<bool>("separatorItem")) {
      canvas.Fill(8, row.top + kSeparatorHeight / 2, width - 16, 1, kEdgeColour);
      continue;
    }
    std::uint32_t colour = row.choosable ? kTextColour : kDisabledColour;
    int baseline = row.top + 16;
    std::int64_t mark = o.Get<std::int64_t>("state");
    if (mark == kStateOn || mark == kStateMixed) {
      canvas.Text(8, baseline, mark == kStateOn ? "✓" : "–", kTextSize, colour);
    }
    canvas.Text(26, baseline, textOf(row.item, "title"), kTextSize, colour);
    if (o.Get<Word>("submenu") != 0) {
      canvas.Text(width - 18, baseline, "▸", kTextSize, colour);
    } else if (std::string key = keyText(row.item); !key.empty()) {
      canvas.Text(width - 12 - StripCanvas::TextWidth(key, kTextSize), baseline, key, kTextSize,
                  colour);
    }
  }
  std::string title = textOf(menu, "title");
  p.window = ShowOverlay(p.rect, canvas, title.empty() ? "menu" : title + " menu");
  // popupInput counts on presses outside the menu reaching this window, as that is how it notices
  // that the menu should close.
  HoldPointer(p.window);
}

// The user chose item: a submenu opens beside its row; any other item ends
// the menu, performed at once unless a pop-up call waits for it.
void choose(const Row& row) {
  Popup& p = state().popup;
  if (Id submenu = ObjectAt(row.item).Get<Word>("submenu")) {
    // The new pop-up replaces this one but inherits tracking, so a waiting TrackPopUpMenu goes on
    // waiting for a choice in the submenu.
    openPopup(submenu, p.rect.x + p.rect.width - 4, p.rect.y + row.top, p.tracking);
    return;
  }
  // Retained before closePopup, which clears the vector that row refers into and releases the menu
  // holding the item.
  Id item = darwin::Retained(row.item);
  bool tracking = p.tracking;
  closePopup(p);
  if (tracking) {
    // The reference passes to TrackPopUpMenu, which returns it to its caller.
    p.chosen = item;
    return;
  }
  // The pop-up is already closed here, so an action that opens another menu finds the shared state
  // free.
  PerformMenuItem(item);
  darwin::Release(item);
}

const Slot* slotAt(const std::vector<Slot>& slots, int x) {
  for (const Slot& slot : slots) {
    if (x >= slot.x && x < slot.x + slot.width) return &slot;
  }
  return nullptr;
}

void stripPressed(int x, const XInput& in) {
  StripState& s = state();
  // Titles are looked up before status items, so a title wins where the two overlap on a narrow
  // display.
  if (const Slot* title = slotAt(s.titles, x)) {
    if (Id submenu = ObjectAt(title->item).Get<Word>("submenu")) {
      openPopup(submenu, title->x, kStripHeight, false);
    }
    return;
  }
  if (const Slot* status = slotAt(s.statusSlots, x)) {
    // A status item with a menu opens it on the press; one without acts on
    // the release, as its button asks.
    if (ObjectAt(status->item).Get<Word>("menu") == 0) return;
    // Button 3 is the right button in X; other buttons count as the left one.
    Word type = in.detail == 3 ? kRightMouseDown : kLeftMouseDown;
    ClickStatusItem(status->item, type, MacFlagsForX(in.state),
                    CGPoint{status->width / 2.0, kStatusThickness / 2.0});
  }
}

// Counterpart of stripPressed: items with a menu were handled on the press, so only those without
// one act here.
void stripReleased(int x, const XInput& in) {
  const Slot* status = slotAt(state().statusSlots, x);
  if (status == nullptr || ObjectAt(status->item).Get<Word>("menu") != 0) return;
  Word type = in.detail == 3 ? kRightMouseUp : kLeftMouseUp;
  ClickStatusItem(status->item, type, MacFlagsForX(in.state),
                  CGPoint{status->width / 2.0, kStatusThickness / 2.0});
}

void popupInput(const XInput& in) {
  Popup& p = state().popup;
  bool inside = in.x >= 0 && in.y >= 0 && in.x < p.rect.width && in.y < p.rect.height;
  if (in.kind == XInput::ButtonPressed && !inside) {
    bool tracking = p.tracking;
    closePopup(p);
    // A press on another title of the strip opens that menu instead.
    int rootX = p.rect.x + in.x, rootY = p.rect.y + in.y;
    if (!tracking && rootY >= 0 && rootY < kStripHeight) stripPressed(rootX, in);
    return;
  }
  // Rows act on the release, so the button can go down on a title and come up over an item.
  if (in.kind != XInput::ButtonReleased || !inside) return;
  for (const Row& row : p.rows) {
    // Returning at once matters: choose empties or replaces p.rows, so the loop must not go on.
    if (in.y >= row.top && in.y < row.bottom && row.choosable) return choose(row);
  }
}

}  // namespace

void InstallMenuBarStrip() {
  // The static initialiser runs once, so repeated calls add no second observer. The true argument
  // makes the observer repeat; otherwise it would fire for one wait only.
  static bool installed = [] {
    Id observer = darwin::abi::CFRunLoopObserverCreate(0, darwin::kRunLoopBeforeWaiting, true, 0,
                                                       &beforeWaiting, nullptr);
    darwin::MainRunLoop().AddObserver(observer, darwin::kCommonModes);
    darwin::Release(observer);
    return true;
  }();
  (void)installed;
}

bool MenuBarStripInput(const XInput& in) {
  StripState& s = state();
  // Window ids are 0 until something is shown, so input without a window would otherwise match a
  // strip that does not exist yet.
  if (in.window == 0) return false;
  if (s.popup.window != 0 && in.window == s.popup.window) {
    popupInput(in);
    return true;
  }
  if (in.window != s.window) return false;
  if (in.kind == XInput::ButtonPressed) stripPressed(in.x, in);
  if (in.kind == XInput::ButtonReleased) stripReleased(in.x, in);
  return true;
}

Id TrackPopUpMenu(Id menu, Id view) {
  StripState& s = state();
  int x = 0, y = 0;
  PointerPosition(x, y);
  for (const Slot& slot : s.statusSlots) {
    // When view is a status item's button, the slot's left edge and the strip's bottom replace the
    // pointer position.
    if (Send<Id>(slot.item, "button") == view) {
      x = slot.x;
      y = kStripHeight;
    }
  }
  openPopup(menu, x, y, true);
  // Stays valid while submenus open, since they are assigned into the same Popup.
  Popup& p = s.popup;
  ApplicationObject& app = Application();
  // closePopup ends the loop, with or without a choice. The pool inside it frees what one event
  // left behind, even if the menu stays open for long.
  while (!p.done) {
    void* pool = darwin::PoolPush();
    Id event = app.NextEvent(~std::uint64_t{0}, kDistantFuture, "NSEventTrackingRunLoopMode", true);
    if (event != 0) {
      Send<void>(app.AsId(), "sendEvent:", event);
      darwin::Release(event);
    }
    darwin::PoolPop(pool);
  }
  // Moves the retained item out and leaves 0, so the reference is handed over exactly once.
  return std::exchange(p.chosen, 0);
}

}  // namespace standin::appkit
