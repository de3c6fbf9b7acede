#pragma once

// The hook through which a document layer joins the framework: the kinds of
// documents the application opens and saves, a handler for the document
// commands of the menus ("new", "open", "save", "saveAs", "rename",
// "moveTo", "revert", "duplicate") and the opening of a path (a recent
// document). This program registers no document layer, so the menus offer
// "Close Window" alone in their File menu and recent documents are opened
// through the open-file listeners.
//
// Thread contract: any thread; the layer is read under its own lock and its
// callbacks are called outside it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvo/forward.h"

namespace orvo {

struct DocumentLayer {
  // The document kinds, the default one first. A layer without kinds counts
  // as absent.
  std::vector<std::string> Kinds;
  // Performs a document command of a menu for the window (null when none).
  std::function<void(const std::string& role, const std::shared_ptr<Window>& window)> PerformRole;
  // Opens a document; called on a background task.
  std::function<void(const std::string& path)> Open;
};

// Installs the layer (nullopt removes it).
void setDocumentLayer(std::optional<DocumentLayer> layer);
// The layer when it has at least one kind; nullopt otherwise.
std::optional<DocumentLayer> linkedDocuments();
// The first registered kind; nullopt when there is none.
std::optional<std::string> defaultDocKind();

}  // namespace orvo
