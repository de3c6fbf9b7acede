// The To-do page: the agents' to-dos grouped by where they came from, open
// ones first, each expandable, an open one closable with a note.

#include <unicode/uchar.h>

#include <algorithm>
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
  word = word.substr(0, word.find(' '));
  if (word.empty() || u_isdigit(static_cast<UChar32>(base::DecodeRune(word).rune))) {
    return std::string(kOtherTodos);
  }
  return std::string(word);
}

todoGrouping todoGroups(const std::vector<zibapi::Todo>& todos) {
  todoGrouping out;
  for (const zibapi::Todo& todo : todos) out.groups[todoGroup(todo.Origin)].push_back(todo);
  for (auto& [name, list] : out.groups) {
    std::stable_sort(list.begin(), list.end(), [](const zibapi::Todo& a, const zibapi::Todo& b) {
      return a.ClosedAt == 0 && b.ClosedAt != 0;
    });
    if (name != kOtherTodos) out.names.push_back(name);
  }
  // The map keeps its keys in byte order already.
  if (out.groups.contains(std::string(kOtherTodos))) out.names.emplace_back(kOtherTodos);
  return out;
}

std::string firstLine(std::string_view text) {
  std::string_view trimmed = base::TrimSpace(text);
  return std::string(trimmed.substr(0, trimmed.find('\n')));
}

void App::todosPane(const ui::Context& ctx, const appstate::ReviewView& view) {
  palette p = colors(ctx);
  ui::Column(ctx).Fill().Padding({24}).Gap(14).Children([&] {
    reviewTitle(ctx, locales::ReviewTodos(), locales::ReviewTodoCounts(view.OpenTodos()));
    if (!view.TodosErr.empty()) ui::Text(ctx, view.TodosErr).FontSize(13).TextColor(p.danger);
    ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
      ui::Column(ctx).Gap(6).FillWidth().Children([&] {
        std::vector<zibapi::Todo> todos = view.Todos ? *view.Todos : std::vector<zibapi::Todo>{};
        if (todos.empty()) {
          ui::Text(ctx, locales::ReviewNothing()).FontSize(13).TextColor(p.ink2);
          return;
        }
        todoGrouping grouped = todoGroups(todos);
        for (const std::string& name : grouped.names) {
          std::string shown = name == kOtherTodos ? locales::ReviewOther() : name;
          ui::Text(ctx, shown).FontSize(13.5f).Bold().TextColor(p.ink2).Padding({10, 4, 4, 4});
          navGroup(ctx, [&] {
            bool first = true;
            for (const zibapi::Todo& todo : grouped.groups[name]) {
              if (!first) navRule(ctx);
              first = false;
              todoRow(ctx, todo);
            }
          });
        }
      });
    });
  });
}

void App::todoRow(const ui::Context& ctx, const zibapi::Todo& todo) {
  palette p = colors(ctx);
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
  if (button.Clicked()) todoOpen[todo.ID] = !todoOpen[todo.ID];
  const bool closing = todoClosing == todo.ID;
  auto open = todoOpen.find(todo.ID);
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
        todoClosing = todo.ID;
        todoNote = locales::ReviewDefaultNote();
        todoErr.clear();
      }
      return;
    }
    ui::Text(ctx, locales::ReviewHowDone()).FontSize(12.5f).TextColor(p.ink2);
    ui::Element note = fieldInput(ctx, &todoNote, locales::ReviewDefaultNote()).FillWidth();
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
      if (!err.empty()) return;
      todoClosing = 0;
      todoOpen[id] = false;
    });
  });
}

}  // namespace kuvo::mac
