/*
 * Keeps the value-independent half of a drop-down select, on which the selectParts template
 * builds. In a build pass, selectTrigger first binds selectLocals to storage, then selectPopover
 * builds the options, which read and move the highlight through those pointers. The queued trigger
 * action later turns clicks and keys into changes of the same locals. A change that the screen
 * must show ends in consumePass.
 */
#include "orvo/ui/widgets/select.h"

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/scroll/scrolling.h"
#include "orvo/ui/widgets/controls.h"

namespace orvo::ui::detail {
namespace {

using platform::ModNone;

// The locals of a trigger built without a state (inert content): usable,
// but nothing lasts past the pass.
struct spareLocals {
  bool open = false, shows = false, opened = false;
  int highlight = -1;
  std::vector<bool> off;
  std::array<float, 2> pointer{};
};

}  // namespace

node* selectTrigger(context& c, bool* open, selectLocals& locals) {
  node* t = coreButtonBase(c);
  t->moreExtra().widget = "Select";
  t->role = RolePopUpButton;
  if (t->st == nullptr) {
    static thread_local spareLocals spare;
    // Stateless triggers on a thread share this storage, so each one starts from cleared values.
    spare = spareLocals();
    locals = {open != nullptr ? open : &spare.open,
              &spare.highlight,
              &spare.off,
              &spare.pointer,
              &spare.shows,
              &spare.opened};
  } else {
    state& st = *t->st;
    locals.open = open != nullptr ? open : coreLocal<bool>(st, Key("open"), [] { return false; });
    locals.highlight = coreLocal<int>(st, Key("highlight"), [] { return -1; });
    locals.off = coreLocal<std::vector<bool>>(st, Key("off"), [] { return std::vector<bool>(); });
    locals.pointer =
        coreLocal<std::array<float, 2>>(st, Key("pointer"), [] { return std::array<float, 2>{}; });
    locals.shows = coreLocal<bool>(st, Key("shows"), [] { return false; });
    locals.opened = coreLocal<bool>(st, Key("opened"), [] { return false; });
  }
  // Whoever closes the list by writing the bool directly leaves opened set; clearing it here lets
  // the next opening start a fresh period.
  if (!*locals.open) *locals.opened = false;
  t->more().expanded = *locals.open;
  return t;
}

void startOpenPeriod(const node& trigger, const selectLocals& locals) {
  *locals.opened = true;
  *locals.highlight = -1;
  *locals.shows = false;
  // With the opening position remembered, an option that appears under a resting pointer does not
  // take the highlight.
  if (trigger.c != nullptr && trigger.c->rt != nullptr)
    *locals.pointer = {trigger.c->rt->pointerX, trigger.c->rt->pointerY};
}

void consumePass(const node& n) {
  if (n.c != nullptr && n.c->rt != nullptr) n.c->rt->consumed = true;
}

void setSelectOpen(node& trigger, const selectLocals& locals, bool open) {
  if (*locals.open == open) return;
  *locals.open = open;
  *locals.opened = false;
  if (open) startOpenPeriod(trigger, locals);
  trigger.more().expanded = open;
  consumePass(trigger);
}

selectKeys triggerKeys(node& trigger, bool open, bool options) {
  selectKeys k;
  k.down = shortcut(trigger, ModNone, platform::KeyArrowDown);
  k.up = shortcut(trigger, ModNone, platform::KeyArrowUp);
  // Enter and Space stay unregistered while closed, leaving them to the button's own click.
  if (!open) return k;
  // An open list keeps Enter and Space from clicking the trigger, even
  // while it has no options to choose.
  k.home = shortcut(trigger, ModNone, platform::KeyHome);
  k.end = shortcut(trigger, ModNone, platform::KeyEnd);
  bool enter = shortcut(trigger, ModNone, platform::KeyEnter);
  // Read into its own variable: inside the || below, a pressed Enter would skip registering Space.
  bool space = shortcut(trigger, ModNone, platform::KeySpace);
  k.choose = enter || space;
  if (!options) k = selectKeys();
  return k;
}

// An index past the end counts as enabled, because Item asks about options before Popup has
// refilled the flags; on a first build off is still empty.
bool enabledAt(const std::vector<bool>& off, int i) {
  return i >= 0 && (static_cast<size_t>(i) >= off.size() || !off[static_cast<size_t>(i)]);
}

// With off {false, true, false}, from 1 gives 2 and from 3 gives -1, so the highlight stops at the
// end instead of wrapping.
int nextEnabled(const std::vector<bool>& off, int from) {
  for (int i = std::max(from, 0); i < static_cast<int>(off.size()); i++) {
    if (enabledAt(off, i)) return i;
  }
  return -1;
}

int previousEnabled(const std::vector<bool>& off, int from) {
  // Empty flags start the loop at -1, so it never runs.
  for (int i = std::min(from, static_cast<int>(off.size()) - 1); i >= 0; i--) {
    if (enabledAt(off, i)) return i;
  }
  return -1;
}

int firstEnabled(const std::vector<bool>& off) { return nextEnabled(off, 0); }

int lastEnabled(const std::vector<bool>& off) {
  return previousEnabled(off, static_cast<int>(off.size()) - 1);
}

node* selectPopover(context& c, node& trigger, const selectLocals& locals,
                    const std::function<void(node*)>& build) {
  trigger.more().expanded = *locals.open;
  // Catches a caller that set its own bool. It must run before the options are built, since they
  // read the highlight and pointer it resets.
  if (*locals.open && !*locals.opened) startOpenPeriod(trigger, locals);
  return corePopover(c, &trigger, locals.open, /*modal=*/true, [&](node* panel) {
    panel->role = RoleListBox;
    if (trigger.st != nullptr) panel->MinWidth(trigger.st->w);
    build(panel);
  });
}

node* selectOption(context& c) {
  node* option = coreRow(c);
  option->role = RoleOption;
  option->flags |= kFlagPressTarget | kFlagTracksHover;
  if (option->st != nullptr) option->st->focusHighlights = true;
  return option;
}

bool hoverMoved(node& option, const selectLocals& locals) {
  if (!askHovered(option)) return false;
  const engine& rt = *option.c->rt;
  std::array<float, 2> at{rt.pointerX, rt.pointerY};
  // True once per movement: later passes with the pointer at rest leave a highlight moved by keys
  // alone.
  if (at == *locals.pointer) return false;
  *locals.pointer = at;
  return true;
}

// Item calls this before testing for enabled, so a disabled option's request is dropped too.
bool takeFocusRequest(node& option) {
  if (option.st == nullptr || !option.st->focusAsked) return false;
  option.st->focusAsked = false;
  return true;
}

// Item calls this only when the highlighted value changes or is first shown, so other passes leave
// the scroll position alone.
void revealOption(node& option) { scrollIntoView(option, {}); }

}  // namespace orvo::ui::detail
