#pragma once

// The ready-made tasks offered under the new-task composer while the user
// has no task yet. Built from the catalog each time, so they follow the
// language.
//
//   for (const starter& s : starters()) app.starterCard(ctx, s, snap);
//
// Thread contract: starters is pure (in the current language); the cards are
// UI-thread code of App (ui_starters.cpp).

#include <string>
#include <vector>

namespace kuvo::mac {

struct starter {
  std::string title;
  std::string note;
  std::string prompt;   // sent as the task
  std::string fill;     // put into the composer instead; not empty: nothing is sent
  bool folder = false;  // ask for a folder before sending
};

// The four starters in order: tidy a folder, check this Mac, list the apps,
// research something.
std::vector<starter> starters();

}  // namespace kuvo::mac
