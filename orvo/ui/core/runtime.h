#pragma once

// engine is the toolkit runtime of one window: it owns the element states
// (state.h) found again by id in every build pass, the build context with its
// node arena, and the frame loop that builds, lays out, commits, paints and
// presents. This header holds the engine's record; each part of the frame
// loop lives in its own file (frame.cpp, commit.cpp, scope.cpp, cursor.cpp,
// state_lookup.cpp).
//
//   std::unique_ptr<engine> rt = newRuntime(view, &windowHost);
//   rt->runFrame();   // on every display tick that needs a full frame
//   rt->close();      // when the window is detached
//
// Thread contract: main (UI) thread only. The engine does not own its host.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/platform/text_input.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/access/access.h"
#include "orvo/ui/core/commit.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/frame_stats.h"
#include "orvo/ui/core/frame_steps.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/host/host.h"
#include "orvo/ui/host/web_view.h"
#include "orvo/ui/input/actions.h"
#include "orvo/ui/input/data_drop.h"
#include "orvo/ui/input/focus_bind.h"
#include "orvo/ui/input/keys.h"
#include "orvo/ui/input/value_drag.h"
#include "orvo/ui/layout/layout_fit.h"
#include "orvo/ui/layout/layout_hooks.h"
#include "orvo/ui/layout/layout_scratch.h"
#include "orvo/ui/layout/zindex.h"
#include "orvo/ui/motion/match.h"
#include "orvo/ui/motion/transition.h"
#include "orvo/ui/paint/glyph_batch.h"
#include "orvo/ui/paint/mask.h"
#include "orvo/ui/paint/opaque_box.h"
#include "orvo/ui/paint/paint_parts.h"
#include "orvo/ui/paint/paint_svg.h"
#include "orvo/ui/style/paint_theme.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/text/text_selection.h"
#include "orvo/ui/widgets/toast.h"
#include "orvo/ui/widgets/tooltip.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::text {
class System;
}

namespace orvo::text {
class System;
}

namespace orvo::ui {

// Most cleared states kept for reuse.
inline constexpr size_t kMaxFreeStates = 256;
// The slot table is packed after pruning once it has more than this many
// entries and at most a quarter of them live, so that a walk over it follows
// the states there are rather than the most there ever were.
inline constexpr size_t kPackedSlots = 1024;
// Most build passes of one frame.
inline constexpr int kMaxPasses = 3;
// The engine's cursor while a web view under the pointer chooses its own.
inline constexpr uint8_t kWebViewCursor = 255;

// revealAll's filter of queued ids: 2^12 bits.
inline constexpr int kRevealBitsLog2 = 12;
inline constexpr size_t kRevealWords = (size_t{1} << kRevealBitsLog2) / 64;

// A view function: builds the window's elements under the build context.
using viewFn = std::function<void(context&)>;

class engine;
class textInputAdapter;
struct handleBinding;
struct listFrame;
struct menuState;
struct pathScratch;
// The engine of one window with its view and host (which must outlive the
// engine's use); frames run only once it has both.
std::unique_ptr<engine> newRuntime(viewFn view, host* windowHost);

class engine {
 public:
  engine() : c(*this), owner(newElementOwner(this)) {}
  // Unlinks the window's Context and Services from the host.
  ~engine();
  engine(const engine&) = delete;
  engine& operator=(const engine&) = delete;

  // --- Frame loop (frame.cpp) ---

  // Runs one full frame: up to kMaxPasses build passes, layout, commit,
  // paint and present, then pruning and the end-of-frame bookkeeping.
  // Nothing happens while a frame runs or after close.
  void runFrame();
  // End-of-pass bookkeeping; forgetInput also runs when layout built content
  // that consumed input.
  void endPass();
  void forgetInput();
  // Tears the engine down; inside a frame only marks it, and endFrame closes.
  void close();
  // Runs when any frame ends, however it ends.
  void endFrame();
  // The current time of the engine's clock.
  base::TimePoint now();
  // frameAt once (then cleared) when set, else now.
  base::TimePoint frameTime();
  // Asks the host for a frame unless one is running.
  void requestFrame();
  // Runs the close functions handed over by dropped states, last first.
  void closeDropped();

  // --- Pointer cursor (cursor.cpp) ---

  // Chooses the cursor from the press, scroll bars and hovered elements and
  // sends it to the host when it changed.
  void updateCursor();
  // Whether the pointer is over a shown scroll bar of the element id.
  bool overScrollbar(uint64_t id);

  // --- Commit of the laid-out tree (commit.cpp) ---

  // Commits the laid-out tree into element states; once per full frame.
  void commit(node* root, float width, float height);
  // Commits n and its subtree; invisible when an ancestor is, clipped to clip
  // (window space).
  void commitElement(node* n, bool invisible, Rect clip);
  // Commits n's subtree as the last commit did when the layout memo found it
  // unchanged for the commit and nothing around it moved; false when it must
  // be walked (commit.cpp).
  bool skipCommit(node& n, state& st, bool invisibleAbove, const Rect& clip, uint32_t prevFrom);
  // Layout transitions, exits or shared-element flights that move elements
  // after the layout pass.
  bool motionAround() const;
  // Starts or ends a lifted subtree; returns the whole window.
  Rect lift();
  // The length of this commit's hit list so far, and its next region. While
  // the list only repeats the last commit's from its start, it is left there
  // rather than copied (hitsShared); ownHits makes it a list of its own,
  // before anything that reads or reorders it as one.
  uint32_t hitsLength() const { return hitsShared ? hitsSame : static_cast<uint32_t>(hits.size()); }
  void addHit(const hit& h);
  void ownHits();
  // Appends the regions gathered under lifted elements, which go above the
  // rest (at the overlay, or at the end of the commit).
  void appendLifted();

  // --- Embedded web views and native glass (web_view.cpp) ---

  // Notes n's web view for this frame's placements; inert when n is not
  // shown, clip the window-space clip n is committed in.
  void noteWebView(node& n, bool inert, Rect clip);
  // This frame's placements from the notes; the first shown place of each
  // web view wins.
  const std::vector<placedWebView>& webViewPlacements();
  // After presenting: hands the placements to the host, unless this frame
  // and the last sent list have none.
  void placeWebViews();
  // Asks n's material for a native glass pane, where the window can show
  // one and the user has not turned transparency down.
  void noteGlass(node& n, bool inert, Rect clip);
  // Notes n's native glass pane for this frame.
  void noteNativeGlass(node& n, bool inert, Rect clip, const NativeGlassSpec& spec);
  // After the web views: hands the glass panes to the host, unless this
  // frame and the last sent list have none.
  void placeNativeGlass();
  // A press of button at window point (x, y) inside an embedded web view.
  void webViewPress(int button, float x, float y);
  // A key that the web view v did not handle; Tab is ignored (it arrives as
  // webViewTabOut).
  void webViewKey(const std::shared_ptr<WebView>& v, platform::Modifiers mods, platform::Key key,
                  platform::Key physical, bool repeat);
  // Tab or Shift-Tab left the web view v.
  void webViewTabOut(const std::shared_ptr<WebView>& v, bool backwards);

  // --- Focus scopes (scope.cpp) ---

  // Enters n's focus scope during the commit; returns the scope to restore.
  focusScope enterScope(node* n);
  // Arranges the Tab order and keeps focus inside the active modal.
  void arrangeFocus();
  // Moves the Tab stops of each popover right after the element it is
  // attached to (nested popovers after their own anchors); the rest keeps
  // its commit order.
  void placePopovers();

  // --- Element states (state_lookup.cpp) ---

  // The state of id for the current pass, created (or reused from `free`)
  // when the id has none. duplicate is true when the id was already looked up
  // in this pass. The pointer stays valid until the state is pruned. hint is
  // the slot the id's state probably has (from the last build's links); when
  // it holds the id, the lookup hashes nothing.
  // The hinted lookup, which nearly every element of a steady build takes,
  // reads the slot table alone, and is defined here so that the build
  // inlines it.
  std::pair<state*, bool> lookState(uint64_t id, uint32_t hint = kNoSlot) {
    if (hint < slots.size() && slots[hint].id == id && slots[hint].st != nullptr) [[likely]] {
      lookups.hinted++;
      return {slots[hint].st, lookedUp(slots[hint], /*made=*/false)};
    }
    return lookStateByID(id);
  }
  // The slot of st, the state lookState just answered for hint; reads st
  // only when the lookup did not take the hint.
  uint32_t slotOf(const state* st, uint32_t hint) const {
    return slotHolding(hint, st) != nullptr ? hint : st->slot;
  }
  // The slot of the state of the element that came right after the one of
  // state `from` in slot `fromSlot` in the last build (sibling), or first
  // under it (!sibling); kNoSlot when unknown. It and linkSlot run for every
  // element built: defined here, so that the build inlines them.
  uint32_t slotHint(const state* from, uint32_t fromSlot, bool sibling) const {
    const stateSlot* s = slotHolding(fromSlot, from);
    if (s == nullptr) return kNoSlot;
    return sibling ? s->next : s->first;
  }
  // Records that the element in slot `to` came right after the one of
  // `from` (sibling) or first under it (!sibling), for the next build's
  // hints.
  void linkSlot(const state* from, uint32_t fromSlot, bool sibling, uint32_t to) {
    if (stateSlot* s = slotHolding(fromSlot, from)) (sibling ? s->next : s->first) = to;
  }
  // Whether every state has a slot, so that walks over all states can go
  // through the dense table (states put in the map by hand have none).
  bool allSlotted() const { return slots.size() - freeSlots.size() == states.size(); }
  // Calls fn(state&) for every state: through the slot table when all have a
  // slot, else through the map. fn must not add or drop states.
  template <typename Fn>
  void eachState(Fn&& fn) {
    if (allSlotted()) {
      for (stateSlot& s : slots)
        if (s.st != nullptr) fn(*s.st);
      return;
    }
    for (auto& [id, owned] : states) fn(*owned);
  }
  // Calls fn(state&) for every state built in the current pass, telling
  // them apart in the slot table so that no other state is read. fn must not
  // add or drop states.
  template <typename Fn>
  void eachBuiltState(Fn&& fn) {
    if (allSlotted()) {
      for (stateSlot& s : slots)
        if (s.st != nullptr && builtNow(s)) fn(*s.st);
      return;
    }
    for (auto& [id, owned] : states)
      if (builtInPass(*owned)) fn(*owned);
  }
  // Drops st at once: removed from the map, its close functions handed to
  // closing, cleared and recycled. st is invalid afterwards.
  void dropState(state* st);
  // Drops every state not built in the final pass of the current frame,
  // unless the router keeps it (kept, followed through page ids).
  void prune();
  // Reports two elements of one pass sharing the keyed id, once per id.
  void duplicateKey(uint64_t id, const Key& key);

  // Close functions handed over by dropped states, waiting to be run by the
  // closing of element-local values.
  std::vector<closeFn>& pendingCloses() { return closeQueue_; }

  // Every state by id: the owner of the records, and the index for lookups
  // by id (input, focus, queries) and for elements the slot links miss.
  std::unordered_map<uint64_t, std::unique_ptr<state>> states;
  // The slot table (stateSlot): an entry per state made by lookState, and the
  // free entries, reused first.
  std::vector<stateSlot> slots;
  std::vector<uint32_t> freeSlots;
  // The entry of `slot` when it holds st, a state; null otherwise.
  const stateSlot* slotHolding(uint32_t slot, const state* st) const {
    return st != nullptr && slot < slots.size() && slots[slot].st == st ? &slots[slot] : nullptr;
  }
  stateSlot* slotHolding(uint32_t slot, const state* st) {
    return const_cast<stateSlot*>(std::as_const(*this).slotHolding(slot, st));
  }
  // Whether the slot's state was built in the current pass.
  bool builtNow(const stateSlot& s) const { return s.seen == frame && s.pass == pass; }
  // The slot table's entry of st; null for a state without one (put in the
  // map by hand and not built yet, or an exit's copy).
  const stateSlot* slotEntry(const state& st) const { return slotHolding(st.slot, &st); }
  stateSlot* slotEntry(const state& st) { return slotHolding(st.slot, &st); }
  // The frame in which st's element was last built, 0 for never; whether it
  // was built in the current pass; and its frame and pass as they were
  // before its latest lookup (0 for a state made by that lookup).
  uint64_t seenOf(const state& st) const {
    const stateSlot* s = slotEntry(st);
    return s != nullptr ? s->seen : 0;
  }
  bool builtInPass(const state& st) const {
    const stateSlot* s = slotEntry(st);
    return s != nullptr && builtNow(*s);
  }
  uint64_t lookedSeenOf(const state& st) const {
    const stateSlot* s = slotEntry(st);
    return s != nullptr ? s->lookedSeen : 0;
  }
  // Sets the frame and pass in which st was last built.
  void noteBuilt(state& st, uint64_t seen, int pass) {
    if (stateSlot* s = slotEntry(st)) {
      s->seen = seen;
      s->pass = pass;
    }
  }
  // Marks that st holds a drag offer (drag value or function, acceptance,
  // data source or target) made in this pass, which its next lookup drops.
  void holdDragOffer(state& st) {
    if (stateSlot* s = slotEntry(st)) s->dragHeld = true;
  }
  // How lookState found its states: through a hint, by hashing the id, or
  // not at all (made). Counts only grow.
  struct {
    uint64_t hinted = 0, hashed = 0, made = 0;
  } lookups;
  std::vector<std::unique_ptr<state>> free;  // at most kMaxFreeStates
  uint64_t frame = 0;                        // advanced once per frame
  int pass = 0;                              // 0, 1 or 2 within the frame
  std::unordered_set<uint64_t> kept;         // ids the in-window router keeps alive
  std::unordered_set<uint64_t> dupKeys;      // ids already reported as duplicated
  uint64_t epoch = 0;                        // pass generation

  context c;  // the build context and node arena
  // The owner of this engine's element handles (replaced at generation wrap).
  elementOwner* owner;
  // States with value-input marks to clear at the next pass; typing ones
  // move to typedInputs.
  std::vector<state*> notices;
  std::vector<state*> typedInputs;

  // --- Layout (layout*.cpp, flex.cpp, grid.cpp); it also reads text, gen,
  // consumed, animating and contentZoom below ---
  layoutHooks hooks;      // neighbours' parts of the pass
  uint64_t laySeq = 0;    // layoutBox calls, all frames
  uint64_t computed = 0;  // boxes computed rather than replayed
  uint64_t layouts = 0;   // layout passes
  uint64_t layGen = 0;    // text generation of the last pass
  bool layGenOK = false;
  bool late = false;            // elements were created during layout
  std::unique_ptr<fitter> fit;  // windows sized by their content
  std::vector<revealAsk> revealIDs;
  flexScratch flex;
  gridScratch grid;

  // --- Motion and scrolling (scroll.cpp, wheel.cpp, snap.cpp, zindex.cpp) ---
  std::vector<uint64_t> wheeling;  // containers with a wheel or reveal glide
  std::vector<uint64_t> snapping;  // containers with snap work
  // revealAll's queue sorted by id with each entry's queue position, and the
  // element found for each entry; reused every frame.
  std::vector<std::pair<uint64_t, size_t>> revealSorted;
  std::vector<node*> revealFound;
  std::array<uint64_t, kRevealWords> revealBits{};  // a filter of the queued ids
  zScratch z;

  // References to states that pruning must forget when it drops them.
  state* scrollDrag = nullptr;
  state* endedPress = nullptr;  // the press that ended (pressEnded)

  // The window's Context, handed to view functions; its link is cleared by
  // close, so copies kept anywhere turn invalid with the window.
  Context publicContext;
  std::shared_ptr<engineLink> link;  // none for an engine made without newRuntime

  // --- Window, view and display list ---
  viewFn view;
  ui::host* host = nullptr;
  orvo::text::System* text = nullptr;  // the process's text system
  scene::Scene scene;                  // the display list of the last frame
  std::vector<uint8_t> iconCanvas;     // RGBA scratch icons are drawn into
  std::shared_ptr<pathScratch> paths;  // path painting's scratch, made on first use
  pictureCache pictures;               // SVG pictures by document, size and colour
  maskCache masks;                     // clip masks and mask-layer images
  frameSteps steps;                    // passes owned by other toolkit parts
  base::Clock* clock = &base::RealClock();
  float contentZoom = 0;  // 0 or 1: no zoom
  bool zoomChanged = false;
  TitleBar titleBar;
  bool vibrancy = false;
  float painted[3] = {0, 0, 0};  // width, height, scale of the last frame
  uint64_t gen = 0;              // text generation of the last frame
  base::TimePoint frameAt;       // a delayed tick's due time, once

  // --- Frame life ---
  // Read by Context::Valid from any thread; written on the UI thread.
  std::atomic<bool> inFrame{false};
  // Written on the UI thread, read by Services on any thread.
  std::atomic<bool> closed{false};
  bool closing = false;   // close asked while a frame ran
  bool consumed = false;  // the view consumed input in this pass
  bool animating = false;
  bool input = false;
  bool repainting = false;
  base::TimePoint repaintAt;
  float repaintRate = 0;
  bool repaintFull = false;
  bool untracked = false;
  bool redraw = false;
  base::TimePoint repaintDue;  // when a pending repaint is due; zero = none
  int passes = 0;              // build passes of the last frame
  // Callbacks run after the view in every pass, in registration order.
  std::vector<std::function<void()>> afterBuild;
  // Callbacks run once the frame has been presented (AfterFrame), in
  // registration order; a frame whose window closed drops them.
  std::vector<std::function<void()>> afterFrame;
  // Set by motion: this frame built elements with exit motions (keep the
  // frame's nodes one more frame), some of them in the overlay.
  bool exitsBuilt = false;
  bool overlayExits = false;
  // Layout transitions and exits (transition.cpp), made by the first layout
  // step.
  std::unique_ptr<transitionSet> transitions;
  // The shared-element manager (match.cpp), made by the first transition
  // with a match key or scaled content.
  std::unique_ptr<matcher> matches;

  // --- Input and focus (read and written by interaction) ---
  state* pressed = nullptr;  // the pressed element's state
  inputHandler pressLost;    // handler of a press whose element stopped handling input
  float pressLostX = 0, pressLostY = 0;
  float pointerX = 0, pointerY = 0;  // window points, divided by the zoom
  bool pointerIn = false;            // the pointer is over the surface
  platform::PointerKind pointerType = platform::PointerMouse;
  float pressure = 0;          // 0 while no button is held
  uint8_t buttons = 0;         // held buttons, bit n for button n
  bool pressureMoved = false;  // the last move changed the pressure
  platform::Modifiers mods = platform::ModNone;
  int pressButton = 0, pressClicks = 0;  // of the current press
  int downing = 0;                       // depth of press handling in progress
  std::vector<std::pair<int, int>> ups;  // (button, clicks) released during a press
  // Click-count rebasing: the element of the last press (id), that of the
  // press before it (prev), and what the platform's count is reduced by.
  struct {
    uint64_t id = 0, prev = 0;
    int base = 0;
  } lastPress;
  uint64_t focused = 0;        // id of the focused element
  base::TimePoint blinkStart;  // when the caret blink last restarted
  bool windowFocused = true;
  // The text-input state last handed to the host (text_routing.cpp).
  platform::TextInputState ime;
  // The adapter in ime.Client, kept alive until another state is handed
  // over: the platform may call it after its element is gone.
  std::shared_ptr<textInputAdapter> imeAdapter;
  bool focusVisible = false;  // focus is shown (it came from the keyboard)
  bool focusRead = false, activeRead = false, keysRead = false, withinRead = false;
  bool leftRead = false;  // the view asked whether focus left an element
  uint64_t leftSaw = 0;
  uint64_t focusFrom = 0;
  std::vector<uint64_t> clickLater;  // ids whose click is added at the end of the pass
  // Hooks lists install on first use (list_*.cpp): the context-menu row
  // choice over the ids under the pointer, and the drag-select auto-scroll
  // run before each frame's build passes; the cell click and the cell hit
  // test of cell-select lists (clickCell, cellHit), which a table view may
  // replace.
  std::function<void(engine&, const std::vector<uint64_t>&, float, float)> listMenu;
  std::function<void(engine&)> listDrag;
  std::shared_ptr<menuState> menus;  // element menus (menu_engine.cpp), made on first use
  std::function<void(listFrame&, int, float, float)> cellClick;
  std::function<bool(listFrame&, int, float, float)> cellInBlock;
  std::unique_ptr<valueDrag> drag;  // the current value or system drag
  uint64_t pressDragger = 0;        // the drag source that takes the press over once it moves
  // A data drag hovering over the window: a copy of its last event.
  std::shared_ptr<platform::DataDragEvent> incoming;
  uint64_t dataOver = 0;  // the data target under the pointer, 0 none
  uint64_t dropOver = 0;  // the file-drop target under the pointer, 0 none
  // The formats last declared droppable, and the list the next set is built in.
  std::vector<transfer::Format> dropFormats, dropScratch;
  std::vector<uint64_t> downs;            // ids under the presses since the last pass ended
  std::vector<action> actions;            // registered in this pass (actions.h)
  std::vector<shortcutReg> regs;          // registrations in force for this frame's keys
  std::vector<shortcutReg> nextRegs;      // registrations of this pass, for the next frame
  std::vector<shortcutReg> delivered;     // chords delivered to this pass
  std::vector<shortcutReg> unrouted;      // delivered chords no element took
  bool shortcutRepeat = false;            // the latest claimed chord came from key repeat
  std::vector<keyEvent> keys;             // chords waiting for routing, in arrival order
  std::vector<keyEvent> retried;          // chords routed again at the next frame start
  std::vector<heldKey> keysHeld;          // keys held down, in press order
  std::vector<platform::Key> byPosition;  // held chord keys known only by their place
  std::vector<uint64_t> keyChain;         // scratch: the focus chain while routing
  std::unordered_map<uint64_t, uint64_t> openers;  // element id -> id of its opener
  tooltipRecord tooltips;                          // which tooltip shows (tooltip.cpp)
  toastRecord toasts;                              // the toasts kept and shown (toast.cpp)
  std::vector<uint64_t> hover;                     // ids of the hovered elements, outermost first
  std::vector<uint64_t> chain;                     // spare buffer of the next hover chain
  uint8_t cursor = 0;           // last sent to the host; kWebViewCursor while a web view owns it
  uint64_t unhandledKinds = 0;  // surface kinds already reported as not handled, bit per kind

  // --- Commit (commit.cpp) and focus scopes (scope.cpp) ---
  std::vector<hit> hits, liftHits;
  // The last commit's hit list, from which a skipped subtree's regions are
  // taken; whether that commit's recorded ranges still index it (no
  // region was moved after it was added), and what the commit started from.
  std::vector<hit> prevHits;
  // This commit's list is prevHits' first hitsSame regions, not yet copied:
  // an unchanged page repeats the last list, and copying it was the one
  // part of a skipped subtree's commit that grew with the subtree.
  bool hitsShared = false;
  uint32_t hitsSame = 0;
  uint64_t commits = 0;        // commits run
  uint64_t hitsValidAt = 0;    // the commit whose hit ranges are valid, 0 none
  bool hitsMoved = false;      // this commit moved regions after adding them
  bool skipping = false;       // this commit may skip unchanged subtrees
  uint64_t commitLayouts = 0;  // the layout pass the last commit followed
  uint64_t focusedAtCommit = 0;
  float ringAtCommit = -1;  // the focus ring's reach at the last commit
  // Where the subtree being committed starts in the last commit's list
  // (kNoHits: unknown) and in this one's.
  uint32_t prevBase = 0, curBase = 0;
  uint64_t commitWalked = 0;   // elements the last commit walked
  uint64_t commitSkipped = 0;  // unchanged subtrees it skipped
  bool lifting = false;
  std::vector<node*> posed;
  Rect maxButton, maxSent;
  std::vector<uint64_t> focusOrder;
  std::vector<focusScope> focusScopes;  // parallel to focusOrder
  uint64_t modal = 0;                   // the active modal element
  uint64_t modalLayer = 0;              // the overlay layer holding it
  focusScope commitScope;
  uint64_t commitPage = 0;
  bool commitHidden = false;
  int observers = 0;
  std::vector<webPlace> webPlaces;                    // noted by this frame's commit
  std::vector<placedWebView> webOut;                  // this frame's placements, storage reused
  bool webShown = false;                              // the last list sent was not empty
  std::vector<platform::GlassPlacement> glassPlaces;  // noted by this frame's commit
  bool glassShown = false;                            // the last list sent was not empty
  std::unordered_map<uint64_t, groupInfo> groups;
  std::unordered_map<uint64_t, uint64_t> memberOf;       // focus-order element -> its group
  std::unordered_map<uint64_t, uint64_t> groupLast;      // group -> its member focused last
  std::vector<std::unique_ptr<focusField>> focusFields;  // FocusBind's, in creation order
  bool inkStale = false;
  float winW = 0, winH = 0;  // the window size of the commit

  // --- Painting (paint*.cpp, ink.cpp, scrollbar.cpp) ---
  paintTheme paintLook;   // the theme values painting reads
  measureRing measuring;  // spans measured and drawn by draw callbacks (rich_text.cpp)
  bool noCull = false;    // culling by ink switched off for this window
  uint64_t paints = 0;    // paint passes run
  uint64_t culled = 0;    // subtrees skipped by their ink
  // The thumb drag in progress on `scrollDrag`: the content size when it
  // started and its axis (set by the drag, read by bar painting).
  double dragContentW = 0, dragContentH = 0;
  bool dragHorizontal = false;
  float dragStart = 0;  // the pointer along the bar at the press
  double dragFrom = 0;  // the offset at the press
  glyphBatch glyphRun;  // lent to text painting; empty between lines
  // Glyph images text fills asked of the text system and fills copied from
  // their kept records (glyph_replay.h), never reset.
  uint64_t glyphsAsked = 0;
  uint64_t fillsCopied = 0;
  // Set for a paint that must ask for every glyph it shows: a copied fill
  // marks none of its glyphs as used, and MakeRoom keeps only those.
  bool copyFillsOff = false;
  // Lent to each paint pass's painter and handed back emptied, so that a
  // steady frame allocates nothing for them.
  std::vector<opaqueBox> under;
  std::vector<scene::Rect> holes;
  paintParts parts;  // recorded draw callbacks (repaint.cpp)

  // --- Window host, pacing, zoom and statistics (pacing.cpp, zoom.cpp) ---

  // A display tick: held, skipped, a repaint-only frame or a full frame.
  void surfaceFrame();
  // Whether the tick is held because the window is occluded.
  bool holdFrame();
  // Whether a slowed-down repaint skips the tick.
  bool paceSkips();
  // Paints the existing tree again (only the recorded paint parts when it
  // can) and presents it, without building, layout or commit.
  void repaintFrame(float w, float h, float scale);
  // Paints the whole frame (frame.cpp); a full glyph atlas is made roomier
  // and the frame painted again, at most kMaxPaints times in all, after
  // which the frame is presented as painted.
  void paintMakingRoom(float w, float h, float scale);
  // What to ask for after a frame: nothing, a tick, a slower tick or a timer.
  void next();
  // Serves one tick in every paceEvery so that `wanted` frames per second
  // (0: the display rate) are drawn, and caps the surface to match.
  void pace(float wanted);
  // The repaint timer's expiry, on the UI thread.
  void repaintNow();
  // Asks for a full frame no later than t; any thread.
  void scheduleAt(base::TimePoint t);
  // Hands the requested wake-up to the host; once at the end of a full frame.
  void armTimer();
  // A surface event: a tick runs the frame path, other kinds mark input and
  // visibility and go to the interaction code. Answers the event's result.
  bool routeEvent(const platform::SurfaceEvent& ev);
  // The window was invalidated: a full frame, even while a frame runs.
  void changed();
  // The window became active or inactive.
  void activeChanged();
  // The theme changed: appearance and preferences are asked again.
  void themeChanged();
  // Logs the frame when statistics are on and it was slow.
  void endStats();

  // The content zoom (0, negative or not a number: 1), clamped to [0.25, 5].
  void setZoom(float z);
  // The zoom factor; 1 when none.
  float zoom() const;
  bool zoomed() const;
  // The host's size in points and scale, with the zoom applied.
  surfaceSize size();
  // The pixel size of the display list; never changes with the zoom.
  std::pair<int, int> pixels(float w, float h, float scale);
  // The host's title bar in zoomed points.
  TitleBar windowTitleBar();
  // Web-view placements made in zoomed points, turned into window points.
  void windowWebViews(std::vector<platform::WebViewPlacement>& placements) const;
  void windowWebViews(std::vector<placedWebView>& placements) const;
  // Whether the window is hidden behind others (false until its first frame
  // was shown); marks that a view asked, so a visibility change redraws.
  bool windowHidden();
  // The window's regional formats, asked now.
  i18n::Region region();

  bool held = false;         // frames held while the window is occluded
  base::TimePoint shown;     // when the window last became visible
  bool hiddenAsked = false;  // a view asked whether the window is hidden
  int paceEvery = 1;         // serve one tick in this many
  float paceRate = 0;        // the rate last sent to the host; 0 = uncapped
  base::TimePoint pacedAt, pacedNext;
  std::mutex wakeMu;                  // guards wakeAt alone; never held while calling out
  base::TimePoint wakeAt;             // the earliest requested wake-up; zero = none
  std::unique_ptr<frameStats> stats;  // only while statistics are on
  bool devTools = false;              // whether the inspector may be opened
  bool darkKnown = false;             // dark mode and preferences were asked
  bool prefsKnown = false;

  // --- Public interface: theme, direction, value inputs, handles (theme.cpp,
  // direction.cpp, value_input.cpp, handle.cpp, api_engine.cpp) ---
  ui::Theme windowTheme;  // the window's theme: set by SetTheme, else the built-in one
  ui::Theme passTheme;    // the theme of the current pass
  // Moves whenever setPassTheme changes passTheme, to a value no other
  // theme of any engine has had, so that a reader that kept a copy of it can
  // tell it is still the same without comparing; 1 is the theme every engine
  // starts with.
  uint64_t passThemeVersion = 1;
  bool dark = false;        // cached appearance (darkKnown)
  ui::Preferences prefs;    // cached preferences (prefsKnown)
  uint8_t dirOverride = 0;  // 0 none, 1 left to right, 2 right to left
  int32_t building = 0;     // depth of public constructor calls
  std::vector<valueInput> inputs;
  size_t inputAt = 0;
  std::vector<size_t> waitingInputs;
  std::vector<inputAction> afterInputs;
  size_t afterInputAt = 0;
  std::vector<size_t> waitingActions;
  bool applyingInputs = false;
  std::vector<std::shared_ptr<handleBinding>> refs;  // bindings made in this window
  uint64_t instantFrame = 0;               // the frame marked instant by DisableAnimations
  std::vector<std::string> announcements;  // this frame's accessibility announcements
  // Selectable text (text_selection.cpp): the selection across the texts of
  // a scope, and the texts of the last painted frame.
  crossSelection textSel;
  selectableTexts selTexts;

  // --- Accessibility (access.cpp, access_actions.cpp) ---
  bool access = false;       // an assistive client asked for this window's tree
  bool accessBuilt = false;  // a tree was handed over since
  size_t accessNodes = 0;    // nodes of the last tree: the next one's capacity
  accessLive liveState;
  platform::AccessTree accessTree;  // the tree handed over last; its storage is reused

  // The window's preferences, asked of the host when not cached.
  const ui::Preferences& preferences();
  // Whether the window shows dark, asked of the host when not cached.
  bool isDark();
  // The theme a pass starts with: the window's own, else the built-in one
  // for the appearance, following the preferences.
  void startPassTheme();
  void setPassTheme(const Theme& t);  // also what painting reads

 private:
  // Clears st (keeping its emptied text holder) and keeps it for reuse; its
  // slot is freed.
  void recycle(std::unique_ptr<state> st);
  // Gives st a slot of its own (a free one first).
  void takeSlot(state& st);
  // lookState for an id that its hint does not hold: found by hashing, or
  // made.
  std::pair<state*, bool> lookStateByID(uint64_t id);
  // Notes that st was looked up in this pass; true when it already was and
  // had not just been made (a duplicate id).
  bool lookedUp(stateSlot& s, bool made) {
    bool duplicate = !made && builtNow(s);
    s.lookedSeen = s.seen;
    s.lookedPass = s.pass;
    s.seen = frame;
    s.pass = pass;
    if (s.dragHeld) [[unlikely]] {
      s.dragHeld = false;
      dropDragOffer(*s.st);
    }
    return duplicate;
  }
  // A drag offer lasts one pass: the element makes it again when built.
  static void dropDragOffer(state& st);
  // Packs the slot table when most of it is free (kPackedSlots).
  void packSlots();
  bool keptAlive(const state& st) const;
  // Ends the press of `pressed` (also when its element disappeared).
  void endPressOf(const inputHandler& fn, float x, float y);
  bool runPasses(base::TimePoint at, surfaceSize& size);
  bool overAnyScrollbar();
  bool buildPass(base::TimePoint at, surfaceSize& size);
  void readSize(surfaceSize& size);
  // Scratch of placePopovers, reused between frames.
  std::vector<uint64_t> popoverOrder_;
  std::vector<focusScope> popoverScopes_;
  std::unordered_map<uint64_t, int> popoverIndex_;
  std::vector<std::vector<int>> popoverChildren_;
  std::vector<bool> popoverVisited_;
  std::vector<int> popoverStack_;

  std::vector<closeFn> closeQueue_;
};

}  // namespace orvo::ui
