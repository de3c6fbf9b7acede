#pragma once

// The navigation column's plain pieces: the task helpers that decide which
// group a task is in and in what order, the card helpers behind the
// needs-you rows, the look-alike widgets the column and several pages draw
// with, and the jump target that a search hit rings. The column itself, the
// selection and the keyboard order are members of App (app.h).
//
//   auto [running, rest] = splitRunning(active);
//   navGroup(ctx, [&] { for (...) taskNavRow(...); });
//
// Thread contract: the task and card helpers are pure functions, any thread;
// the widgets are UI-thread calls inside a build pass.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/nav/nav_records.h"
#include "apps/mac/views/palette.h"
#include "base/clock.h"
#include "orvo/ui/core/element.h"

namespace orvo::ui {
class SVG;
}

namespace kuvo::mac {

// The least height of the task list under the needs-you area: in a short
// window under alert bars the area's share would otherwise leave the list
// none, and the tasks could not be reached with the pointer. The usual
// window leaves it more.
inline constexpr float kNavListAtLeast = 72;

// ---- Row keys ----

std::string taskSel(int64_t id);            // "task:" + id
std::string reportSel(int64_t id);          // "report:" + id
std::string cardSel(std::string_view key);  // "card:" + key
// The decimal id after prefix, with its sign; 0 unless key is prefix
// followed by such a number alone.
int64_t keyID(std::string_view key, std::string_view prefix);
// keys in their order with each key once, at its first place: a record the
// engine lists twice would otherwise stand twice in a keyboard order, whose
// step from the first copy lands on the second, the same row, for ever.
std::vector<std::string> keysOnce(std::vector<std::string> keys);

// ---- Tasks ----

// Open in the engine's sense: "idle", "closing", "running" or "stopping".
bool taskActive(const zibapi::Task& task);
// The later of CreatedAt and ReportedAt, in Unix milliseconds.
int64_t taskLastAt(const zibapi::Task& task);
// Recent activity first; equal times by the higher id.
bool taskBefore(const zibapi::Task& a, const zibapi::Task& b);
// The column's order for the sort preference sort: "created" puts the newest
// created first, anything else is taskBefore.
bool taskSortedBefore(std::string_view sort, const zibapi::Task& a, const zibapi::Task& b);
// Still at work: closing, running or stopping, waiting for its folder, or
// idle with background work that is not a service (and not in error).
bool taskUnderway(const zibapi::Task& task);
// Marked later and not underway.
bool laterResting(const zibapi::Task& task);
// The same tasks with the pinned ones first, order otherwise kept.
taskRefs pinnedFirst(taskRefs tasks);
// The tasks of list whose id is not in drop, order kept.
taskRefs withoutTasks(taskRefs list, const taskRefs& drop);
// Whether a report task waits for the user: a decision, a reply, or a look
// at its error. The asking ones come first in the needs-you group.
bool reportAsks(const zibapi::Task& task);
// The needs-you order of report tasks: the asking ones first, then recent
// activity first, equal times by the higher id.
bool reportBefore(const zibapi::Task& a, const zibapi::Task& b);
// (running, rest) in the given order; running has its pinned tasks first.
std::pair<taskRefs, taskRefs> splitRunning(const taskRefs& tasks);

// ---- Task rows ----

// What a task's row shows (taskRowState, nav_records.h), worked out from the
// task and the caller's flags.
taskRowState taskRowStateOf(const zibapi::Task& task, bool openCard, bool unread, bool report);
// How the second line reads (nav_records.h): at work (an underway line),
// quiet for half an hour, done (no pill), and the stuck reason of a report
// row in error.
taskLooks taskLook(std::string_view look, bool report, bool attention, base::TimePoint now,
                   const zibapi::Task& task);
// How long a running task has shown no activity; 0 for any other status or
// when its last activity is unknown.
base::Duration taskQuiet(base::TimePoint now, const zibapi::Task& task);
// The step a working task is on, "Still working", the quiet note, the
// background summary, or the status word.
std::string taskUnderwayLine(base::TimePoint now, const zibapi::Task& task);
// The instant after now at which a running task's underway line and its
// quiet look next read otherwise (the half hour, then each minute of the
// quiet note); none for any other status or while its activity is unknown.
std::optional<base::TimePoint> taskUnderwayTurn(base::TimePoint now, const zibapi::Task& task);
// The machine and the folder's last element at the end of the second line.
void taskPlace(const orvo::ui::Context& ctx, bool highlighted, bool working,
               const zibapi::Task& task);

// ---- Cards ----

// The cards of the snapshot that are still open, in their order.
std::vector<appstate::Card> openCards(const appstate::Snapshot& snap);
// The task the card's approval names; 0 without one (questions never have one).
int64_t cardTask(const appstate::Card& card);
// The tasks the open cards' approvals name: those cards ask about them, so
// they are no report tasks.
std::set<int64_t> cardedTasks(const appstate::Snapshot& snap);
// "Run a command", "Confirm a plan" or "Kuvo has a question".
std::string cardKindTitle(const appstate::Card& card);
// One line of what the card is about; empty for a plan.
std::string cardPreview(const appstate::Card& card);
// The title of the card's task as listed (the record of cardTask found in
// the snapshot's list, or null), "Task #id" when the list lacks it, or
// "Highlights" for a card without a task.
std::string cardOwner(const appstate::Card& card, const zibapi::Task* listed);

// ---- The foot line ----

// "Online", the rotating note, the snapshot's note, or the state's label.
std::string connectionWord(const appstate::Snapshot& snap);

// ---- Highlights row ----

// The row's one-line summary.
std::string highlightsNavLine(const appstate::Snapshot& snap);
// The needs-you cards the Highlights page shows: the engine's list with the
// live copies the state model keeps, then the live cards it lacks.
std::vector<appstate::Card> highlightCards(const appstate::Snapshot& snap);

// ---- Search jumps ----

// The ring of a found message: the soft accent ground while on.
orvo::ui::Element ringed(orvo::ui::Element element, bool on, const palette& p);

// ---- Widgets ----

// A rounded card-coloured box holding the rows children draws.
orvo::ui::Element navGroup(const orvo::ui::Context& ctx, const std::function<void()>& children);
// The hairline between rows.
orvo::ui::Element navRule(const orvo::ui::Context& ctx);
// One row's slice of a group box that a virtualised list draws a row at a
// time: the box's sides, and its top or bottom edge and rounding when the
// row opens or closes the box; rule: a rule above the children.
orvo::ui::Element navBoxSlice(const orvo::ui::Context& ctx, bool top, bool bottom, bool rule,
                              const std::function<void()>& children);
// A navigation row (App::navRow) that lays its parts out itself, side by
// side from its start, 10 points apart, aligned as given across: one row
// element rather than a row inside the button.
orvo::ui::Element navRowParts(orvo::ui::Element row, orvo::ui::Align align);
// A group heading: icon tile, title, count, and end content when given.
orvo::ui::Element navHeadingEnd(const orvo::ui::Context& ctx, const orvo::ui::SVG& icon,
                                std::string_view title, int count,
                                const std::function<void()>& end);
orvo::ui::Element navHeading(const orvo::ui::Context& ctx, const orvo::ui::SVG& icon,
                             std::string_view title, int count);
// The ground of a selected row.
Color navChosen(const palette& p);
// An icon of glyph points centred on a side x side tile: the icon element
// itself, padded to the tile inside a border of the width given, which the
// caller draws with the tile's colours and rounding.
orvo::ui::Element iconTile(const orvo::ui::Context& ctx, const orvo::ui::SVG& icon, float side,
                           float glyph, float border);
// A 30 x 30 icon tile, in accent colours when accent is set.
orvo::ui::Element navIcon(const orvo::ui::Context& ctx, const orvo::ui::SVG& icon, bool accent);
// A small bordered label.
orvo::ui::Element pill(const orvo::ui::Context& ctx, std::string_view text, bool accent);
// A keyboard shortcut such as "⌘N".
orvo::ui::Element shortcutChip(const orvo::ui::Context& ctx, std::string_view text);
// The time of a message or a timeline entry, in small monospace figures.
orvo::ui::Element clockLine(const orvo::ui::Context& ctx, std::string_view clock, Color colour);
// The bold word of a row's state in its bordered chip, on the accent's soft
// colour when it asks for the user.
orvo::ui::Element stateChip(const orvo::ui::Context& ctx, std::string_view word, bool attention);
// The pin mark of a pinned row; nothing when shown is false.
void pinIcon(const orvo::ui::Context& ctx, bool shown);

}  // namespace kuvo::mac
