#pragma once

// The rope: editable text as an immutable, height-balanced tree of UTF-8
// leaves with cached counts of bytes, runes, UTF-16 units and line feeds. This
// header gathers the whole package: nodes, joins and splits (node.h), edits
// (edit.h), offset conversions (offsets.h), reading (read.h) and the Text
// snapshot (text.h).

#include "orvo/internal/rope/edit.h"
#include "orvo/internal/rope/node.h"
#include "orvo/internal/rope/offsets.h"
#include "orvo/internal/rope/read.h"
#include "orvo/internal/rope/summary.h"
#include "orvo/internal/rope/text.h"
