/*
 * Keeps at most one document layer for the process behind a mutex and hands out copies, so callers
 * can use its callbacks without holding the lock.
 */
#include "orvo/menus/document_layer.h"

#include <mutex>

namespace orvo {
namespace {

struct documentRegistry {
  std::mutex mu;  // guards layer
  std::optional<DocumentLayer> layer;
};

documentRegistry& registry() {
  static auto* made = new documentRegistry();
  return *made;
}

}  // namespace

void setDocumentLayer(std::optional<DocumentLayer> layer) {
  documentRegistry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mu);
  reg.layer = std::move(layer);
}

std::optional<DocumentLayer> linkedDocuments() {
  documentRegistry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mu);
  if (!reg.layer || reg.layer->Kinds.empty()) return std::nullopt;
  return reg.layer;
}

std::optional<std::string> defaultDocKind() {
  documentRegistry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mu);
  // The emptiness test also protects front(), which is undefined on an empty vector.
  if (!reg.layer || reg.layer->Kinds.empty()) return std::nullopt;
  return reg.layer->Kinds.front();
}

}  // namespace orvo
