#pragma once

// The grapheme cache of one editor: the extended grapheme clusters of one
// paragraph (its line feed included) at one buffer version, rebuilt lazily
// when another paragraph is asked for or the buffer changes. Caret steps and
// Backspace move by these clusters, so an emoji joined by zero-width joiners
// is one step.
// Thread contract: UI thread only, like the buffer.

#include <cstdint>
#include <vector>

#include "orvo/internal/text/unicode/boundaries.h"

namespace orvo::ui {

struct buffer;

struct graphemes {
  graphemes() = default;
  // b points into runes: a copy would read another cache's storage.
  graphemes(const graphemes&) = delete;
  graphemes& operator=(const graphemes&) = delete;
  graphemes(graphemes&&) = default;
  graphemes& operator=(graphemes&&) = default;

  // The clusters of paragraph para; b reads runes, which it shares.
  text::Boundaries b;
  std::vector<char32_t> runes;
  int para = 0;
  uint64_t version = 0;
  bool valid = false;

  // Makes the cache hold paragraph p of buf at its current version; returns
  // the paragraph's start.
  int of(const buffer& buf, int p);
  // The position after the cluster that starts at or holds r; n from n on.
  int next(const buffer& buf, int r);
  // The start of the cluster before r; 0 for r < 1. At a paragraph start the
  // line feed before it is the cluster stepped over.
  int prev(const buffer& buf, int r);
};

}  // namespace orvo::ui
