// The To-do page: the agents' to-dos grouped by where they came from, open
// ones first, each expandable, an open one closable with a note.

#include <unicode/uchar.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/review/review.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

constexpr std::string_view kOtherTodos = "Other";

}  // namespace

std::string todoGroup(std::string_view origin) {
  std::string_view word = base::TrimSpace(origin);
  // Without a space the search gives npos and the whole word stays. Only a plain space ends the
  // word, not a tab.
  word = word.substr(0, word.find(' '));
  // The emptiness test comes first, so there is a character to decode. It is decoded as a whole
  // rune, not a byte, so that digits outside ASCII count too.
  if (word.empty() || u_isdigit(static_cast<UChar32>(base::DecodeRune(word).rune))) {
    return std::string(kOtherTodos);
  }
  return std::string(word);
}

todoGrouping todoGroups(const std::vector<zibapi::Todo>& todos) {
  todoGrouping out;
  for (const zibapi::Todo& todo : todos) out.groups[todoGroup(todo.Origin)].push_back(&todo);
  for (auto& [name, list] : out.groups) {
    // Only open against closed is compared, and the stable sort leaves the rest in list order:
    // closed 1, open 3, open 5 becomes 3, 5, 1.
    std::stable_sort(list.begin(), list.end(), [](const zibapi::Todo* a, const zibapi::Todo* b) {
      return a->ClosedAt == 0 && b->ClosedAt != 0;
    });
    if (name != kOtherTodos) out.names.push_back(name);
  }
  // The map keeps its keys in byte order already.
  if (out.groups.contains(std::string(kOtherTodos))) out.names.emplace_back(kOtherTodos);
  return out;
}

std::vector<todoItem> todoItems(const std::vector<zibapi::Todo>& todos) {
  todoGrouping grouped = todoGroups(todos);
  std::vector<todoItem> items;
  items.reserve(todos.size() + grouped.names.size());
  for (const std::string& name : grouped.names) {
    // The item is built before it is added, so items is empty for the very first heading alone.
    // The key's prefix keeps a group's key apart from a to-do's.
    items.push_back({.heading = name, .first = items.empty(), .key = "todo-group:" + name});
    const std::vector<const zibapi::Todo*>& group = grouped.groups[name];
    for (size_t i = 0; i < group.size(); i++) {
      // A group with a single to-do is both top and bottom of its box.
      items.push_back({.todo = group[i],
                       .top = i == 0,
                       .bottom = i + 1 == group.size(),
                       .key = "todo:" + std::to_string(group[i]->ID)});
    }
  }
  return items;
}

std::string firstLine(std::string_view text) {
  std::string_view trimmed = base::TrimSpace(text);
  return std::string(trimmed.substr(0, trimmed.find('\n')));
}

void App::todosPane(const ui::Context& ctx, const appstate::ReviewView& view) {
  const palette& p = colors(ctx);
  // Compares the list's pointer, not its contents, so a changed list must arrive as a new one. The
  // test for missing items covers the first frame, when both pointers may be null.
  if (!todosMade.items || todosMade.of != view.Todos) {
    todosMade.of = view.Todos;
    todosMade.items = std::make_shared<const std::vector<todoItem>>(
        view.Todos ? todoItems(*view.Todos) : std::vector<todoItem>{});
    todosMade.made++;
  }
  ui::Column(ctx).Fill().Padding({24}).Gap(14).Children([&] {
    reviewTitle(ctx, locales::ReviewTodos(), locales::ReviewTodoCounts(view.OpenTodos()));
    if (!view.TodosErr.empty()) ui::Text(ctx, view.TodosErr).FontSize(13).TextColor(p.danger);
    if (todosMade.items->empty()) {
      ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
        ui::Column(ctx).Gap(6).FillWidth().Children(
            [&] { ui::Text(ctx, locales::ReviewNothing()).FontSize(13).TextColor(p.ink2); });
      });
      return;
    }
    // However many to-dos the history holds, a frame builds the rows in
    // view; they point into the list they were made from, which the row
    // builder keeps.
    auto items = todosMade.items;
    // Set on each frame, so that the keys come from the same items as the rows. The function holds
    // its own share of them.
    todosList.Key = [items](int i) { return ui::Key((*items)[static_cast<size_t>(i)].key); };
    ui::List(ctx, &todosList, static_cast<int>(items->size()),
             {[this, items, kept = todosMade.of](const ui::ListRow& r) {
               const size_t i = static_cast<size_t>(r.Index);
               // An index outside the items draws nothing; a negative one turns into a huge size_t
               // and fails the same test.
               if (i < items->size()) todoItemView(*r.Context, (*items)[i]);
             }})
        .Grow(1)
        .FillWidth();
  });
}

void App::todoItemView(const ui::Context& ctx, const todoItem& item) {
  if (item.todo != nullptr) {
    navBoxSlice(ctx, item.top, item.bottom, !item.top, [&] { todoRow(ctx, *item.todo); });
    return;
  }
  // The page's column put 6 points between a heading and the boxes on
  // either side of it; the rows carry that space themselves.
  const palette& p = colors(ctx);
  ui::Column(ctx).FillWidth().Padding({item.first ? 0.f : 6.f, 0, 6, 0}).Children([&] {
    // The heading is translated only here, so the groups and their keys stay the same in every
    // language.
    std::string shown = item.heading == kOtherTodos ? locales::ReviewOther() : item.heading;
    ui::Text(ctx, shown).FontSize(13.5f).Bold().TextColor(p.ink2).Padding({10, 4, 4, 4});
  });
}

void App::todoRow(const ui::Context& ctx, const zibapi::Todo& todo) {
  const palette& p = colors(ctx);
  const bool closed = todo.ClosedAt != 0;
  const Color ink = closed ? p.ink3 : p.ink;
  ui::Context keyed = ctx;
  keyed.Key("todo:" + std::to_string(todo.ID));
  ui::Element button = ui::ButtonBase(keyed).FillWidth().Padding({10, 12});
  if (button.Hovered()) button.Background(p.card2);
  button.Children([&] {
    ui::Row(ctx).Gap(8).Grow(1).Children([&] {
      std::string title = todo.Title;
      if (std::string line = firstLine(todo.Detail); !line.empty()) title += "：" + line;
      ui::Text(ctx, title).FontSize(14).TextColor(ink).SingleLine().Grow(1);
      std::string when =
          closed ? locales::ReviewDoneAt(relative(todo.ClosedAt)) : relative(todo.CreatedAt);
      ui::Text(ctx, when).FontSize(12.5f).TextColor(p.ink3);
    });
  });
  // An ID not seen before starts as false in the map, so the first click opens the row, and its
  // details are drawn in this same frame.
  if (button.Clicked()) todoOpen[todo.ID] = !todoOpen[todo.ID];
  const bool closing = todoClosing == todo.ID;
  auto open = todoOpen.find(todo.ID);
  // A to-do with the closing form stays open even when its row is clicked shut, so a note being
  // written does not vanish.
  if (!closing && (open == todoOpen.end() || !open->second)) return;
  ui::Column(ctx).Gap(8).Padding({0, 12, 12, 12}).FillWidth().Children([&] {
    ui::Text(ctx, todo.Detail).FontSize(13).TextColor(ink).Selectable().LineHeight(1.4f);
    if (!todo.Origin.empty()) {
      ui::Text(ctx, locales::ReviewFrom(todo.Origin)).FontSize(12).TextColor(p.ink3).Selectable();
    }
    if (closed) {
      ui::Text(ctx, locales::ReviewClosed(todo.CloseNote))
          .FontSize(12.5f)
          .TextColor(p.ink2)
          .Selectable();
      return;
    }
    if (!closing) {
      if (outlineButton(ctx, locales::ReviewDone()).Clicked()) {
        // There is one form for the whole page: Done on another to-do moves it there and replaces
        // the note.
        todoClosing = todo.ID;
        todoNote = locales::ReviewDefaultNote();
        todoErr.clear();
      }
      return;
    }
    ui::Text(ctx, locales::ReviewHowDone()).FontSize(12.5f).TextColor(p.ink2);
    ui::Element note = fieldInput(ctx, &todoNote, locales::ReviewDefaultNote()).FillWidth();
    // Submitting the field does not pass through the button's disabled state; closeTodo itself
    // refuses a blank note or a second call.
    if (note.Submitted()) closeTodo(todo.ID);
    if (!todoErr.empty()) ui::Text(ctx, todoErr).FontSize(12.5f).TextColor(p.danger);
    ui::Row(ctx).Gap(8).Children([&] {
      const bool blank = base::TrimSpace(todoNote).empty();
      if (primaryButton(ctx, locales::ReviewMarkDone()).Disabled(todoBusy || blank).Clicked()) {
        closeTodo(todo.ID);
      }
      if (outlineButton(ctx, locales::ReviewCancel()).Disabled(todoBusy).Clicked()) {
        todoClosing = 0;
        todoErr.clear();
      }
    });
  });
}

void App::closeTodo(int64_t id) {
  std::string note(base::TrimSpace(todoNote));
  if (todoBusy || note.empty()) return;
  todoBusy = true;
  run([this, id, note] {
    std::string err = state->CloseTodo(context(), id, note);
    uiUpdate([this, id, err] {
      todoBusy = false;
      todoErr = err;
      // On an error the form and its note stay as they are, ready for another try.
      if (!err.empty()) return;
      // Done on another to-do meanwhile moved the form there, with its note.
      if (todoClosing == id) todoClosing = 0;
      todoOpen[id] = false;
    });
  });
}

}  // namespace kuvo::mac
