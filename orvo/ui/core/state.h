#pragma once

// What one element remembers between build passes. Nodes live for one pass
// only; an element finds its `state` again in every pass through its 64-bit
// id (key.h) with engine::lookState. Each state has a slot in the engine's
// dense slot table (stateSlot below) for as long as it lives; the table
// remembers the last build's tree, so that an element built where it was
// built before finds its state through its parent's or previous sibling's
// slot, and only an element that moved, appeared or changed its id is
// hashed. The slot also keeps when the state was last built, so that a
// build finds and marks its states without reading any of them: on a large
// page, each state read would be a cache miss in the middle of the build.
// A state not built in the final pass of a frame is dropped by the pruning
// after that frame, cleared and reused for a later id through the engine's
// free list, and its slot is freed.
//
// The record belongs to the toolkit core, but layout, painting, editing,
// interaction and motion each keep fields here; each adds them in its own
// marked group below and keeps the behaviour in its own files. "Committed"
// fields are copied from the node by the commit and read by hit testing,
// interaction and accessibility in the next frame.
//
// Thread contract: main (UI) thread only, like the engine that owns it.

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/transform.h"
#include "orvo/transfer/data.h"
#include "orvo/ui/core/frame_steps.h"
#include "orvo/ui/core/record_memory.h"
#include "orvo/ui/input/drag_track.h"
#include "orvo/ui/input/draggable.h"
#include "orvo/ui/layout/layout_record.h"
#include "orvo/ui/motion/content_transition.h"
#include "orvo/ui/motion/keyed.h"
#include "orvo/ui/motion/pose.h"
#include "orvo/ui/paint/glyph_replay.h"
#include "orvo/ui/scroll/scroll_records.h"
#include "orvo/ui/textbuf/selected_text.h"
#include "orvo/ui/textbuf/span_cache.h"

namespace orvo::ui {

class Canvas;
class TextInputClient;
class WebView;
class engine;
class textInputAdapter;
struct editor;
struct ScrollState;
struct listLink;
struct localValues;
struct transition;

// The text measurement cache of an element; the record survives reuse of its
// state so that its storage is kept, but its contents never leak to the next
// element. Layout keeps its text cache here (layout_record.h).
struct textHolder {
  heldText held;
  // Empties the cache, keeping storage.
  void clear() { held.clear(); }
};

// A close function of an element-local value; its error is logged by closing.
using closeFn = std::function<base::Error()>;

// No slot of the engine's slot table (below).
inline constexpr uint32_t kNoSlot = UINT32_MAX;

// One entry of the engine's slot table: a dense array with an entry per live
// state, whose index (the state's slot) stays the same for as long as the
// state lives. Besides the state it holds the element tree of the last build
// as links between slots, so that a build finds an element's state by
// following its parent or its previous sibling instead of hashing its id.
// When the state was built is kept here rather than in the state (read it
// through engine::seenOf and its neighbours), so that the lookups of a build
// and the walks over every state after it read the dense table alone.
struct stateSlot {
  state* st = nullptr;       // null while the slot is free
  uint64_t id = 0;           // st's id
  uint32_t first = kNoSlot;  // the first child built under it, last time
  uint32_t next = kNoSlot;   // the sibling built right after it, last time
  uint64_t seen = 0;         // frame in which the element was last built
  int pass = 0;              // pass of that frame
  int lookedPass = 0;
  uint64_t lookedSeen = 0;  // seen and pass as they were before the latest lookup
  // st holds a drag offer of this pass (engine::holdDragOffer), which its
  // next lookup drops.
  bool dragHeld = false;
};

struct state {
  // Walked by the memo and the commit every frame: the records' memory.
  static void* operator new(std::size_t size) { return takeRecordMemory(size); }
  static void operator delete(void* block, std::size_t size) { giveRecordMemory(block, size); }

  // --- Core: identity and life ---
  // When the element was last built is in its slot (stateSlot).
  engine* rt = nullptr;     // the owning engine, set when it finds the state by id
  uint64_t id = 0;          // the element id
  uint32_t slot = kNoSlot;  // its entry in the engine's slot table
  uint64_t born = 0;        // frame in which the state was created
  // --- Interaction: per-pass drag and drop, cleared by the first lookup
  // after a pass that set one of them. Every writer sets them through
  // engine::holdDragOffer, which marks the slot, so that a lookup reads no
  // state for the many elements that set none ---
  std::any dragValue;
  std::function<std::any()> dragFn;
  std::function<bool(const std::any&)> accepts;
  std::any dataSource;
  std::any dataTarget;
  // --- Interaction: input waiting to be seen by the view; forgetInput
  // clears it after the pass that saw it. Kept together, so that its walk
  // over the states built in the pass touches few lines of each ---
  int clicks = 0, rightClicks = 0, doubleClicks = 0;
  platform::Modifiers clickMods = platform::ModNone;
  bool pressed = false;
  bool pressPending = false;
  float dragX = 0, dragY = 0;
  bool released = false;
  // A release that arrived in the same frame as its press, delivered one
  // pass later.
  struct {
    bool due = false;
    bool released = false;
    float x = 0, y = 0;
    int clicks = 0, rightClicks = 0;
    platform::Modifiers clickMods = platform::ModNone;
  } releaseLater;
  std::vector<std::string> dropped;  // files dropped on the element
  std::any droppedValue;
  bool hasDropped = false;
  float dropX = 0, dropY = 0;  // where the value was dropped, window points
  bool dragMissed = false;
  float missX = 0, missY = 0;  // where a drag from here was released on nothing
  std::any dataDropped;
  // --- Core: committed geometry and switches (commit) ---
  scene::Affine world;  // local to window coordinates
  // What a commit that skips the element's unchanged subtree restores or
  // checks: its ink, where its subtree's regions start in the last commit's
  // hit list (after its parent's start; an ancestor's skip keeps it true)
  // and how many there are, the clip it was committed in and what it
  // inherited from above (commit.cpp).
  std::array<float, 4> ink{};
  bool noCull = false;
  uint8_t above = 0;
  uint32_t hitOff = 0, hitCount = 0;
  scene::Rect clipIn;
  bool clips = false;
  bool lifted = false;
  bool invisible = false;
  bool rtl = false;
  scene::Rect clipRect;
  std::array<float, 4> clipRadii{};
  bool selfClips = false;
  scene::Rect selfClip;
  float selfRadius = 0;
  float x = 0, y = 0, w = 0, h = 0;      // layout box, in window space before transforms
  float vx = 0, vy = 0, vw = 0, vh = 0;  // visible box
  float cx = 0, cy = 0, cw = 0, ch = 0;  // content box inside border and padding
  uint64_t parent = 0;                   // id of the parent element, 0 for none
  uint32_t flags = 0;                    // the node's flags
  bool ignoreInput = false;
  bool accessHidden = false;
  bool accessDisabled = false;
  uint64_t scope = 0;   // id of the modal scope committed in, 0 for none
  uint64_t anchor = 0;  // id of the element this one is attached to
  uint64_t page = 0;    // id of the nearest enclosing router page
  uint8_t placed = 0;   // anchor pair used for an attached element
  uint8_t asked = 0;    // the pair asked for when it was placed
  // A window point in the element's own coordinates (0, 0 at its top-left);
  // (0, 0) when the world transform cannot be inverted.
  scene::Vec2 local(float windowX, float windowY) const;
  // A movement (dx, dy) at window point (x, y) in the element's own
  // coordinates (drags under transforms); (0, 0) when not invertible.
  scene::Vec2 vector(float windowX, float windowY, float dx, float dy) const;
  std::function<bool(float, float, scene::Rect)> hitFn;  // custom hit test
  uint8_t cursor = 0;                                    // pointer shape + 1, 0 when not set
  bool tip = false;                                      // has a tooltip
  base::Duration tipDelay{0}, tipWarm{0};  // the tooltip's delay and warm-up, from the theme
  bool contextMenu = false;                // answers context requests with a menu
  bool menuButton = false;                 // pressing it opens its menu
  bool focusHighlights = false;
  std::shared_ptr<WebView> webView;   // the embedded web view it shows
  uint16_t role = 0;                  // accessibility role
  inputHandler input;                 // raw input handler
  inputObserver observe;              // input observer
  scene::Rect caret;                  // the caret drawn by the element, local
  bool takesText = false;             // the element takes text (TextCaret)
  bool noIME = false;                 // the input method is off for it
  double contentW = 0, contentH = 0;  // scroll content size
  std::array<float, 4> barInset{};    // scroll-bar insets
  float barWidth = 0;
  bool hideScrollbars = false;
  bool barsShown = false;  // painted with its scroll bars in the last paint

  // --- Editing: the editor of a text field or selectable text (editor.h) ---
  // Null for every other element. Shared ownership only so that this header
  // needs no complete editor type.
  std::shared_ptr<ui::editor> editor;
  // The element's text-input client and the adapter the platform is given
  // for it (text_client.h); the adapter is made at commit.
  std::shared_ptr<ui::TextInputClient> textClient;
  std::shared_ptr<ui::textInputAdapter> textAdapter;
  // Selectable text (text_selection.cpp): the selectable container whose
  // shared selection the text takes part in, 0 for none; a container's
  // copy function (committed from its element).
  uint64_t textScope = 0;
  std::function<transfer::Data(const std::vector<SelectedText>&)> copyData;
  // An inline child's line fragments in window layout coordinates, as
  // committed (inline_text.cpp); what hit testing and accessibility see.
  std::vector<scene::Rect> frags;

  // --- Layout: the memo record and scroll offsets clamped by placement ---
  layoutRecord lay;
  double scrollX = 0, scrollY = 0;
  double startX = 0, startY = 0;  // offsets before this frame's move
  uint64_t moveFrame = 0;         // frame of the last move

  // --- Motion and scrolling (scroll.cpp, wheel.cpp, snap.cpp) ---
  ScrollState* track = nullptr;  // the caller's state bound in the last placement
  std::unique_ptr<wheelGlide> wheel;
  std::unique_ptr<snapState> snap;  // the snapping controller, once the container snaps

  // --- Lists (list_state.cpp): the ListState this list element scrolls ---
  std::shared_ptr<listLink> list;
  // --- Motion: keyed animations (keyed.cpp) ---
  std::unique_ptr<keyedMotions> keyed;    // made on the first keyed request
  std::unique_ptr<poseRec> pose;          // made at the first commit with a pose (pose.cpp)
  std::unique_ptr<draggableRec> dragRec;  // made by the first Draggable (draggable.cpp)
  transition* trec = nullptr;             // the layout-transition record (transition.cpp)
  std::unique_ptr<contentRec> crec;       // made at the first paint with a content transition

  // --- Painting: offscreen layers (effect_layer.cpp, opacity_group.cpp) ---
  // The element's layer canvas while a blur, a cache or an overlapping
  // faded group needs one.
  std::shared_ptr<Canvas> effectLayer;
  bool grouped = false;  // the last frame painted the element through its group layer

  // --- Painting: rich text (rich_text.cpp); made on first use ---
  std::unique_ptr<spanCache> richSpans;
  // The glyph records of the text's last fill (paint_text.cpp); made on
  // the first fill that may be kept.
  std::unique_ptr<glyphReplay> glyphs;

  // --- Core: what the element keeps (read rarely, so after what every
  // frame touches) ---
  textHolder text;                      // survives clearing (see above)
  std::vector<closeFn> closes;          // close functions of element-local values
  std::shared_ptr<localValues> locals;  // made on first use (local_values.h)

  // --- Value inputs and change notices ---
  bool pendingSubmit = false;
  bool pendingChange = false;
  bool noticeQueued = false;  // queued in the engine's notices
  bool changed = false;
  bool submitted = false;
  bool changeDelivered = false;
  bool submitDelivered = false;
  std::any valueBinding;  // the holder of the caller's variable

  // --- Accessibility: what an assistive client asked of the element ---
  int8_t expandAsk = 0;     // +1 expand, -1 collapse; nothing consumes it yet
  bool focusAsked = false;  // a focus request to a focus-highlighting element

  // --- Interaction: the press the element holds (or held last): its button
  // and modifiers, device and pressure (updated on moves) and its local
  // starting point ---
  int pressButton = 0;
  platform::Modifiers pressMods = platform::ModNone;
  platform::PointerKind pressPointer = platform::PointerMouse;
  float pressPressure = 0;
  float pressX = 0, pressY = 0;
  dragTrack drag;
  // The velocity of a dragged press when it ended, local and window.
  float releaseVX = 0, releaseVY = 0, releaseWX = 0, releaseWY = 0;

  bool typing = false;  // type-ahead mark of lists and menus
  // List type-ahead: the element navigates a list by keys (set by the list),
  // the prefix typed so far and when its last character came.
  bool listKeys = false;
  std::string typed;
  base::TimePoint typedAt;
};

}  // namespace orvo::ui
