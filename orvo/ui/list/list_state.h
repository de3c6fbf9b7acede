#pragma once

// ListState is what a virtualised list keeps between frames. The application
// owns it (usually a field of its view state) and hands it to List every
// frame; the zero value is a valid, empty state. Its public fields configure
// the list; the rest is the list's own memory: the scroll anchor and its key
// (so the view stays on the same content when rows are inserted above), the
// pending scroll request, the row-height index, the cursor and pivot of the
// selection and the rows built in the last frame.
//
//   ui::ListState tasks;                 // in the view state
//   tasks.Key = [&](int i) { return ui::Key(rows[i].id); };
//   tasks.ScrollTo(42, ui::kAlignCenter);  // honoured at the next layout
//
// Thread contract: main (UI) thread only; the engine that shows the state
// touches it in its build, input and layout steps.

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/handle.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_hooks.h"
#include "orvo/ui/list/list_heights.h"
#include "orvo/ui/list/row_table.h"
#include "orvo/ui/motion/motion.h"
#include "orvo/ui/style/theme.h"

namespace orvo::ui {

class engine;
struct state;
struct ListState;

// A set of row keys the application keeps for a multi-selection list. The
// list only calls these four.
class Selector {
 public:
  virtual ~Selector() = default;
  // Empties the set; whether anything changed.
  virtual bool clear() = 0;
  virtual bool has(const Key& key) const = 0;
  // Adds key when on, removes it when not; whether anything changed.
  virtual bool set(const Key& key, bool on) = 0;
  virtual int size() const = 0;
};

// The selected columns of a cell-select table, by column id.
struct ColumnRange {
  std::string Cursor;
  std::string Anchor;
  bool All = false;
  bool operator==(const ColumnRange&) const = default;
};

struct SortOrder {
  std::string Column;
  bool Descending = false;
};

// Column order and widths of a table list; column fitting replaces Widths
// with a fresh table rather than writing into one the application shares.
struct TableLayout {
  std::vector<std::string> Order;
  std::shared_ptr<std::unordered_map<std::string, float>> Widths;
};

// A pending scroll request: end (set, end), row (set, row, align, near), or
// offset (set, offset, y; with hint, row is known to sit at y).
struct listRequest {
  bool set = false, end = false, near = false, offset = false, hint = false;
  int row = 0;
  Align align = kAlignStart;
  double y = 0;
};

// The end of the list as the last layout saw it (the follow glide).
struct followMark {
  bool seen = false;
  int row = 0;
  Key key;
  double below = 0, content = 0, height = 0;
  float width = 0;
  bool hugs = false;
};

// The nearest header above a row, cached between frames.
struct listHeader {
  int row = -1, from = -1, stop = -1;
  bool ok = false;
};

struct listRowID {
  int row = 0;
  Key key;
};

// The element state's link back to the ListState it scrolls. The state
// outlives no frame guarantee of the application's record, so the record
// cuts the link when it goes away.
struct listLink {
  ListState* s = nullptr;
};

// Holds a ListState's link; copies and moves start without one, and the
// holder cuts the link when its ListState is destroyed.
class listLinkHolder {
 public:
  listLinkHolder() = default;
  listLinkHolder(const listLinkHolder&) {}
  listLinkHolder& operator=(const listLinkHolder&) { return *this; }
  ~listLinkHolder() {
    if (p) p->s = nullptr;
  }
  std::shared_ptr<listLink> p;
};

// A column of a table list, in display order; the table view fills them.
struct tableCol {
  std::string id;
  int col = 0;             // the data index cell queries use
  bool rowHeader = false;  // row headers are never part of a block
  uint64_t head = 0;       // element id of the column's header cell
};

// A press-drag selecting rows: its origin row and row element, whether it
// adds to the selection, and its origin column in a cell-select table.
struct dragSelection {
  bool on = false, add = false;
  int from = 0;
  uint64_t id = 0;
  std::string fromCol;
};

// A context-menu press on a row, applied by the next build.
struct menuPick {
  bool set = false;
  uint64_t id = 0;
  float x = 0, y = 0;
  uint64_t frame = 0;
};

// The value a row drag of a Reorder list carries: the rows of the frame
// the drag started in and, for a keyed list, their keys.
struct rowDrag {
  ListState* s = nullptr;
  std::vector<int> rows;
  std::vector<ui::Key> keys;
};

// A drag payload: the value and how many rows it carries.
struct countedDrag {
  std::any value;
  int n = 0;
};

// A value over (or dropped on) a list this frame, at a window point.
struct heldDrop {
  std::any value;
  float x = 0, y = 0;
  bool dropped = false;
};

// The argument of a row builder: the row being built and its list.
struct ListRow {
  ui::Context* Context = nullptr;
  int Index = 0;
  Element owner;
  bool selected = false;
  // Whether the row is selectable and selected (false once the list's
  // element is gone).
  bool Selected() const;
  // Whether keyboard focus is within the list.
  bool ListFocused() const;
};

using rowBuilder = std::function<void(const ListRow&)>;

// A row built in this pass, with its laid-out top.
struct listRow {
  int i = 0;
  ui::Key key;
  node* e = nullptr;
  double y = 0;
};

// The row being built: its frame, row and key and its input of this frame.
struct rowBuild {
  listFrame* f = nullptr;
  int i = -1;
  ui::Key key;
  bool clicked = false, chosen = false, doubled = false;
};

// List kinds: plain, flat (a table), tree, flat tree, grid.
inline constexpr int kListPlain = 0;
inline constexpr int kListFlat = 1;
inline constexpr int kListTree = 2;
inline constexpr int kListFlatTree = 3;
inline constexpr int kListGrid = 4;

// One list's build frame of one pass; it lives in the ListState, which is
// why a state can be shown by only one list per pass.
struct listFrame {
  context* c = nullptr;
  node* e = nullptr;      // the scroll container holding the rows
  node* owner = nullptr;  // holds the list's input, focus and notices
  ListState* s = nullptr;
  int n = 0;
  rowBuilder row;
  uint64_t frame = 0;
  int pass = 0;
  bool shown = false;  // frame and pass are those of a build
  bool flat = false, tree = false, grid = false;
  Theme theme;  // the theme at the list, for rows built late
  std::vector<listRow> rows;
  rowTable<int, size_t> at;  // row -> position in rows, filled at layout
  rowBuild rb;

  // One row element, during the pass or (late) during layout.
  node* build(int i);
  node* buildLate(int i);

  // Selection (list_select.cpp). Every change is reported by a change
  // notice on the owner and marks the input consumed.
  bool multi() const;
  bool header(int i) const;
  void report();
  // Moves the cursor to i (scrolling it into view); resetPivot restarts
  // ranges from i.
  void lead(int i, bool resetPivot);
  void choose(int i);
  void toggle(int i);
  void extendBy(int i);
  void click(int i, platform::Modifiers mods);
  void chooseAll();
  // The next non-header row from `from` in direction (+1 or -1), -1 past
  // the list's ends.
  int step(int from, int direction) const;
  int page(int direction);
  // The row type-ahead text selects, or -1.
  int typed(const std::string& text) const;
  // The keyboard step of the frame, on the owner's chords.
  void navigate();
  // A click on row with its modifiers at window point (x, y); a table view
  // with cell selection hears of it too.
  void clickAt(int row, platform::Modifiers mods, float x, float y);
  // Whether a press at window point (x, y) on row hits something chosen.
  bool chosenAt(int row, float x, float y) const;
  // Applies a context-menu press of the previous frame.
  void pickForMenu();

  // Reordering and drag-select (list_drag.cpp).
  // The rows a drag started on row carries.
  std::vector<int> dragged(int row) const;
  countedDrag dragValue(int row) const;
  // The drop target step of a Reorder list.
  void reorder();
  // The destination index of a drop at y (the space of the row boxes).
  int dropAt(float y) const;
  // The drop indicator's line for destination d, when it has one.
  std::optional<float> dropLine(int d) const;
  // The drag-select step for the press that ended or is held (or none).
  void dragSelect(state* pressed);
  // The built row under window point (x, y), or the nearest end row; -1
  // without built rows.
  int rowAt(float x, float y) const;

  // Cell selection (list_cells.cpp).
  bool cellMode() const;
  void chooseAllColumns();
  // The display position of the column nearest window point (x, y); -1
  // without header cells.
  int columnAt(float x, float y) const;
  // The column keys, after the row keys.
  void cellKeys(bool plainMove, bool selectAll);
  void revealColumn(int position);
  void startDragCells(bool shift, float x, float y);
  void dragCells(float x, float y);
  void setCells(const ColumnRange& r);
};

// The cell click and cell hit test a cell-select list uses unless a table
// view installed its own (engine::cellClick, cellInBlock): a click makes the
// column under the pointer the whole range (a row-header column selects every
// column); a chosen row counts as chosen at a point only inside the block.
void clickCell(listFrame& f, int row, float x, float y);
bool cellHit(listFrame& f, int row, float x, float y);

// A column of a table list as its view declares it, in display order: its
// id (what Cells names), its data index (what CellSelected asks about),
// whether it holds row headers (never part of a block), and the element id
// (Element::ID) of its header cell, whose box the column's hit tests and
// revealing use.
struct TableColumn {
  std::string ID;
  int Col = 0;
  bool RowHeader = false;
  uint64_t Head = 0;
};

struct ListState {
  // --- Public settings ---
  ui::Handle Handle;                           // bound to the list element every frame
  std::function<ui::Key(int)> Key;             // stable identity of a row; none: the index
  bool KeepOffset = false;                     // keep the pixel offset, not the first row
  bool FollowEnd = false;                      // start at, and stick to, the end
  const Animation* FollowAnimation = nullptr;  // appended rows glide in with it
  int* Selected = nullptr;                     // single selection: the row, -1 for none
  Selector* Selection = nullptr;               // multiple selection: the set of row keys
  bool MenuKeepsSelection = false;             // a context-menu press keeps the selection
  std::function<std::string(int)> Label;       // accessible label; type-ahead text
  std::function<bool(int)> Header;             // section headers: pinned, never selected
  std::function<void(const std::vector<int>&, int)> Reorder;  // rows, destination
  std::function<std::any(const std::vector<int>&)> DragRows;  // rows as a value
  bool DragSelect = false;                                    // press and drag selects a range
  bool CellSelect = false;                                    // flat tables select blocks of cells
  ColumnRange Cells;
  SortOrder* Sort = nullptr;
  std::vector<SortOrder>* SortBy = nullptr;
  TableLayout Columns;
  bool RoundRows = false;  // flat lists round selected rows too
  std::function<void(Element, const std::string&)> HeaderCell;

  // Scrolls row to the top (kAlignStart), centre or bottom at the next layout.
  void ScrollTo(int row, Align align);
  // Scrolls only as far as needed for row to be fully visible.
  void ScrollIntoView(int row);
  void ScrollToEnd();
  // The visible rows of the last layout; (0, -1) before the first. Asking
  // makes a layout that changes the answer ask for another frame.
  std::pair<int, int> Visible();
  // Whether the last layout showed the end of the list.
  bool AtEnd();
  // Extends the selection from the pivot to row, as a Shift-click does.
  void ExtendTo(int row);
  // Whether a drag-selection of this list is in progress.
  bool DragSelecting() const;
  // Whether the cell of row and data column col is selected.
  bool CellSelected(int row, int col) const;
  // The ids of the selected data columns, in display order.
  std::vector<std::string> SelectedColumns() const;
  // Selects every row and the columns from anchor to cursor.
  void SelectColumns(const std::string& anchor, const std::string& cursor);
  // The table's columns in display order, which a cell-select list needs to
  // know its blocks; a table view sets them every frame it builds its header.
  void SetColumns(const std::vector<TableColumn>& columns);

  // Focus and key chords of the list, for use inside the view function
  // (api_gen.cpp): they act on the list only when a List of ctx's window
  // showed this state in the current pass; otherwise they report false and
  // change nothing.
#include "orvo/ui/api_gen_list_state.inc"

  // --- The list's own memory ---
  int anchor = 0;    // the row whose position is kept
  double inset = 0;  // how far its top lies above the padded top edge
  ui::Key anchorKey;
  bool following = false;
  bool started = false;
  channel followLag, followBase;
  followMark follow, followWas;
  uint64_t followFrame = 0;
  bool laidOut = false;
  double wroteY = 0;  // the offset the last layout wrote
  listRequest req;
  listHeights heights;
  bool scrolled = false;  // a scroll request was made (stops wheel glides)
  float width = 0;        // inner width the heights were measured at
  double gap = 0, padTop = 0, border = 0;
  int first = 0, last = -1;
  bool atEnd = false;
  int columns = 1;    // a grid list's cells per row, from its width
  bool read = false;  // Visible or AtEnd asked since the last layout
  int selRow = -1;
  ui::Key selKey;
  int lead = -1, pivot = -1, span = 0;
  ui::Key pivotKey;
  int pivotRow = -1;
  listHeader header;
  // The row elements of the last frame by element id, in build order: only
  // input that names an element (a press, a menu pick, a drag, an
  // accessibility action) looks one up, while every frame writes them, so
  // they are walked rather than hashed, in storage kept from frame to frame.
  std::vector<std::pair<uint64_t, listRowID>> rows;
  dragSelection dragSel;
  menuPick pick;
  std::vector<tableCol> tableCols;  // a table's columns in display order
  // Rows are editable (as the previous pass found; being collected now),
  // and the row an edit was asked for.
  bool editables = false, editablesNow = false;
  ui::Key editKey;
  bool editAsked = false;
  listFrame frame;
  listLinkHolder link;

  // The cursor: *Selected, else lead with a Selection; -1 without either.
  bool hasCursor() const { return Selected != nullptr || Selection != nullptr; }
  int cursor() const;
  void setCursor(int row);
  // The identity of a row: Key(row), or the index.
  ui::Key entry(int row) const;
  // The selected block's display positions, (0, -1) when empty; whether a
  // position lies in it and is no row-header column.
  std::pair<int, int> block() const;
  bool inBlock(int position) const;
  // The display position of a column id, -1 when none.
  int column(const std::string& id) const;

  // Per-frame steps of the list (list_state.cpp).
  void sync(node& e, int n);
  // Which rows to build: the anchor and [from, to).
  struct planned {
    int anchor = 0, from = 0, to = 0;
  };
  planned plan(node& e, int n);
  // The row at content offset y and its position in the viewport.
  std::pair<int, double> anchorAt(double y);
  // The row whose key equals key, searched outwards from guess.
  std::pair<int, bool> find(const ui::Key& key, int guess, int n) const;
  // After every layout: the visible range, whether the end showed, the
  // offset written and the row elements built.
  void remember(node& e, int firstRow, int lastRow, bool end, double offset,
                std::span<const listRow> built);
  // The row an element of the last frame was built for, or null; the first
  // of an element built for two rows (a key given twice).
  const listRowID* builtRow(uint64_t id) const;
};

// A List made without a row builder: its state and row count, waiting for
// Rows in the same pass.
struct listSpec {
  ListState* state = nullptr;
  int count = 0;
  bool built = false;
};

// Whether row is a section header of s.
inline bool isHeader(const ListState& s, int row) { return s.Header && s.Header(row); }

// The ListState whose list element's state st is, or none.
ListState* listOf(const state& st);

// The bare list element: "List", scrolling vertically; a null s becomes the
// element's own ListState.
node* newList(context& c, ListState*& s);
// A list element: "List", scrolling vertically, with state (none: an
// element-local one) and n rows built by row.
node* coreList(context& c, ListState* s, int n, rowBuilder row);
// Builds the planned rows of a list of kind into container, whose input
// belongs to owner.
void buildList(context& c, node& container, node& owner, ListState* s, int n, rowBuilder row,
               int kind);
// The public List: with a row builder the list is built at once; without,
// the element waits for Rows. More than one builder stops the program.
node* buildPublicList(context& c, ListState* s, int n, std::initializer_list<rowBuilder> row);
// ItemKey, Selection and Rows of a List made without a builder; nothing on
// any other element (nor Rows with an empty builder).
void setItemKey(node& e, std::function<ui::Key(int)> key);
void setListSelection(node& e, Selector* selection);
void listRows(node& e, rowBuilder row);
// The list owner s was shown with in ctx's current pass, or none.
node* shownOwner(const ListState& s, const Context& ctx);
bool listFocus(ListState& s, const Context& ctx);
bool listFocused(ListState& s, const Context& ctx);
bool listFocusWithin(ListState& s, const Context& ctx);
bool listShortcut(ListState& s, const Context& ctx, platform::Modifiers mods, platform::Key key);

// The nearest header at or above row, or -1.
int headerAbove(ListState& s, int row, int n);
// The layout step of a list container at border-box size w x h.
void layoutList(node& e, float w, float h);
// Moves a list to content offset y keeping child's row (scroll animations);
// the child's new position, or nothing when e has no rows.
std::optional<float> relayoutList(node& e, node& child, double y);

// Inside a row's builder: whether the row was double-clicked in this frame
// and n is under the pointer.
bool rowDoubleClicked(node& n);
// The engine's context-menu hook: the first enabled, selectable row among
// the ids under the pointer is picked for its list's next build.
void chooseRowAt(engine& rt, const std::vector<uint64_t>& ids, float x, float y);
// The engine's drag-select auto-scroll, before every frame's build: a list
// whose drag-selection is held near an edge scrolls towards it.
void scrollDragSelect(engine& rt);

// Installs the list parts of the layout pass's scrolling hooks: a reveal
// pins the revealed row, and a scroll request of the program stops a running
// wheel glide of the list.
void installLists(layoutHooks& hooks);

}  // namespace orvo::ui
