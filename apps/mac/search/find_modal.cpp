// The search modal: the query field, scope and filters, folder chips, the
// status note, the result list beside the preview pane, and the key hints.
// Everything is rebuilt from App's fields and the frame's snapshot.

#include <algorithm>
#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/search/find.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_cwd.h"
#include "apps/mac/widgets/dialogs.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/text/text_key.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;

// findNote compares the number of results shown with this, so it has to agree with the limit
// findResults applies. If that limit grew alone, a list that was not cut would be noted as showing
// the latest only.
constexpr size_t kFindCap = 60;
constexpr float kModalWidth = 1040;
constexpr float kResultsHeight = 500;
constexpr float kPlaceWidth = 360;
constexpr float kPickedOpacity = 0.65f;

}  // namespace

// Draws one row of joined buttons and returns the index clicked in this frame, or -1. It stores
// nothing: the caller passes the selected index and acts on the answer, which can be the segment
// already selected.
int findSegments(const ui::Context& ctx, const std::vector<std::string>& labels, int selected,
                 const std::vector<findSegment>& modifiers, const palette& p) {
  int clicked = -1;
  ui::Row(ctx).Gap(2).Padding({2}).Radius({6}).Background(p.card2).Border(1, p.line).Children([&] {
    for (size_t i = 0; i < labels.size(); ++i) {
      const int index = static_cast<int>(i);
      const bool on = index == selected;
      ui::Context keyed = ctx;
      // The key is only the position, so two segment rows under one context would share
      // "segment:0". Callers therefore pass a context with a key of its own, such as "scope" or
      // "filter".
      keyed.Key("segment:" + std::to_string(i));
      ui::Element segment = ui::ButtonBase(keyed).Label(labels[i]).Padding({4, 12}).Radius({4});
      if (on) {
        segment.Background(p.card).Shadow(0, 1, 2, 0, shadowColor(p, 0.12));
      } else if (segment.Hovered()) {
        segment.Background(p.hover);
      }
      segment.Children([&] {
        ui::Element text = ui::Text(ctx, labels[i]).FontSize(12.5f).SingleLine().TextColor(p.ink2);
        if (on) text.Bold().TextColor(p.inkStrong);
      });
      // Modifiers run in order, each on the element the one before returned, and before the click
      // is read, so that a segment one of them disables is already disabled when Clicked is asked.
      for (const findSegment& modify : modifiers) segment = modify(index, segment);
      if (segment.Clicked()) clicked = index;
    }
  });
  return clicked;
}

// The chip is returned with its click unread. The caller adds a tooltip, reads Clicked and flips
// its own flag; `on` only picks the look.
ui::Element findToggle(const ui::Context& ctx, std::string_view label, bool on, const palette& p) {
  ui::Element chip = ui::ButtonBase(ctx).Label(label).Padding({4, 10}).Radius({6}).Border(
      1, on ? p.accentLine : p.line);
  if (on) {
    chip.Background(p.accentSoft);
  } else if (chip.Hovered()) {
    chip.Background(p.hover);
  }
  chip.Children([&] {
    ui::Row(ctx).Gap(5).AlignItems(ui::kAlignCenter).Children([&] {
      if (on) {
        ui::Text(ctx, "✓").FontSize(11.5f).TextColor(p.accent);
        ui::Text(ctx, label).FontSize(12.5f).FontWeight(600).TextColor(p.accent);
      } else {
        ui::Text(ctx, "○").FontSize(11.5f).TextColor(p.ink3);
        ui::Text(ctx, label).FontSize(12.5f).TextColor(p.ink2);
      }
    });
  });
  return chip;
}

void keyHint(const ui::Context& ctx, std::string_view key, std::string_view label,
             const palette& p) {
  ui::Row(ctx).Gap(5).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, key)
        .FontSize(11)
        .TextColor(p.ink2)
        .Padding({1, 5})
        .Radius({4})
        .Background(p.card2)
        .Border(1, p.line);
    ui::Text(ctx, label).FontSize(12).TextColor(p.ink2);
  });
}

// Returns the one line above the results, or "" for none; the first case that fits wins, so the
// order of the checks is the priority. It reads findHidden, findMainHidden and findWider, which
// findResults leaves behind, so findResults must have run for the same snapshot first.
std::string App::findNote(size_t count, const appstate::Snapshot& snap) {
  const std::string q(base::TrimSpace(findText));
  const appstate::FindView& find = snap.Find;
  const int64_t n = static_cast<int64_t>(count);
  // With nothing typed, only a chosen folder in the "all" scope can list anything, so the empty
  // cases there are explained one by one. Otherwise the note asks for a query.
  if (q.empty()) {
    if (!findDir.empty() && findScope == "all") {
      if (n > 0) return "";
      if (findHidden > 0) return locales::FindModalOnlyClosedHere(findHidden);
      if (findOnlyClosed) return locales::FindModalNoClosedInFolder(shortPath(findDir));
      return locales::FindModalNoTasksInFolder(shortPath(findDir));
    }
    return findScope == "here" ? locales::FindModalEnterHere() : locales::FindModalEnterAll();
  }
  if (n == 0) {
    // An empty list is not final until the engine has been asked for exactly this text. With "fix"
    // asked and "fixe" typed, findAsked differs from q and the note says searching rather than no
    // matches.
    if (find.Busy || findAsked != q) return locales::FindModalSearching();
    // The error is shown only if it belongs to the current text; one left from an earlier query is
    // passed over.
    if (find.Query == q && !find.Err.empty()) return locales::FindModalNoResponse(find.Err);
    if (findHidden > 0) return locales::FindModalOnlyClosedMatches(findHidden);
    // With a folder or the only-closed filter set, one of these three always returns, so the
    // checks below see an empty list only when neither is set.
    if (findOnlyClosed || !findDir.empty()) {
      if (findDir.empty()) return locales::FindModalNoClosedMatches();
      if (!findOnlyClosed) return locales::FindModalNoFolderMatches(shortPath(findDir));
      return locales::FindModalNoClosedFolderMatches(shortPath(findDir));
    }
    if (findMainHidden > 0) return locales::FindModalOnlyMainMatches(findMainHidden);
  }
  // For an empty list this is reached only after the hidden closed tasks and hidden main chat
  // matches were ruled out, which is what lets it say there are none anywhere.
  if (findWider) {
    return n > 0 ? locales::FindModalWiderResults() : locales::FindModalNoneAnywhere();
  }
  // Older history is worth a mention only while the engine has not answered this text without an
  // error, and only where the main chat is searched: in the "all" scope or with the chat selected.
  const bool older = snap.HasOlder && (find.Query != q || !find.Err.empty()) &&
                     (findScope == "all" || sel == "chat");
  const int64_t cap = static_cast<int64_t>(kFindCap);
  if (n == 0) return older ? locales::FindModalNoMatchesOlder() : locales::FindModalNoMatches();
  // Reaching the cap counts as cut: 60 results give the latest-only note, 59 do not. A list of
  // exactly 60 matches reads the same as a longer one.
  if (n >= cap) {
    return older ? locales::FindModalLatestOnlyOlder(cap) : locales::FindModalLatestOnly(cap);
  }
  return older ? std::string(base::TrimSpace(locales::FindModalOlderNote())) : "";
}

// The results of this frame are made before this row is drawn, so a change of scope or filter
// reaches the list when findResults next runs. Each change also resets the pick to the first row
// and asks for focus back in the field.
void App::findScopeRow(const ui::Context& ctx, const std::string& place, const palette& p) {
  ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
    // Segment 0 is "here". It has nothing to search when no place is open, so it is disabled and
    // its tooltip says why.
    const findSegment noPlace = [&](int index, ui::Element segment) {
      if (index == 0 && place.empty()) {
        segment.Disabled(true).Tooltip(locales::FindModalOpenFirst());
      }
      return segment;
    };
    ui::Context scopeKeyed = ctx;
    scopeKeyed.Key("scope");
    const int scope = findSegments(scopeKeyed, {locales::FindModalHere(), locales::FindModalAll()},
                                   findScope == "here" ? 0 : 1, {noPlace}, p);
    if (scope >= 0) {
      findScope = scope == 0 ? "here" : "all";
      findPick = 0;
      findFocus = true;
    }
    if (findScope == "here") {
      ui::Text(ctx, place)
          .FontSize(12)
          .TextColor(p.ink2)
          .SingleLine()
          .MaxWidth(kPlaceWidth)
          .Margin({0, 0, 0, 4});
    }
    // Leaves only this row's lambda. The filters and the main chat toggle are left out for a plain
    // "here" search, and come back once that search has been widened.
    if (findScope != "all" && !findWider) return;
    ui::Text(ctx, locales::FindModalTasks()).FontSize(12).TextColor(p.ink2).Margin({0, 0, 0, 12});
    // The count appears only while closed tasks are left out, telling how many matches the segment
    // would add.
    const std::string middle = !findClosed && findHidden > 0
                                   ? locales::FindModalIncludeClosedCount(findHidden)
                                   : locales::FindModalIncludeClosed();
    // Two flags make three positions: 0 open tasks, 1 closed ones included, 2 closed ones only.
    // findOnlyClosed is tested first because findClosed is set along with it.
    const int selected = findOnlyClosed ? 2 : findClosed ? 1 : 0;
    ui::Context filterKeyed = ctx;
    filterKeyed.Key("filter");
    const int filter = findSegments(
        filterKeyed, {locales::FindModalOpenTasks(), middle, locales::FindModalOnlyClosed()},
        selected, {}, p);
    // A click on the selected segment is ignored, so the pick stays. Position 1 sets findClosed
    // alone, 2 sets both flags and 0 clears both; only-closed without findClosed never comes from
    // here.
    if (filter >= 0 && filter != selected) {
      findClosed = filter > 0;
      findOnlyClosed = filter == 2;
      findPick = 0;
      findFocus = true;
    }
    ui::Text(ctx, locales::FindModalInclude()).FontSize(12).TextColor(p.ink2).Margin({0, 0, 0, 12});
    const std::string main = !findMain && findMainHidden > 0
                                 ? locales::FindModalMainChatCount(findMainHidden)
                                 : locales::FindModalMainChat();
    ui::Element toggle =
        findToggle(ctx, main, findMain, p).Tooltip(locales::FindModalMainChatTip());
    if (toggle.Clicked()) {
      findMain = !findMain;
      findPick = 0;
      findFocus = true;
    }
  });
}

// At most one folder is chosen at a time: a click on another chip replaces findDir, and a click on
// the chosen one clears it.
void App::findFolderRow(const ui::Context& ctx, const std::vector<findFolder>& folders) {
  const palette& p = colors(ctx);
  ui::Row(ctx).Wrap().Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, locales::FindModalFolder()).FontSize(12).TextColor(p.ink2).Margin({0, 2, 0, 0});
    for (const findFolder& folder : folders) {
      ui::Context keyed = ctx;
      // Keyed by the directory and not by the label, whose count changes as the query does; a key
      // that changed would make it a different button.
      keyed.Key("folder:" + folder.dir);
      // A folder labelled "web" with 4 open reads "web · 4"; with none, the label stands alone.
      const std::string label =
          folder.open > 0 ? folder.label + " · " + std::to_string(folder.open) : folder.label;
      const bool chosen = folder.dir == findDir;
      ui::Element chip = (chosen ? primaryButton(keyed, label) : outlineButton(keyed, label))
                             .FontSize(12)
                             .Padding({3, 9})
                             .Tooltip(shortPath(folder.dir));
      if (!chip.Clicked()) continue;
      if (chosen) {
        findDir.clear();
      } else {
        findDir = folder.dir;
        // The chips also show under a widened "here" search. Choosing one there moves the scope to
        // "all", the only scope in which findNote explains an empty folder.
        findScope = "all";
      }
      findPick = 0;
      findFocus = true;
    }
  });
}

// Draws one result. The list calls it late, for rows in view, so it may rely only on what it is
// passed and on App's fields. A click just moves the pick, which the preview follows; it does not
// open the hit.
void App::findResultRow(const ui::Context& ctx, size_t index, const findHit& hit,
                        const std::vector<std::string>& terms, const palette& p) {
  const bool picked = static_cast<int>(index) == findPick;
  ui::Context keyed = ctx;
  keyed.Key("result:" + std::to_string(index));
  ui::Element row = ui::ButtonBase(keyed)
                        .Label(hit.who + ": " + hit.snippet)
                        .FillWidth()
                        .Padding({11, 12, 11, 14})
                        .Radius({8})
                        .Background(p.card)
                        .Border(1, p.line);
  if (picked) {
    row.Background(p.hover).Border(1, p.accent.Alpha(kPickedOpacity));
  } else if (row.Hovered()) {
    row.Background(p.card2);
  }
  if (row.Clicked()) {
    findPick = static_cast<int>(index);
    findFocus = true;
  }
  row.Children([&] {
    if (picked) {
      ui::Box(ctx).Absolute().Left(4).Top(10).Bottom(10).Width(3).Radius({2}).Background(p.accent);
    }
    const findTitle title = findRowTitle(hit);
    ui::Column(ctx).Gap(5).FillWidth().Children([&] {
      ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        if (!title.prefix.empty()) {
          ui::Text(ctx, title.prefix)
              .Font("monospace")
              .FontSize(12)
              .TextColor(p.ink2)
              .SingleLine()
              .Shrink(0);
        }
        ui::Text(ctx, title.title)
            .FontSize(14)
            .FontWeight(600)
            .TextColor(p.inkStrong)
            .SingleLine()
            .Shrink(1);
        if (hit.shut) pill(ctx, locales::FindModalClosed(), false).FontSize(11);
        ui::Spacer(ctx);
        // Asks for the count and not for the entries: the open task's other hits stay unmade until
        // the preview reads them, and making them here would cost that for every row in view.
        const size_t entries = findEntryCount(hit);
        if (entries > 1) {
          ui::Text(ctx, locales::FindModalMatches(static_cast<int64_t>(entries)))
              .FontSize(11.5f)
              .TextColor(p.accent)
              .Background(p.accentSoft)
              .Padding({1, 7})
              .Radius({5})
              .SingleLine()
              .Shrink(0);
        }
        ui::Text(ctx, findWhen(hit.at))
            .Font("monospace")
            .FontSize(11.5f)
            .TextColor(p.ink2)
            .SingleLine()
            .Shrink(0);
      });
      // A task hit without a key shows the title's extra text, if there is some, in place of the
      // sender and snippet. The return leaves only the column's lambda.
      if (hit.task != 0 && hit.key.empty()) {
        if (!title.extra.empty()) {
          ui::Text(ctx, title.extra)
              .FontSize(12.5f)
              .TextColor(p.ink2)
              .LineHeight(1.45f)
              .MaxLines(2);
        }
        return;
      }
      std::vector<ui::Span> spans;
      if (!hit.who.empty()) {
        ui::Span who;
        who.Text = hit.who + "  ";
        who.Size = 12;
        who.Weight = 600;
        who.Color = p.ink2;
        spans.push_back(std::move(who));
      }
      for (ui::Span& span : findSpans(hit.snippet, terms, p)) {
        span.Size = 12.5f;
        // Spans that findSpans gave a weight keep their own colour, so the matched words stand
        // out; the plain ones take the muted text colour.
        if (span.Weight == 0) span.Color = p.ink2;
        spans.push_back(std::move(span));
      }
      ui::RichTextSpans(ctx, spans).LineHeight(1.45f).MaxLines(2);
    });
  });
}

// Runs while the modal is closed too, to let go of what it kept. While open, it settles the scope,
// makes the results, clamps the pick, draws, and opens a chosen hit last.
void App::findModal(const ui::Context& ctx, const appstate::Snapshot& snap) {
  if (!findOpen) {
    // What the preview and the engine's hits kept holds the lists their
    // records are in.
    if (findPreview.head != nullptr) {
      findPreview = {};
      findSideList = {};
    }
    if (findEngine.here != nullptr) findEngine = {};
    return;
  }
  const palette& p = colors(ctx);
  const std::string place = findPlace(snap);
  // Comes before askFind and findResults, so that neither works on a "here" that has no place.
  if (place.empty()) findScope = "all";
  askFind(ctx);
  // The list builds its rows late as well, after this function.
  const auto results = std::make_shared<const std::vector<findHit>>(findResults(snap));
  const int count = static_cast<int>(results->size());
  // The list may have shrunk since the pick was set: a pick of 7 with 3 results becomes 2. With no
  // results it becomes 0, which is not a valid index, so each read of results by findPick below
  // needs count above 0.
  findPick = std::clamp(findPick, 0, std::max(count - 1, 0));
  // Shared like the results, since the row callback keeps its own reference to the terms.
  const auto terms = std::make_shared<const std::vector<std::string>>(findTerms(findText));
  const findHit* chosen = nullptr;
  themedDialog(ctx, &findOpen, [&](ui::Element dialog) {
    dialog.Label(locales::CommonSearch()).Padding({14}).Gap(10).Children([&] {
      // In a window too short for the whole card the results give up height,
      // so that the key hints stay inside it.
      ui::Column(ctx)
          .Width(kModalWidth)
          .MaxWidthPercent(100)
          .Shrink(1)
          .MinHeight(0)
          .Gap(10)
          .Children([&] {
            ui::Element field = fieldInput(ctx, &findText,
                                           findScope == "here" ? locales::FindModalSearchIn(place)
                                                               : locales::FindModalPlaceholder())
                                    .FillWidth()
                                    .FontSize(16)
                                    .Padding({11, 14})
                                    .Bind(findField);
            // findFocus and findSelect are requests used up once. The rows below set findFocus
            // after the field is drawn, so the focus returns in the next frame.
            if (findFocus) {
              findFocus = false;
              field.Focus();
            }
            if (findSelect) {
              findSelect = false;
              // The selection ends at a count of characters, not bytes: "登录" is 2 here, though it
              // takes 6 bytes in UTF-8.
              field.SetTextSelection(0, static_cast<int>(base::RuneCount(findText)));
            }
            if (field.Changed()) {
              findPick = 0;
              findTypedAt = now();
              findList.ScrollTo(0, ui::kAlignStart);
            }
            // Returning true claims the key, so the arrows move the pick and not the caret; false
            // leaves the key to the field.
            field.OnTextKey([this, count](const ui::TextKey& key) {
              if (key.Mods == platform::ModSuper &&
                  (key.Key == platform::KeyK || key.Key == platform::KeyF)) {
                openFind(key.Key == platform::KeyF);
                return true;
              }
              // An arrow with a modifier held stays a text editing key.
              if (key.Mods != platform::ModNone) return false;
              if (key.Key == platform::KeyArrowDown) {
                // The pick stops at the ends and does not wrap: with 3 results it stays at 2. With
                // none, the inner max keeps it at 0 and not -1.
                findPick = std::min(findPick + 1, std::max(count - 1, 0));
                findReveal = true;
                return true;
              }
              if (key.Key == platform::KeyArrowUp) {
                findPick = std::max(findPick - 1, 0);
                findReveal = true;
                return true;
              }
              return false;
            });
            // With an empty list findPick is 0 and count is 0, so Enter opens nothing.
            if (field.Submitted() && findPick >= 0 && findPick < count) {
              chosen = &(*results)[static_cast<size_t>(findPick)];
            }
            findScopeRow(ctx, place, p);
            const std::vector<findFolder> folders = findFolders(snap);
            if (!folders.empty() && (findScope == "all" || findWider)) findFolderRow(ctx, folders);
            ui::Divider(ctx);
            ui::Column(ctx)
                .FillWidth()
                .Height(kResultsHeight)
                .Shrink(1)
                .MinHeight(0)
                .Gap(8)
                .Children([&] {
                  const std::string note = findNote(results->size(), snap);
                  if (!note.empty()) {
                    ui::Text(ctx, note).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f);
                  }
                  // Everything below indexes results by findPick, so an empty list has to stop
                  // here with only its note.
                  if (count == 0) return;
                  ui::Row(ctx)
                      .FillWidth()
                      .Gap(14)
                      .Grow(1)
                      .Shrink(1)
                      .MinHeight(0)
                      .AlignItems(ui::kAlignStretch)
                      .Children([&] {
                        // The arrow keys only ask for the scroll; it is done here, once, after the
                        // pick has its new value. A pick made by mouse does not ask, as its row is
                        // already in view.
                        if (findReveal) {
                          findList.ScrollIntoView(findPick);
                          findReveal = false;
                        }
                        // Only the rows in view are built, however many results.
                        ui::List(ctx, &findList, count,
                                 {[this, results, terms, p](const ui::ListRow& r) {
                                   // This may run after findModal has returned, so the lambda
                                   // holds the results and terms by shared pointer and the palette
                                   // by copy, and checks the index against the list it holds.
                                   const auto i = static_cast<size_t>(r.Index);
                                   if (i < results->size()) {
                                     findResultRow(*r.Context, i, (*results)[i], *terms, p);
                                   }
                                 }})
                            .Grow(1)
                            .Shrink(1)
                            .FillHeight()
                            .Gap(8);
                        // Draws the preview of the picked hit and returns the hit chosen in it, or
                        // null. A hit from here replaces one chosen with Enter in the same frame.
                        const findHit* side =
                            findSide(ctx, *terms, (*results)[static_cast<size_t>(findPick)], p);
                        if (side != nullptr) chosen = side;
                      });
                });
            ui::Row(ctx)
                .Wrap()
                .Gap(14)
                .AlignItems(ui::kAlignCenter)
                .Margin({6, 0, 0, 0})
                .Children([&] {
                  ui::Text(ctx, locales::FindModalPreviewHint()).FontSize(12).TextColor(p.ink2);
                  keyHint(ctx, "↑↓", locales::FindModalSelect(), p);
                  keyHint(ctx, "↩", locales::CommonOpen(), p);
                  keyHint(ctx, "esc", locales::CommonClose(), p);
                  keyHint(ctx, "⌘K", locales::FindModalAll(), p);
                  keyHint(ctx, "⌘F", locales::FindModalHere(), p);
                });
          });
    });
  });
  // Opening waits until the dialog is built, so the lambdas above never run against state that
  // openHit has changed. A hit chosen with Enter points into results, which this function still
  // holds.
  if (chosen != nullptr) openHit(*chosen);
}

}  // namespace kuvo::mac
