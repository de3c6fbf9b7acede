/*
 * Keeps a window's toasts, counts down their time and draws them. Adding and closing change the
 * engine's record and ask for a frame; buildToasts then passes its look to toastViewport, which
 * drops expired toasts, picks the newest, settles the pause flags and only then calls the look
 * back. A toast's age is the time banked in spent plus, while its clock runs, the time since at,
 * so nothing has to tick: a pass computes ages from its own time and schedules the next moment
 * that matters. User callbacks may change the list during a pass, so toasts are looked up again by
 * ID.
 */
#include "orvo/ui/widgets/toast.h"

#include <algorithm>
#include <utility>

#include "orvo/ui/access/role.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/widgets/controls.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

constexpr base::Duration kToastDefaultTimeout = std::chrono::seconds(4);
// How long a toast takes to fade in and out.
constexpr base::Duration kToastFade = milliseconds(200);
// At most this many toasts are on screen; older ones wait (and age) unseen.
constexpr size_t kToastsShown = 3;

// The pointer leads into the vector, so it holds only until a toast is added or removed. Null when
// no toast has the ID.
toast* liveToast(toastRecord& rec, std::string_view id) {
  for (toast& t : rec.list) {
    if (t.t.ID == id) return &t;
  }
  return nullptr;
}

// Removes the toasts that match and calls their OnClose functions once the
// list no longer holds them, so that a callback may add or close toasts.
template <class Pred>
void removeToasts(toastRecord& rec, Pred gone) {
  std::vector<std::function<void()>> closes;
  // Stable, because the list must stay oldest first: toastViewport takes its tail as the newest
  // toasts.
  auto kept = std::stable_partition(rec.list.begin(), rec.list.end(),
                                    [&](const toast& t) { return !gone(t); });
  for (auto it = kept; it != rec.list.end(); ++it) {
    if (it->t.OnClose) closes.push_back(std::move(it->t.OnClose));
  }
  rec.list.erase(kept, rec.list.end());
  for (auto& fn : closes) fn();
}

// 100 ms of the 200 ms fade gives 0.5; longer times are clamped to 1 and negative ones to 0.
float toastFraction(base::Duration part) {
  return std::clamp(static_cast<float>(part.count()) / static_cast<float>(kToastFade.count()), 0.0f,
                    1.0f);
}

}  // namespace

std::string addToast(engine& rt, Toast t) {
  toastRecord& rec = rt.toasts;
  // Counts replacements and toasts with their own ID too, so made IDs can skip numbers. The same
  // number serves as the element key below.
  rec.next++;
  if (t.ID.empty()) t.ID = "toast-" + std::to_string(rec.next);
  std::string id = t.ID;
  toast live;
  live.key = rec.next;
  // Between frames the last pass's time is stale: the toast's time starts now.
  live.at = rt.inFrame ? rt.c.now : rt.now();
  // Copied because t is moved away on the next line, while the announcements wait until the toast
  // is in the list.
  std::string title = t.Title, description = t.Description;
  live.t = std::move(t);
  // The new record starts with spent at zero, so a replacement drops the time banked so far; only
  // the key is carried over.
  if (toast* old = liveToast(rec, id)) {
    // Replaced in place: the element stays where it was, its time restarts.
    live.key = old->key;
    *old = std::move(live);
  } else {
    rec.list.push_back(std::move(live));
  }
  if (!rt.c.inert) {
    if (!title.empty()) announce(rt, title);
    if (!description.empty()) announce(rt, description);
  }
  rt.requestFrame();
  return id;
}

void closeToast(engine& rt, std::string_view id) {
  if (rt.inFrame) rt.consumed = true;
  rt.requestFrame();
  // The view is read while the list is being reordered, so it must not point into the ID of a
  // listed toast.
  removeToasts(rt.toasts, [id](const toast& t) { return id.empty() || t.t.ID == id; });
}

// Callers check for nullopt before they compare ages, which is how a toast without a limit escapes
// expiry, fading and scheduling.
std::optional<base::Duration> toastTimeout(const Toast& t) {
  if (t.Timeout < base::Duration::zero()) return std::nullopt;
  if (t.Timeout == base::Duration::zero()) return kToastDefaultTimeout;
  return t.Timeout;
}

bool toastStopped(const toastRecord& rec, const toast& t) {
  // RunInBackground lifts only the stop of an inactive window; hover or focus stops such a toast
  // as well.
  return rec.paused || (rec.background && !t.t.RunInBackground);
}

// With 1 s banked and at = 10 s, a running toast is 3.5 s old at 12.5 s, while a stopped one stays
// at 1 s whatever at holds.
base::Duration toastAge(const toastRecord& rec, const toast& t, base::TimePoint now) {
  if (toastStopped(rec, t)) return t.spent;
  return t.spent + (now - t.at);
}

void pauseToasts(toastRecord& rec, bool paused, bool background, base::TimePoint now) {
  if (paused == rec.paused && background == rec.background) return;
  // Carries just the new flags, so that toastStopped can be asked about before and after; its list
  // stays empty.
  toastRecord next;
  next.paused = paused;
  next.background = background;
  for (toast& t : rec.list) {
    bool was = toastStopped(rec, t), is = toastStopped(next, t);
    // Added at 0 s and stopped at 1 s, a toast banks 1 s. If it resumes at 31 s, at becomes 31 s,
    // and at 32 s its age is 1 + 1 = 2 s.
    if (!was && is) t.spent += now - t.at;
    if (was && !is) t.at = now;
  }
  // Set only after the loop, which reads the old flags from rec.
  rec.paused = paused;
  rec.background = background;
}

node* toastViewport(context& c,
                    const std::function<void(node*, const std::vector<Toast>&)>& build) {
  engine& rt = *c.rt;
  toastRecord& rec = rt.toasts;
  if (rec.frame == rt.frame && rec.pass == rt.pass) return nullptr;
  rec.frame = rt.frame;
  rec.pass = rt.pass;
  base::TimePoint now = c.now;

  // Goes through the whole list, so toasts waiting unseen expire too. The flags are still those of
  // the last build; this pass's hover and focus are applied further down.
  removeToasts(rec, [&](const toast& t) {
    std::optional<base::Duration> limit = toastTimeout(t.t);
    return limit && toastAge(rec, t, now) >= *limit;
  });
  if (rec.list.empty()) {
    // Without a viewport nothing can be hovered or focused, so the next toast starts with its
    // clock running.
    rec.paused = rec.background = false;
    rec.shown.clear();
    return nullptr;
  }

  rec.shown.clear();
  // With four toasts first is 1 and the oldest is left out. The size test keeps the unsigned
  // subtraction from wrapping below three.
  size_t first = rec.list.size() > kToastsShown ? rec.list.size() - kToastsShown : 0;
  for (size_t i = first; i < rec.list.size(); i++) rec.shown.push_back(rec.list[i].t);

  node* viewport = nullptr;
  coreOverlay(c, [&] {
    c.setNextKey(ui::Key("orvo.toasts"));
    viewport = c.newElement(Kind::kBox)->Absolute()->Top(0)->Right(0)->Bottom(0)->Left(0);
    // The viewport spans the whole window, so it has to let the pointer through to the view
    // beneath it.
    viewport->Justify(kAlignEnd)->PassThrough();
    viewport->flags |= kFlagTracksHover;
    rt.focusRead = true;
    bool hovered = std::find(rt.hover.begin(), rt.hover.end(), viewport->id) != rt.hover.end();
    bool focused = rt.windowFocused && focusWithin(rt, viewport->id);
    // Must come before build, since coreToastBase reads these flags for the timing it reports.
    pauseToasts(rec, hovered || focused, !rt.windowFocused, now);
    // A copy, so that the look loops over a vector that callbacks run during the build can't
    // touch.
    std::vector<Toast> shown = rec.shown;
    c.Children(viewport, [&] {
      if (build) build(viewport, shown);
    });
  });

  // Done after the build, so that new flags and toasts closed meanwhile count. Stopped toasts are
  // left out, as their end is unknown until they resume.
  std::optional<base::Duration> soonest;
  for (const toast& t : rec.list) {
    std::optional<base::Duration> limit = toastTimeout(t.t);
    if (!limit || toastStopped(rec, t)) continue;
    base::Duration left = *limit - toastAge(rec, t, now);
    if (!soonest || left < *soonest) soonest = left;
  }
  if (soonest && *soonest > base::Duration::zero()) rt.scheduleAt(now + *soonest);
  return viewport;
}

node* coreToastBase(context& c, const Toast& t, toastTiming* timing) {
  engine& rt = *c.rt;
  toastRecord& rec = rt.toasts;
  toastTiming seen;
  // Null when the toast was closed earlier in this pass, for t is a copy. The timing then stays at
  // its defaults and the toast is drawn at full opacity.
  const toast* live = liveToast(rec, t.ID);
  if (live != nullptr) {
    seen.age = toastAge(rec, *live, c.now);
    seen.stopped = toastStopped(rec, *live);
    if (std::optional<base::Duration> limit = toastTimeout(live->t)) {
      seen.timed = true;
      seen.remaining = *limit - seen.age;
    }
  }
  if (timing != nullptr) *timing = seen;
  if (live != nullptr) {
    c.setNextKey(ui::Key(live->key));
  } else {
    c.setNextKey(ui::Key(t.ID));
  }
  node* n = c.newElement(Kind::kBox);
  n->role = RoleStatus;
  n->flags |= kFlagTracksHover;
  // Closing erases the record, so live must not be used from here on. The element is still
  // returned and built in this pass.
  if (shortcut(*n, platform::ModNone, platform::KeyEscape)) closeToast(rt, t.ID);
  return n;
}

node* toastParts::ActionButton(std::string_view label) const {
  node* button = coreButtonBase(*c);
  c->Children(button, [&] { c->newElement(Kind::kText)->text.assign(label); });
  if (clicked(*button)) {
    engine& rt = *c->rt;
    std::function<void()> act;
    // Copied out, because the action may add or close toasts and so move or destroy the function
    // while it runs.
    if (toast* live = liveToast(rt.toasts, id)) act = live->t.OnAction;
    if (act) act();
    // If the action already closed the toast, this finds nothing and OnClose isn't called a second
    // time.
    closeToast(rt, id);
  }
  return button;
}

void buildToasts(engine& rt) {
  context& c = rt.c;
  const Theme& theme = rt.passTheme;
  float s = theme.Spacing > 0 ? theme.Spacing : 4;
  Color back = theme.Inverse != Color{} ? theme.Inverse : theme.Text;
  Color ink = theme.InverseText != Color{} ? theme.InverseText : theme.Background;
  auto build = [&](node* viewport, const std::vector<Toast>& shown) {
    viewport->Bottom(6 * s)->AlignItems(kAlignCenter)->Gap(2 * s);
    for (const Toast& t : shown) {
      toastTiming timing;
      node* box = coreToastBase(c, t, &timing);
      box->Row()->AlignItems(kAlignCenter)->Gap(4 * s)->PaddingY(2.5f * s)->PaddingX(4 * s);
      box->Radius({2 * s})->MaxWidth(c.w - 12 * s)->Background(back)->TextColor(ink);
      box->Shadow(0, 6, 20, 0, RGBA(0, 0, 0, 0x40));

      float opacity = 1;
      // Stopped toasts and those without a timeout skip both fades and stay fully opaque.
      if (!timing.stopped && timing.timed) {
        if (timing.age < kToastFade) {
          opacity = toastFraction(timing.age);
          rt.animating = true;
        }
        if (timing.remaining > base::Duration::zero() && timing.remaining <= kToastFade) {
          // Under 400 ms of timeout the fades overlap and the lower value wins: 300 ms at age 120
          // ms gives min(0.6, 0.9) = 0.6.
          opacity = std::min(opacity, toastFraction(timing.remaining));
          rt.animating = true;
        } else if (timing.remaining > kToastFade) {
          // Wakes up for the start of the fade-out: with 3 s remaining, the next frame is due in
          // 2.8 s.
          rt.scheduleAt(c.now + timing.remaining - kToastFade);
        }
      }
      box->Opacity(opacity);

      c.Children(box, [&] {
        if (t.Description.empty()) {
          c.newElement(Kind::kText)->text.assign(t.Title);
        } else {
          node* column = c.newElement(Kind::kBox)->Shrink(1)->Gap(s / 2);
          c.Children(column, [&] {
            c.newElement(Kind::kText)->FontWeight(600)->text.assign(t.Title);
            c.newElement(Kind::kText)->TextColor(ink.Alpha(0.75f))->text.assign(t.Description);
          });
        }
        if (t.Action.empty()) return;
        toastParts parts{&c, t.ID};
        node* button = parts.ActionButton(t.Action);
        button->PaddingY(s)->PaddingX(2.5f * s)->Radius({theme.Radius});
        button->FontWeight(600)->TextColor(theme.Accent.Mix(ink, 0.35f));
        if (askHovered(*button)) button->Background(ink.Alpha(0.12f));
      });
    }
  };
  // A callable holding one reference fits in std::function's own storage,
  // so that a steady frame allocates nothing for the toasts.
  toastViewport(
      c, [&build](node* viewport, const std::vector<Toast>& shown) { build(viewport, shown); });
}

}  // namespace orvo::ui
