#pragma once

// Core Text, Core Graphics and the Core Foundation values they trade in, as
// the stand-in answers them on this machine: fonts are matched with
// fontconfig, read and drawn with FreeType, shaped with HarfBuzz, and lines
// are ordered and broken with ICU. Install adds the C entry points and
// constants to the stand-in's framework table (standin/darwin/libraries.h),
// under the names and at the paths the program binds them by, so that the
// program's own Core Text code runs here unchanged and text really shows.
//
//   standin::coretext::Install();   // once; later calls return at once
//
// Objects follow the create/copy rule: what a Create or Copy entry returns
// is the caller's (+1) and goes with CFRelease; a Get entry's result is
// borrowed from its owner. Thread contract: every entry is thread-safe in
// the sense Core Text's are (an object may be read from several threads;
// FreeType work is serialised inside).

#include <cstddef>
#include <string>
#include <vector>

namespace standin::coretext {

void Install();

// For tests, the family and file of a font's face (the file is empty for a
// face read from data), and the families of its cascade list, in order.
std::string FontFamilyOf(const void* font);
std::string FontFileOf(const void* font);
std::vector<std::string> FontCascadeOf(const void* font);

// For tests, what a run delegate's callbacks answer.
struct DelegateMetrics {
  double ascent = 0;
  double descent = 0;
  double width = 0;
};
DelegateMetrics RunDelegateMetricsOf(const void* delegate);

// For tests, how many UTF-16 units a typesetter has handed to HarfBuzz: its
// whole text once, plus every line it had to shape afresh.
size_t UnitsShapedBy(const void* typesetter);

}  // namespace standin::coretext
