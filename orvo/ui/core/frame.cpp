// The engine's frame loop: one full frame (runFrame) with its build passes,
// the end-of-pass and end-of-frame bookkeeping, and the engine's close.
//
// [SECTION] Creation
// [SECTION] One full frame
// [SECTION] Build passes
// [SECTION] End of a pass
// [SECTION] End of a frame and close

#include <mutex>
#include <utility>

#include "base/error.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/access/access.h"
#include "orvo/ui/core/handle.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/actions.h"
#include "orvo/ui/input/keys.h"
#include "orvo/ui/layout/placement.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/scroll/scrolling.h"
#include "orvo/ui/text/inline_text.h"
#include "orvo/ui/text/text_client.h"
#include "orvo/ui/text/text_field.h"
#include "orvo/ui/text/text_routing.h"
#include "orvo/ui/widgets/menu_engine.h"
#include "orvo/ui/widgets/widgets.h"

namespace orvo::ui {
namespace {

// Runs fn when the scope ends, however it ends.
template <class F>
class scopeExit {
 public:
  explicit scopeExit(F fn) : fn_(std::move(fn)) {}
  scopeExit(const scopeExit&) = delete;
  scopeExit& operator=(const scopeExit&) = delete;
  ~scopeExit() { fn_(); }

 private:
  F fn_;
};

}  // namespace

// [SECTION] Creation

std::unique_ptr<engine> newRuntime(viewFn view, host* windowHost) {
  auto rt = std::make_unique<engine>();
  rt->view = std::move(view);
  rt->host = windowHost;
  rt->text = &orvo::text::System::Shared();
  rt->steps = defaultSteps();
  installPlacement(rt->hooks);
  installPictureSizes(rt->hooks);
  installScrolling(rt->hooks);
  installLists(rt->hooks);
  installTextFields(rt->hooks);
  installTransitions(rt->hooks);
  installInlineText();
  installSelectableText(rt->hooks);
  rt->windowFocused = true;
  auto link = std::make_shared<engineLink>();
  link->rt = rt.get();
  link->windowHost = windowHost;
  rt->link = link;
  rt->publicContext = Context(std::move(link));
  if (const statsSetting& setting = processStatsSetting(); setting.on) {
    rt->stats = std::make_unique<frameStats>(setting.threshold, *rt->clock);
  }
  return rt;
}

engine::~engine() {
  // Handles kept past an engine that was never closed must not reach it.
  owner->rt = nullptr;
  if (link == nullptr) return;
  std::lock_guard lock(link->mu);
  link->rt = nullptr;
  link->windowHost = nullptr;
}

base::TimePoint engine::now() { return clock->Now(); }

base::TimePoint engine::frameTime() {
  if (frameAt != base::TimePoint{}) {
    base::TimePoint at = frameAt;
    frameAt = base::TimePoint{};
    return at;
  }
  return now();
}

void engine::requestFrame() {
  if (inFrame || host == nullptr) return;
  redraw = false;
  repaintDue = {};
  host->requestFrame();
}

// [SECTION] One full frame

void engine::readSize(surfaceSize& size) {
  size = this->size();
  c.titleBar = windowTitleBar();
  painted[0] = size.w;
  painted[1] = size.h;
  painted[2] = size.scale;
}

void engine::paintMakingRoom(float w, float h, float scale) {
  for (int paints = 1;; paints++) {
    uint64_t copied = fillsCopied;
    steps.paint(*this, c.root, w, h, scale);
    if (text == nullptr || !text->Full() || paints == kMaxPaints) break;
    // Copied fills marked none of their glyphs as used: painted once more
    // without them, so that MakeRoom keeps all the frame shows.
    if (fillsCopied != copied) {
      copyFillsOff = true;
      steps.paint(*this, c.root, w, h, scale);
    }
    text->MakeRoom();
  }
  copyFillsOff = false;
}

void engine::runFrame() {
  if (inFrame || closed) return;
  if (host == nullptr) base::Fatal("ui: a frame of an engine without a window host");
  inFrame = true;
  scopeExit ending([this] { endFrame(); });
  frame++;
  announcements.clear();
  input = false;
  focusRead = activeRead = keysRead = withinRead = false;
  if (stats != nullptr) stats->begin(text);

  base::TimePoint at = frameTime();
  zoomChanged = false;
  surfaceSize size;
  readSize(size);
  c.vibrancy = host->vibrancy();
  if (text != nullptr) {
    text->BeginFrame();
    gen = text->Generation();
  }

  animating = false;
  repainting = false;
  repaintAt = base::TimePoint{};
  repaintRate = 0;
  repaintFull = false;
  untracked = false;

  if (steps.routeKeys != nullptr) steps.routeKeys(*this);
  if (steps.glide != nullptr) steps.glide(*this, at);
  if (listDrag) listDrag(*this);
  dragScroll(*this);
  scrollTextSelection(*this);
  if (exitsBuilt) c.swapArenas();

  uint64_t focusedBefore = focused;
  if (!runPasses(at, size)) return;
  commitFocusMembers(*this);
  dropFrame(*this);

  if (zoomChanged) {
    readSize(size);
    host->requestFrame();
  }
  if (withinRead && focused != focusedBefore) animating = true;
  passes = pass + 1;
  if (stats != nullptr) {
    stats->passes = passes;
    stats->lap(kLapBuild);
  }

  if (steps.layoutTree != nullptr) steps.layoutTree(c.root, size.w, size.h);
  if (steps.measureFit != nullptr) steps.measureFit(*this, c.root);
  commit(c.root, size.w, size.h);
  retargetDataDrag(*this);
  collectSelectable(*this, c.root);
  syncTextSelection(*this);
  if (stats != nullptr) stats->lap(kLapLayout);

  if (steps.paint != nullptr) paintMakingRoom(size.w, size.h, size.scale);
  if (stats != nullptr) stats->lap(kLapPaint);
  host->present(scene);
  placeWebViews();
  placeNativeGlass();

  Rect button = maxButton;
  if (contentZoom != 0 && contentZoom != 1) {
    button = {button.X * contentZoom, button.Y * contentZoom, button.W * contentZoom,
              button.H * contentZoom};
  }
  if (button != maxSent) {
    maxSent = button;
    host->setMaximizeButton(button);
  }
  if (stats != nullptr) stats->lap(kLapPresent);

  prune();
  prunePictures(*this);
  if (text != nullptr) text->EndFrame();
  if (steps.settleKeys != nullptr) steps.settleKeys(*this);
  std::swap(regs, nextRegs);
  updateCursor();
  if (access) accessFrame(*this);
  next();
  if (steps.updateHover != nullptr) steps.updateHover(*this);
  showMenu(*this);
  armTimer();
  c.finish(exitsBuilt);
  endStats();
  // Last, so that what the view left for after the frame never holds the
  // frame up; one that asks for more leaves it for the next frame.
  std::vector<std::function<void()>> later = std::move(afterFrame);
  afterFrame.clear();
  for (std::function<void()>& fn : later) fn();
}

// [SECTION] Build passes

bool engine::runPasses(base::TimePoint at, surfaceSize& size) {
  for (pass = 0; pass < kMaxPasses; pass++) {
    if (!buildPass(at, size)) return false;
    bool again = consumed || zoomChanged;
    if (!again || pass == kMaxPasses - 1) return true;
  }
  return true;
}

// One build pass; false when the view closed the window.
bool engine::buildPass(base::TimePoint at, surfaceSize& size) {
  consumed = false;
  if (zoomChanged) {
    zoomChanged = false;
    readSize(size);
  }
  nextRegs.clear();
  actions.clear();
  resetFocusMembers(*this);
  kept.clear();
  c.reset(at, size.w, size.h);
  view(c);
  if (closing) return false;
  finalizeInputs(*this, /*force=*/true);
  runNoticeActions(*this);
  if (closing) return false;
  applyFocusRequests(*this);
  applyFocusBindings(*this);
  runActions(*this);
  if (closing) return false;

  if (steps.buildToasts != nullptr) steps.buildToasts(*this);
  if (overlayExits) c.overlayRoot();
  if (c.overlay != nullptr) c.add(c.root, c.overlay);

  // Callbacks may register more callbacks; those run in this pass too.
  for (size_t i = 0; i < afterBuild.size(); i++) {
    std::function<void()> fn = std::move(afterBuild[i]);
    fn();
  }
  afterBuild.clear();
  // Scopes follow the whole tree of the pass, overlay and toasts included.
  prepareSelectable(*this, c.root);
  for (state* st : typedInputs) st->typing = false;
  typedInputs.clear();
  resolveMenu(*this);

  endPass();
  return !closing;
}

// [SECTION] End of a pass

void engine::endPass() {
  forgetInput();
  forgetMenuChoice(*this);
  for (uint64_t id : clickLater) {
    auto found = states.find(id);
    if (found == states.end()) continue;
    addPlainClick(*found->second);
  }
  clickLater.clear();
  unrouted.insert(unrouted.end(), delivered.begin(), delivered.end());
  delivered.clear();
  downs.clear();

  uint64_t current = windowFocused ? focused : 0;
  if (leftRead && current != leftSaw) {
    focusFrom = leftSaw;
    consumed = true;
    animating = true;
  } else {
    focusFrom = current;
  }
  leftRead = false;
}

void engine::forgetInput() {
  eachBuiltState([this](state& st) {
    st.clicks = 0;
    st.rightClicks = 0;
    st.doubleClicks = 0;
    st.pressPending = false;
    st.dragX = 0;
    st.dragY = 0;
    st.released = false;
    st.dropped.clear();
    st.droppedValue.reset();
    st.hasDropped = false;
    st.dragMissed = false;
    st.dataDropped.reset();
    if (!st.releaseLater.due) return;
    // A release that came with its press in one frame reaches the view one
    // pass after the press.
    st.pressed = pressed == &st;
    st.released = st.releaseLater.released;
    st.clicks += st.releaseLater.clicks;
    st.rightClicks += st.releaseLater.rightClicks;
    if (st.releaseLater.clicks > 0) st.clickMods = st.releaseLater.clickMods;
    st.releaseLater = {};
    if (endedPress == &st) endedPress = nullptr;
    consumed = true;
  });
}

// [SECTION] End of a frame and close

void engine::endPressOf(const inputHandler& fn, float x, float y) {
  if (steps.endPress != nullptr) {
    steps.endPress(*this, fn, x, y);
  } else if (pressed != nullptr) {
    pressed->pressed = false;
  }
  pressed = nullptr;
}

void engine::endFrame() {
  inFrame = false;
  // Spoken only with the tree of their own frame: while accessibility is
  // off nobody hears them.
  announcements.clear();
  if (closing) {
    close();
    return;
  }
  updateTextInput(*this);
  closeDropped();
}

void engine::closeDropped() {
  // A close may hand over more closes; the length is read again each time.
  while (!closeQueue_.empty()) {
    closeFn fn = std::move(closeQueue_.back());
    closeQueue_.pop_back();
    if (fn) (void)fn();
  }
}

void engine::close() {
  if (inFrame) {
    closing = true;
    return;
  }
  if (closed) return;
  closed = true;
  closing = false;
  if (steps.keepTyped != nullptr) steps.keepTyped(*this);
  afterBuild.clear();
  afterFrame.clear();
  actions.clear();
  typedInputs.clear();
  notices.clear();
  closeBindings(*this);
  owner->rt = nullptr;
  if (link != nullptr) {
    // The host stays reachable for invalidation until the engine is gone.
    std::lock_guard lock(link->mu);
    link->rt = nullptr;
  }
  if (host != nullptr) {
    host->afterTimer(base::TimePoint{});
    host->repaintTimer(base::TimePoint{});
  }
  for (auto& [id, owned] : states) {
    for (closeFn& fn : owned->closes) closeQueue_.push_back(std::move(fn));
    owned->closes.clear();
  }
  if (steps.releaseCloses != nullptr) steps.releaseCloses(*this);
  closeDropped();
  view = [](context&) {};
  scene.Reset(0, 0, scene::Color{});
  c.root = nullptr;
  c.overlay = nullptr;
  c.parent = nullptr;
  c.chunks.clear();
  c.spare.clear();
  c.used = 0;
  c.dirty = 0;
  c.spareDirty = 0;
  for (auto& [id, owned] : states) dropTextClient(*owned);
  // The platform must not keep calling an adapter of a closed engine.
  if (ime.Client != nullptr) {
    ime = platform::TextInputState{};
    if (host != nullptr) host->setTextInput(ime);
  }
  states.clear();
  slots.clear();
  freeSlots.clear();
  free.clear();
  hits.clear();
  prevHits.clear();
  liftHits.clear();
  pressed = nullptr;
  scrollDrag = nullptr;
  endedPress = nullptr;
  drag.reset();
  pressDragger = 0;
  incoming.reset();
  dataOver = dropOver = 0;
}

}  // namespace orvo::ui
