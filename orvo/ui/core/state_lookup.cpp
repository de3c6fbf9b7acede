#include <memory>

#include "base/std_log.h"
#include "orvo/ui/core/call_site.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/text/text_client.h"

namespace orvo::ui {
namespace {

// How far pruning follows router page ids upwards.
constexpr int kMaxPageSteps = 64;

// Resets a record to a fresh state but keeps the storage of its text holder.
void clearState(state& st) {
  textHolder text = std::move(st.text);
  text.clear();
  // Destroying and constructing in place writes every field once; assigning
  // a fresh record would build a temporary and move each field across.
  std::destroy_at(&st);
  std::construct_at(&st);
  st.text = std::move(text);
}

}  // namespace

std::pair<state*, bool> engine::lookStateByID(uint64_t id) {
  state* st = nullptr;
  bool made = false;
  if (auto found = states.find(id); found != states.end()) {
    st = found->second.get();
    st->rt = this;
    lookups.hashed++;
    // A state put in the map by hand gets its slot when it is first built.
    if (slotEntry(*st) == nullptr) takeSlot(*st);
  } else {
    std::unique_ptr<state> fresh;
    if (!free.empty()) {
      // Cleared when it was recycled.
      fresh = std::move(free.back());
      free.pop_back();
    } else {
      fresh = std::make_unique<state>();
    }
    fresh->rt = this;
    fresh->id = id;
    fresh->born = frame;
    st = fresh.get();
    states.emplace(id, std::move(fresh));
    takeSlot(*st);
    lookups.made++;
    made = true;
  }
  return {st, lookedUp(slots[st->slot], made)};
}

void engine::dropDragOffer(state& st) {
  st.dragValue.reset();
  st.dragFn = nullptr;
  st.accepts = nullptr;
  st.dataSource.reset();
  st.dataTarget.reset();
}

void engine::takeSlot(state& st) {
  if (freeSlots.empty()) {
    st.slot = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  } else {
    st.slot = freeSlots.back();
    freeSlots.pop_back();
  }
  slots[st.slot] = stateSlot{.st = &st, .id = st.id};
}

void engine::packSlots() {
  size_t live = slots.size() - freeSlots.size();
  if (slots.size() <= kPackedSlots || live * 4 > slots.size()) return;
  // The links name old slots: they start again empty, and the next build
  // finds its states by id once.
  std::vector<stateSlot> packed;
  packed.reserve(live);
  for (const stateSlot& s : slots) {
    if (s.st == nullptr) continue;
    s.st->slot = static_cast<uint32_t>(packed.size());
    packed.push_back(s);
    packed.back().first = packed.back().next = kNoSlot;
  }
  slots = std::move(packed);
  freeSlots.clear();
}

void engine::recycle(std::unique_ptr<state> st) {
  if (slotEntry(*st) != nullptr) {
    // Links that still name the slot fail on the id check once it is reused.
    slots[st->slot] = stateSlot{};
    freeSlots.push_back(st->slot);
  }
  st->slot = kNoSlot;
  dropTextClient(*st);
  if (scrollDrag == st.get()) scrollDrag = nullptr;
  if (pressed == st.get()) pressed = nullptr;
  if (endedPress == st.get()) endedPress = nullptr;
  for (closeFn& fn : st->closes) closeQueue_.push_back(std::move(fn));
  clearState(*st);
  if (free.size() < kMaxFreeStates) free.push_back(std::move(st));
}

void engine::dropState(state* st) {
  auto found = states.find(st->id);
  if (found == states.end() || found->second.get() != st) return;
  std::unique_ptr<state> owned = std::move(found->second);
  states.erase(found);
  recycle(std::move(owned));
}

bool engine::keptAlive(const state& st) const {
  if (kept.empty()) return false;
  const state* at = &st;
  for (int step = 0; at != nullptr && step <= kMaxPageSteps; step++) {
    if (kept.contains(at->id)) return true;
    if (at->page == 0) return false;
    auto up = states.find(at->page);
    at = up == states.end() ? nullptr : up->second.get();
  }
  return false;
}

void engine::prune() {
  if (pressed != nullptr && (pressLost || !builtInPass(*pressed))) {
    if (pressLost) {
      endPressOf(pressLost, pressLostX, pressLostY);
    } else {
      scene::Vec2 at = pressed->local(pointerX, pointerY);
      endPressOf(pressed->input, at.X, at.Y);
    }
    animating = true;
  }
  pressLost = nullptr;

  auto drop = [this](std::unique_ptr<state> owned) {
    if (steps.holdCloses != nullptr && !owned->closes.empty()) steps.holdCloses(*this, *owned);
    recycle(std::move(owned));
  };
  if (allSlotted()) {
    // The walk reads the dense table, whose entries say which states were
    // built; only the others are read, and only the dropped ones hashed.
    for (size_t i = 0; i < slots.size(); i++) {
      const stateSlot& s = slots[i];
      if (s.st == nullptr || builtNow(s)) continue;
      state* st = s.st;
      if (keptAlive(*st)) continue;
      auto found = states.find(st->id);
      std::unique_ptr<state> owned = std::move(found->second);
      states.erase(found);
      drop(std::move(owned));
    }
  } else {
    for (auto it = states.begin(); it != states.end();) {
      if (builtInPass(*it->second) || keptAlive(*it->second)) {
        ++it;
        continue;
      }
      std::unique_ptr<state> owned = std::move(it->second);
      it = states.erase(it);
      drop(std::move(owned));
    }
  }
  packSlots();

  for (auto it = openers.begin(); it != openers.end();) {
    if (states.contains(it->first)) {
      ++it;
      continue;
    }
    // Focus that went with the overlay, or nowhere (a press on its backdrop
    // clears it), goes back to the element that opened it.
    if ((focused == 0 || !states.contains(focused)) && states.contains(it->second))
      focused = it->second;
    it = openers.erase(it);
  }
  // A focused element that was not built loses focus, whether its state was
  // kept (a router page) or dropped.
  if (focused != 0) {
    auto found = states.find(focused);
    if (found == states.end() || !builtInPass(*found->second)) focused = 0;
  }
}

void engine::duplicateKey(uint64_t id, const Key& key) {
  if (!dupKeys.insert(id).second) return;
  std::string site = callSite();
  base::Printf(
      "ui: two elements under one parent have the key {}, and share one state: give each a key of "
      "its own{}",
      key.source(), site.empty() ? std::string() : " (" + site + ")");
}

}  // namespace orvo::ui
