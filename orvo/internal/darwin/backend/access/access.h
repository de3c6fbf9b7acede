#pragma once

// The accessibility of a drawn surface. The toolkit hands the surface one
// AccessTree per changed frame (once an assistive client asked the surface
// view for anything); the surface keeps one OrVoAccessibilityElement per node
// ID across trees and sends each element only the properties that changed,
// keeps parents, children, table rows and cells in step and posts the
// notifications the changes call for (access_tree.cpp). The elements answer
// assistive queries and turn actions into surface events of kind 23
// (access_element.cpp). Every element is found through the backend's
// byAccess registry; once its window is closed it answers as if it had none.
//
// Thread contract: main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/darwin/owned.h"
#include "orvo/internal/platform/access.h"

namespace orvo::darwin::backend {

class surface;
class window;

// The native element of one node, kept across trees.
struct accessElement {
  // What every update reads comes first, so that it shares the record's
  // first cache lines.
  Owned obj;  // the OrVoAccessibilityElement
  surface* s = nullptr;
  std::uint64_t pass = 0;     // the update that last held the node
  Id parent = 0;              // the accessibility parent last sent
  window* webView = nullptr;  // the embedded web view placed first among the children
  std::vector<std::uint64_t> children;
  std::vector<Id> linked;             // the linked elements last sent
  platform::AccessNode node;          // as last applied (a selected cell's label with its word)
  std::vector<std::uint64_t> chosen;  // of a table: its selected rows
  std::int64_t count = 0;             // of a table: the row count last sent
  std::vector<std::uint64_t> chosenCells;  // of a table: its selected cells
  bool cellRow = false;                    // of a row: selected because one of its cells is
  std::pair<int, int> at{0, 0};            // of a cell: 1-based row and column last sent
  std::vector<std::uint64_t> headers;      // of a table: its column-header cells
  std::uint64_t header = 0;                // of a cell: its column's header

  // Stores n and sends what changed; whether the value changed (never on
  // the first call).
  bool apply(bool first, const platform::AccessNode& n);
  // Sends an accessibility action to the window's handler: NO while a tree
  // update runs, else YES (also once the window is closed).
  bool act(platform::AccessActionKind kind, const std::string& text = {}, int from = 0, int to = 0);
};

// The AppKit role and subrole of a node (subrole empty for none).
std::pair<std::string_view, std::string_view> roleOf(const platform::AccessNode& n);
// The accessibility value of a node, autoreleased; nil for none.
Id valueOf(const platform::AccessNode& n);

// Row and cell roles; the cell roles; selectable and selected rows or cells.
bool isRowOrCell(platform::AccessRole r);
bool isCell(platform::AccessRole r);
bool selectableRowOrCell(const platform::AccessNode& n);
bool selectedRowOrCell(const platform::AccessNode& n);

// Resolves the accessibility functions of AppKit, once per process.
void loadAccess();
// Posts a named accessibility notification on obj; nothing for nil.
void postNote(Id obj, std::string_view name);
// Asks the system to announce text, with high (90) or medium (50) priority.
void announce(Id app, const std::string& text, bool high);
// The system's description of an action name, autoreleased.
Id actionDescription(Id action);

// The element record of an element object, taken as absent once its
// window is closed.
accessElement* accessOf(Id obj);

// Defines OrVoAccessibilityElement (once, from registerClasses).
void registerAccessClass();
// The surface view's accessibility methods.
std::vector<objcMethod> accessViewMethods();

}  // namespace orvo::darwin::backend
