#pragma once

// Forward declarations of the rope, for headers that only pass ropes around.

#include <memory>

namespace orvo::rope {

struct Summary;  // bytes, runes, UTF-16 units and line feeds of some text
struct Node;     // one immutable tree node
class Writer;    // a byte-stream sink for WriteTo
struct Text;     // a root with read helpers

// A rope is its root; null is the empty text. Nodes are shared between every
// root that still holds them and freed with the last one.
using Rope = std::shared_ptr<const Node>;

}  // namespace orvo::rope
