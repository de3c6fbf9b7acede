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
  st = state{};
  st.text = std::move(text);
}

}  // namespace

std::pair<state*, bool> engine::lookState(uint64_t id) {
  state* st = nullptr;
  bool duplicate = false;
  if (auto found = states.find(id); found != states.end()) {
    st = found->second.get();
    duplicate = st->seen == frame && st->pass == pass;
  } else {
    std::unique_ptr<state> fresh;
    if (!free.empty()) {
      fresh = std::move(free.back());
      free.pop_back();
      clearState(*fresh);
    } else {
      fresh = std::make_unique<state>();
    }
    fresh->id = id;
    fresh->born = frame;
    st = fresh.get();
    states.emplace(id, std::move(fresh));
  }
  st->rt = this;
  st->lookedSeen = st->seen;
  st->lookedPass = st->pass;
  st->seen = frame;
  st->pass = pass;
  st->dragValue.reset();
  st->dragFn = nullptr;
  st->accepts = nullptr;
  st->dataSource.reset();
  st->dataTarget.reset();
  return {st, duplicate};
}

void engine::recycle(std::unique_ptr<state> st) {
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
  auto built = [this](const state& st) { return st.seen == frame && st.pass == pass; };
  if (pressed != nullptr && (pressLost || !built(*pressed))) {
    if (pressLost) {
      endPressOf(pressLost, pressLostX, pressLostY);
    } else {
      scene::Vec2 at = pressed->local(pointerX, pointerY);
      endPressOf(pressed->input, at.X, at.Y);
    }
    animating = true;
  }
  pressLost = nullptr;

  for (auto it = states.begin(); it != states.end();) {
    state& st = *it->second;
    if (built(st) || keptAlive(st)) {
      ++it;
      continue;
    }
    std::unique_ptr<state> owned = std::move(it->second);
    it = states.erase(it);
    if (steps.holdCloses != nullptr && !owned->closes.empty()) steps.holdCloses(*this, *owned);
    recycle(std::move(owned));
  }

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
    if (found == states.end() || !built(*found->second)) focused = 0;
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
