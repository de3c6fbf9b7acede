/*
 * Reads the state from a node; a null node gives null.
 */
#include "orvo/ui/core/local_values.h"

#include "orvo/ui/core/node.h"

namespace orvo::ui {

state* stateOf(const node* n) { return n == nullptr ? nullptr : n->st; }

}  // namespace orvo::ui
