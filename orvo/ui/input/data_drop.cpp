// Data drags and file drops: targets under the pointer, drops, the declared
// formats, and system drags started from elements.
//
// [SECTION] Helpers
// [SECTION] Incoming data drags
// [SECTION] File drops
// [SECTION] System drags from elements
// [SECTION] Element interface

#include "orvo/ui/input/data_drop.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "orvo/internal/png/png.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/pointer.h"

namespace orvo::ui {
namespace {

// [SECTION] Helpers

state* dropStateOf(engine& rt, uint64_t id) {
  if (id == 0) return nullptr;
  auto found = rt.states.find(id);
  return found == rt.states.end() ? nullptr : found->second.get();
}

bool dropEnabled(const state& st) { return (st.flags & kFlagDisabled) == 0; }

bool offers(const transfer::Offer& offer, const transfer::Format& f) {
  return std::find(offer.Formats.begin(), offer.Formats.end(), f) != offer.Formats.end();
}

engine* dropEngine(const node& n) { return n.committed() ? n.c->rt : nullptr; }

}  // namespace

// [SECTION] Incoming data drags

state* dataTargetAt(engine& rt, platform::DataDragEvent& ev, float x, float y) {
  ev.Operation = {};
  ev.Formats.clear();
  std::vector<uint64_t> ids;
  hitChain(rt, x, y, ids);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    state* st = dropStateOf(rt, *it);
    if (st == nullptr || !dropEnabled(*st)) continue;
    if (st->accepts && ev.Local.has_value() && st->accepts(ev.Local)) {
      transfer::Operation op = transfer::Negotiate(ev.Offer, transfer::OperationCopy);
      if (!op.IsNone()) {
        ev.Operation = op;
        return st;
      }
    }
    const auto* target = std::any_cast<transfer::DropOptions>(&st->dataTarget);
    if (target == nullptr) continue;
    for (const transfer::Format& f : target->Formats) {
      if (f == transfer::kDragSession || !offers(ev.Offer, f)) continue;
      if (std::find(ev.Formats.begin(), ev.Formats.end(), f) == ev.Formats.end())
        ev.Formats.push_back(f);
    }
    transfer::Operation op = transfer::Negotiate(ev.Offer, target->Operations.Allowed());
    if (!ev.Formats.empty() && !op.IsNone()) {
      ev.Operation = op;
      return st;
    }
    ev.Formats.clear();
  }
  ev.Operation = {};
  return nullptr;
}

bool dataDragOver(engine& rt, platform::DataDragEvent* ev, float x, float y) {
  if (ev == nullptr) return false;
  state* target = dataTargetAt(rt, *ev, x, y);
  rt.incoming = std::make_shared<platform::DataDragEvent>(*ev);
  rt.dataOver = target != nullptr ? target->id : 0;
  rt.pointerX = x;
  rt.pointerY = y;
  rt.requestFrame();
  return target != nullptr;
}

void clearDataOver(engine& rt) {
  if (rt.incoming == nullptr) return;
  rt.incoming.reset();
  rt.dataOver = 0;
  if (!rt.closed) rt.requestFrame();
}

bool dataDrop(engine& rt, platform::DataDragEvent* ev, float x, float y) {
  clearDataOver(rt);
  if (ev == nullptr) return false;
  state* target = dataTargetAt(rt, *ev, x, y);
  if (target == nullptr) return false;
  if (target->accepts && ev->Local.has_value() && target->accepts(ev->Local)) {
    target->droppedValue = ev->Local;
    target->hasDropped = true;
    target->dropX = x;
    target->dropY = y;
  } else {
    base::Result<transfer::Data> data = ev->Data.Materialize(ev->Formats);
    if (!data) {
      ev->Operation = {};
      return false;
    }
    target->dataDropped = transfer::Drop{*std::move(data), ev->Operation};
  }
  rt.requestFrame();
  return true;
}

void retargetDataDrag(engine& rt) {
  if (rt.incoming == nullptr) return;
  state* target = dataTargetAt(rt, *rt.incoming, rt.pointerX, rt.pointerY);
  uint64_t id = target != nullptr ? target->id : 0;
  if (id == rt.dataOver) return;
  rt.dataOver = id;
  rt.animating = true;
}

// [SECTION] File drops

namespace {

state* fileTarget(engine& rt, float x, float y) {
  std::vector<uint64_t> ids;
  hitChain(rt, x, y, ids);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    state* st = dropStateOf(rt, *it);
    if (st != nullptr && (st->flags & kFlagFileDrop) != 0 && dropEnabled(*st)) return st;
  }
  return nullptr;
}

}  // namespace

bool fileDrag(engine& rt, float x, float y) {
  state* target = x >= 0 && y >= 0 ? fileTarget(rt, x, y) : nullptr;
  uint64_t id = target != nullptr ? target->id : 0;
  if (id != rt.dropOver) {
    rt.dropOver = id;
    rt.requestFrame();
  }
  return target != nullptr;
}

bool fileDrop(engine& rt, const std::vector<std::string>& paths, float x, float y) {
  (void)fileDrag(rt, -1, -1);
  state* target = fileTarget(rt, x, y);
  if (target == nullptr || paths.empty()) return false;
  target->dropped.insert(target->dropped.end(), paths.begin(), paths.end());
  rt.requestFrame();
  return true;
}

// [SECTION] System drags from elements

namespace {

// The longest side of a drag preview, in points.
constexpr float kMaxPreview = 512;

// The end of a system drag: the engine forgets it and lets go of the press.
void systemDragEnded(engine& rt) {
  rt.drag.reset();
  if (rt.pressed != nullptr) {
    rt.pressed->pressed = false;
    rt.pressed = nullptr;
  }
  clearDataOver(rt);
  if (!rt.closed) rt.requestFrame();
}

}  // namespace

dragPreview dataPreview(engine& rt, const state& st) {
  dragPreview out;
  float zoom = rt.zoom();
  float fw = std::min(st.vw * zoom, kMaxPreview), fh = std::min(st.vh * zoom, kMaxPreview);
  if (!(fw >= 1) || !(fh >= 1)) return out;
  out.w = static_cast<int>(fw);
  out.h = static_cast<int>(fh);
  out.rgba.assign(static_cast<size_t>(out.w) * out.h * 4, 0);
  raster::Renderer renderer;
  renderer.Render(rt.scene);
  const raster::Image& img = renderer.Image();
  float scale = rt.scene.Scale > 0 ? rt.scene.Scale : 1;
  std::span<const uint8_t> pix = img.Pix();
  for (int py = 0; py < out.h; py++) {
    for (int px = 0; px < out.w; px++) {
      auto sx = static_cast<int>((static_cast<float>(px) / zoom + st.vx) * scale);
      auto sy = static_cast<int>((static_cast<float>(py) / zoom + st.vy) * scale);
      if (sx < 0 || sy < 0 || sx >= img.W() || sy >= img.H()) continue;
      size_t from = static_cast<size_t>(sy) * img.Stride() + static_cast<size_t>(sx) * 4;
      if (from + 4 > pix.size()) continue;
      uint8_t* to = &out.rgba[(static_cast<size_t>(py) * out.w + px) * 4];
      to[0] = pix[from + 2];
      to[1] = pix[from + 1];
      to[2] = pix[from];
      to[3] = pix[from + 3];
    }
  }
  scene::Vec2 press = st.world.Point(st.x + st.pressX, st.y + st.pressY);
  out.hot.X = std::clamp(static_cast<int>((press.X - st.vx) * zoom), 0, out.w - 1);
  out.hot.Y = std::clamp(static_cast<int>((press.Y - st.vy) * zoom), 0, out.h - 1);
  return out;
}

void startSystemDrag(engine& rt, state& st) {
  const auto* source = std::any_cast<dataSourceRec>(&st.dataSource);
  if (source == nullptr || rt.drag == nullptr || rt.host == nullptr) {
    rt.drag.reset();
    return;
  }
  transfer::DragOptions options = source->options;
  if (options.Preview.empty()) {
    dragPreview preview = dataPreview(rt, st);
    if (preview.w > 0) {
      base::Result<std::string> encoded = png::Encode(preview.w, preview.h, preview.rgba);
      if (encoded) {
        options.Preview = *std::move(encoded);
        options.Hotspot = preview.hot;
      }
    }
  }
  std::function<void(const transfer::Result&)> done = std::move(options.Done);
  // The host calls the completion once, at the end of the drag; when the
  // start fails it does not, and the failure is reported here instead.
  auto finished = std::make_shared<bool>(false);
  elementOwner* owner = rt.owner;
  auto complete = [owner, done, finished](const transfer::Result& result) {
    if (*finished) return;
    *finished = true;
    if (owner->rt != nullptr) systemDragEnded(*owner->rt);
    if (done) done(result);
  };
  options.Done = complete;
  transfer::Data data = source->data ? source->data() : transfer::Data();
  float zoom = rt.zoom();
  base::Error err =
      rt.host->startDataDrag(data, rt.drag->value, options, rt.pointerX * zoom, rt.pointerY * zoom);
  if (err) complete(transfer::Result{.Err = err});
}

void dropFrame(engine& rt) {
  if (rt.drag != nullptr && rt.drag->native && rt.host != nullptr) {
    const state* src = dropStateOf(rt, rt.drag->src);
    if (src == nullptr || rt.seenOf(*src) != rt.frame) rt.host->cancelDataDrag();
  }
  std::vector<transfer::Format>& next = rt.dropScratch;
  // Assigned in place, so that the strings keep their storage and a steady
  // frame allocates nothing.
  constexpr std::string_view kAlways[] = {transfer::kFileList, transfer::kURIList,
                                          transfer::kDragSession};
  next.resize(std::size(kAlways));
  for (size_t i = 0; i < next.size(); i++) next[i].assign(kAlways[i]);
  rt.eachBuiltState([&](const state& st) {
    // Most states accept no drop: an empty holder is told apart without the
    // cast, which compares type names.
    if (!st.dataTarget.has_value() || !dropEnabled(st)) return;
    const auto* target = std::any_cast<transfer::DropOptions>(&st.dataTarget);
    if (target == nullptr) return;
    for (const transfer::Format& f : target->Formats) {
      if (std::find(next.begin(), next.end(), f) == next.end()) next.push_back(f);
    }
  });
  std::sort(next.begin(), next.end());
  if (next == rt.dropFormats) return;
  std::swap(rt.dropFormats, next);
  if (rt.host != nullptr) rt.host->setDropFormats(rt.dropFormats);
}

// [SECTION] Element interface

void setDragData(node& n, std::function<transfer::Data()> fn, const transfer::DragOptions& o) {
  if (!fn) base::Fatal("ui: nil drag data source");
  n.flags |= kFlagDraggable | kFlagTracksHover;
  if (n.st == nullptr) return;
  n.st->dataSource = dataSourceRec{std::move(fn), o};
  n.c->rt->holdDragOffer(*n.st);
  engine* rt = dropEngine(n);
  if (rt != nullptr && rt->drag != nullptr && rt->drag->src == n.id) {
    rt->drag->elem = &n;
    rt->drag->elemFrame = rt->frame;
  }
}

void setAcceptData(node& n, const transfer::DropOptions& options) {
  if (n.st == nullptr) return;
  n.st->dataTarget = options;
  n.c->rt->holdDragOffer(*n.st);
}

std::optional<transfer::Drop> askDataDropped(node& n) {
  engine* rt = dropEngine(n);
  if (rt == nullptr) return std::nullopt;
  const auto* drop = std::any_cast<transfer::Drop>(&n.st->dataDropped);
  if (drop == nullptr || n.IsDisabled()) return std::nullopt;
  rt->consumed = true;
  return *drop;
}

bool askFileDragOver(node& n) {
  engine* rt = dropEngine(n);
  n.flags |= kFlagFileDrop;
  if (rt == nullptr || n.IsDisabled()) return false;
  return rt->dropOver == n.id;
}

}  // namespace orvo::ui
