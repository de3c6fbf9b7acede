/*
 * Carries a menu request from the user's press or key to a popped-up menu and back to the
 * application. Presses and keys end in askMenu, which stores one request in the engine's
 * menuState. During the build, buildMenu claims that request and leaves a pending shownMenu, or
 * resolveMenu falls back to the edit menu; showMenu then hands it to the host. The host's answer
 * comes back through menuChosen, which either runs an edit command at once or records a choice for
 * buildMenu to replay. Elements are remembered by id and looked up again at each step, since they
 * may be gone by then.
 */
#include "orvo/ui/widgets/menu_engine.h"

#include <algorithm>

#include "orvo/i18n/catalog.h"
#include "orvo/i18n/l10n/l10n.h"
#include "orvo/internal/text/layout.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_routing.h"
#include "orvo/ui/text/text_selection.h"
#include "orvo/ui/textbuf/text_input.h"
#include "orvo/ui/widgets/drawn_menu.h"
#include "orvo/ui/widgets/menu.h"

namespace orvo::ui {
namespace {

state* menuStateOf(engine& rt, uint64_t id) {
  if (id == 0) return nullptr;
  auto found = rt.states.find(id);
  return found == rt.states.end() ? nullptr : found->second.get();
}

bool menuEnabled(const state& st) { return (st.flags & kFlagDisabled) == 0; }
bool menuTextInput(const state& st) { return (st.flags & kFlagTextField) != 0; }
bool menuTextScope(const state& st) { return (st.flags & kFlagSelectableText) != 0; }
bool menuTextElement(const state& st) {
  return st.editor != nullptr && (menuTextInput(st) || menuTextScope(st));
}

// An element takes a context request: it has a menu, or is text.
bool takesContextMenu(const state& st) {
  return st.contextMenu || menuTextInput(st) || menuTextScope(st);
}

// The scope element of a text without a menu of its own, when that scope
// has an enabled context menu: the scope's menu opens for the text.
state* scopeWithMenu(engine& rt, state& text) {
  if (text.contextMenu || text.textScope == 0) return nullptr;
  state* scope = menuStateOf(rt, text.textScope);
  if (scope == nullptr || !scope->contextMenu || !menuEnabled(*scope)) return nullptr;
  return scope;
}

// The nearest text element above st whose edit items a menu of st offers.
state* textAbove(engine& rt, const state& st) {
  // The climb starts at the parent, so st itself is not returned, and it gives up at the first id
  // without a state.
  for (uint64_t id = st.parent; id != 0;) {
    state* up = menuStateOf(rt, id);
    if (up == nullptr) return nullptr;
    if (menuTextElement(*up)) return up;
    id = up->parent;
  }
  return nullptr;
}

// This reads the flags of the nodes being built, not the stored states menuEnabled looks at, and a
// disabled ancestor counts too.
bool builtDisabled(const node& n) {
  for (const node* p = &n; p != nullptr; p = p->parent) {
    if ((p->flags & kFlagDisabled) != 0) return true;
  }
  return false;
}

// A secondary press on a text element keeps a selection it lands in and
// otherwise moves the caret there.
void secondaryPressText(engine& rt, state& target, float x, float y) {
  if (textSelectionMenu(rt, target, x, y)) return;
  if (rt.focused != target.id) {
    focusOn(rt, target.id);
    // Cleared after focusOn, so focus gained by this press does not show as keyboard focus.
    rt.focusVisible = false;
  }
  restartBlink(rt);
  editor& ed = *target.editor;
  // Without a known layout the point can't be turned into a text position; focus and the blink
  // restart still stand.
  if (ed.area ? !ed.area->known : ed.layout == nullptr) return;
  scene::Vec2 local = target.local(x, y);
  text::CaretPosition at = ed.hitPosition(local.X, local.Y);
  int p = std::clamp(static_cast<int>(at.Index), 0, ed.buf.n);
  auto [start, end] = ed.selection();
  // Both ends count as inside: with a selection of 3 to 7, positions 3 and 7 keep it and 8 moves
  // the caret. An empty selection does not stop the move.
  if (start != end && p >= start && p <= end) return;
  // Text still being composed is committed before the caret leaves it.
  ed.commitCompose();
  ed.editorSelection.visualSelection = false;
  ed.editorSelection.selected.clear();
  ed.movePosition(p, at.Affinity, /*extend=*/false);
  ed.coalesce = false;
}

// The caret of a text element in window layout coordinates.
scene::Rect caretBox(state& st) {
  scene::Rect local{st.caret.X, st.caret.Y, st.caret.W, st.caret.H};
  if (st.textClient != nullptr) {
    // The flag brackets both client calls and has to be switched off again before this block is
    // left.
    askingForCaret(true);
    platform::TextSelection sel = st.textClient->Selection();
    // A range with equal ends, taken at the selection's start, gives the caret's own box.
    TextInputBounds b = st.textClient->BoundsForRange({sel.Range.Start, sel.Range.Start});
    askingForCaret(false);
    local = {b.Rect.X, b.Rect.Y, b.Rect.W, b.Rect.H};
  }
  return st.world.Bounds({st.x + local.X, st.y + local.Y, local.W, local.H});
}

std::string editLabel(engine& rt, std::string_view key) {
  std::string locale = rt.host != nullptr ? rt.host->locale() : std::string();
  return l10n::FrameworkCatalog()->Format(locale, key);
}

}  // namespace

menuState& menusOf(engine& rt) {
  if (rt.menus == nullptr) rt.menus = std::make_shared<menuState>();
  return *rt.menus;
}

// [SECTION] Asking

void askMenu(engine& rt, state& st, bool button, float x, float y) {
  menuState& m = menusOf(rt);
  m.asked = st.id;
  m.x = x;
  m.y = y;
  m.button = button;
  m.text = 0;
  // Every request starts with text, key, last and below reset, so callers that need them set them
  // after this call.
  m.key = m.last = m.below = false;
  // The menu takes over the press, so the element is not left looking held down.
  if (rt.pressed == &st) {
    st.pressed = false;
    rt.pressed = nullptr;
  }
  if (!rt.inFrame) rt.requestFrame();
}

bool menuPress(engine& rt, const std::vector<uint64_t>& chain, float x, float y) {
  state* target = nullptr;
  // Innermost first: a disabled element is passed over, so its ancestor can answer in its place.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    state* st = menuStateOf(rt, *it);
    if (st == nullptr || !menuEnabled(*st)) continue;
    if (takesContextMenu(*st)) {
      target = st;
      break;
    }
    // Reached only when the element has no menu and is no text, so an unselectable element with
    // its own menu still opens it.
    if ((st->flags & kFlagUnselectable) != 0) return false;
  }
  if (target == nullptr) return false;
  if (rt.listMenu) rt.listMenu(rt, chain, x, y);

  // A scope answers for the selectable text under the point.
  if (target->editor == nullptr && menuTextScope(*target)) {
    // The walk ends at the scope itself, so only elements inside it are considered. If none
    // matches, the scope stays the target.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      state* st = menuStateOf(rt, *it);
      if (st == target) break;
      if (st != nullptr && st->editor != nullptr && st->textScope == target->id) {
        target = st;
        break;
      }
    }
  }
  if (menuTextElement(*target)) secondaryPressText(rt, *target, x, y);

  state* text = nullptr;
  if (target->editor != nullptr) {
    text = target;
    // The menu may come from the scope, but text still names the element that was hit, so edit
    // items act on that one.
    if (state* scope = scopeWithMenu(rt, *target)) target = scope;
  } else {
    text = textAbove(rt, *target);
  }
  askMenu(rt, *target, /*button=*/false, x, y);
  menusOf(rt).text = text != nullptr ? text->id : 0;
  return true;
}

bool menuKey(engine& rt) {
  state* target = nullptr;
  for (uint64_t id = rt.focused; id != 0;) {
    state* st = menuStateOf(rt, id);
    if (st == nullptr) break;
    // Advanced before the checks below, so that continue moves on to the parent instead of looping
    // on a disabled element.
    id = st->parent;
    if (!menuEnabled(*st)) continue;
    if (takesContextMenu(*st)) {
      target = st;
      break;
    }
    if ((st->flags & kFlagUnselectable) != 0) return false;
  }
  if (target == nullptr) return false;
  float x = 0, y = 0;
  state* text = nullptr;
  if (menuTextElement(*target)) {
    // For text the menu opens at the caret's bottom left corner.
    scene::Rect caret = caretBox(*target);
    x = caret.X;
    y = caret.Y + caret.H;
    text = target;
    if (state* scope = scopeWithMenu(rt, *target)) target = scope;
  } else {
    // Other elements open it at their leading edge, at most 32 below the top: a height of 20 gives
    // 20, a height of 200 gives 32.
    x = target->rtl ? target->vx + target->vw : target->vx;
    y = target->vy + std::min(target->vh, 32.0f);
    text = textAbove(rt, *target);
  }
  askMenu(rt, *target, /*button=*/false, x, y);
  menuState& m = menusOf(rt);
  m.text = text != nullptr ? text->id : 0;
  m.key = true;
  return true;
}

void openMenuButton(engine& rt, state& st, bool key, bool last) {
  // The menu hangs from the bottom of the leading edge: a button 100 wide and 30 high at the
  // origin gives (0, 30), or (100, 30) right to left.
  float x = st.rtl ? st.vx + st.vw : st.vx;
  askMenu(rt, st, /*button=*/true, x, st.vy + st.vh);
  menuState& m = menusOf(rt);
  m.key = key;
  m.last = last;
  m.below = true;
}

// [SECTION] Claiming and replaying

void buildMenu(engine& rt, node& n, bool button, const std::function<void(Menu*)>& build,
               bool drawn) {
  // Replay and claim are separate steps, and one call may do both. The button flag keeps an
  // element's context menu and its button menu apart.
  if (n.st == nullptr) return;
  state& st = *n.st;
  menuState& m = menusOf(rt);
  if (m.chosen == st.id && m.chosenButton == button) {
    // Cleared before the builder runs, so a choice is replayed once.
    m.chosen = 0;
    menuRun run;
    run.choice = m.choice;
    run.label = m.label;
    // There is no platform menu here: the builder runs only so that the item matching the choice
    // can report it.
    Menu replay(&run, nullptr, &rt, menuStateOf(rt, m.chosenText));
    if (build) build(&replay);
    // Stays untouched when no item took the choice, as when its label has changed since the menu
    // was shown.
    if (run.chosen) rt.consumed = true;
  }
  if (m.asked != st.id || m.button != button) return;
  // The request is spent even if nothing gets shown below, so a disabled element or an empty
  // builder does not fall through to the edit menu in resolveMenu.
  m.asked = 0;
  if (rt.closing || builtDisabled(n)) return;
  if (drawn) {
    claimDrawnMenu(rt, n);
    return;
  }
  menuRun run;
  run.collect = true;
  auto menu = std::make_shared<platform::Menu>();
  menu->RightToLeft = st.rtl;
  Menu builder(&run, menu, &rt, menuStateOf(rt, m.text));
  if (build) build(&builder);
  if (menu->Items.empty()) return;
  auto shown = std::make_unique<shownMenu>();
  shown->id = st.id;
  shown->button = button;
  shown->menu = std::move(menu);
  shown->labels = std::move(run.labels);
  // Commands are kept only if some item has one; menuChosen checks for the empty list before
  // indexing it.
  bool anyCommand = std::any_of(run.commands.begin(), run.commands.end(),
                                [](const std::string& c) { return !c.empty(); });
  if (anyCommand) shown->commands = std::move(run.commands);
  shown->x = m.x;
  shown->y = m.y;
  shown->text = m.text;
  m.pending = std::move(shown);
}

void setContextMenu(node& n, const std::function<void(Menu*)>& build) {
  n.more().hasContextMenu = true;
  if (n.c != nullptr) buildMenu(*n.c->rt, n, /*button=*/false, build);
}

void setMenuButton(node& n, const std::function<void(Menu*)>& build) {
  n.more().opensMenu = true;
  n.flags |= kFlagPressTarget | kFlagFocusable;
  if (n.role == RoleAuto) n.role = RoleMenuButton;
  if (n.c != nullptr) buildMenu(*n.c->rt, n, /*button=*/true, build);
}

void resolveMenu(engine& rt) {
  menuState& m = menusOf(rt);
  // Comes before the early return because it has to run in passes without a request too.
  dropStaleDrawnMenu(rt);
  if (m.asked == 0) return;
  uint64_t id = m.asked;
  m.asked = 0;
  state* st = menuStateOf(rt, id);
  // Only a context request on text built in this frame gets the edit menu; a button's request
  // simply lapses.
  if (st == nullptr || m.button || rt.seenOf(*st) != rt.frame || st->editor == nullptr) return;
  editMenu(rt, *st, m.x, m.y, m.text);
}

void forgetMenuChoice(engine& rt) {
  // Clearing the id is enough, since the other choice fields are read only when it matches an
  // element.
  if (rt.menus != nullptr) rt.menus->chosen = 0;
}

// [SECTION] Popping up and the choice

void showMenu(engine& rt) {
  if (rt.menus == nullptr || rt.menus->pending == nullptr || rt.host == nullptr) return;
  // Moving it out empties pending, so the menu pops up once, and the callback keeps the labels
  // alive until the answer.
  std::shared_ptr<shownMenu> shown = std::move(rt.menus->pending);
  // A zoom of 0 counts as 1. At zoom 2 a request at (10, 20) pops up at (20, 40).
  float zoom = rt.contentZoom == 0 ? 1 : rt.contentZoom;
  elementOwner* owner = rt.owner;
  rt.host->popupMenu(shown->menu, zoom * shown->x, zoom * shown->y, [owner, shown](int id) {
    // The engine is looked up through its owner when the answer arrives, and an answer after the
    // engine is gone is dropped.
    if (owner->rt == nullptr) return;
    menuChosen(*owner->rt, *shown, id);
  });
}

void menuChosen(engine& rt, const shownMenu& shown, int id) {
  // Ids run from 1 to the number of labels; 0 and anything beyond are ignored.
  if (id < 1 || static_cast<size_t>(id) > shown.labels.size()) return;
  size_t at = static_cast<size_t>(id - 1);
  // Edit items act right here and are not replayed into a builder.
  if (!shown.commands.empty() && !shown.commands[at].empty()) {
    menuCommand(rt, shown.text != 0 ? shown.text : shown.id, shown.commands[at]);
    return;
  }
  menuState& m = menusOf(rt);
  m.chosen = shown.id;
  m.choice = id;
  m.chosenButton = shown.button;
  m.label = shown.labels[at];
  m.chosenText = shown.text;
  if (!rt.inFrame) rt.requestFrame();
}

void menuCommand(engine& rt, uint64_t id, std::string_view command) {
  state* st = menuStateOf(rt, id);
  if (st == nullptr || st->editor == nullptr) return;
  // Selectable text gets the first try at the command; if it declines, or the text is not
  // selectable, the command is queued on the editor.
  if (!((st->flags & kFlagSelectableText) != 0 && textSelectionCommand(rt, *st, command))) {
    editEvent ev;
    ev.kind = editEvent::commandKind;
    ev.text = command;
    st->editor->queue.push_back(std::move(ev));
  }
  restartBlink(rt);
  if (!rt.inFrame) rt.requestFrame();
}

// [SECTION] The edit menu

std::vector<editItem> editCommands(engine& rt, const state& text) {
  std::vector<editItem> items;
  if (text.editor == nullptr) return items;
  auto add = [&](std::string_view key) {
    items.push_back({editLabel(rt, key), std::string(key), editCommandOn(text, key)});
  };
  if (!text.editor->readOnly) add("cut");
  add("copy");
  if (!text.editor->readOnly) add("paste");
  // The empty item is the separator. Read-only text is left with copy, separator and selectAll.
  items.push_back({});
  add("selectAll");
  return items;
}

void editMenu(engine& rt, state& st, float x, float y, uint64_t text) {
  // A text of 0, or one whose state is gone, falls back to st for the items.
  state* of = menuStateOf(rt, text);
  std::vector<editItem> items = editCommands(rt, of != nullptr ? *of : st);
  if (items.empty()) return;
  auto shown = std::make_unique<shownMenu>();
  shown->id = st.id;
  shown->menu = std::make_shared<platform::Menu>();
  shown->menu->RightToLeft = st.rtl;
  int seq = 0;
  for (const editItem& e : items) {
    auto p = std::make_shared<platform::MenuItem>();
    // The separator takes a number too, keeping entry id-1 aligned in labels and commands. In
    // editable text selectAll is 5 and its command sits at index 4.
    p->ID = ++seq;
    if (e.name.empty()) {
      p->Type = platform::MenuItemType::kSeparator;
    } else {
      p->Label = e.label;
      p->Enabled = e.on;
    }
    shown->menu->Items.push_back(std::move(p));
    shown->labels.push_back(e.label);
    shown->commands.push_back(e.name);
  }
  shown->x = x;
  shown->y = y;
  shown->text = text != 0 ? text : st.id;
  menusOf(rt).pending = std::move(shown);
}

}  // namespace orvo::ui
