#pragma once

// One cached picture of a conversation: a sent message's attachment, a
// draft's item or an agent session's image, shown as a thumbnail and opened
// in the image viewer. The viewer and the two caches that share the 48 MiB
// budget of decoded pixels keep these records.
//
// Thread contract: UI thread; load runs on background tasks and captures
// only values.

#include <cstdint>
#include <string>
#include <utility>

#include "apps/mac/chat/draft_attachments.h"
#include "orvo/ui/pictures/bitmap.h"

namespace kuvo::mac {

struct sessionImage {
  orvo::ui::Bitmap bitmap;  // the thumbnail once loaded
  bool failed = false;      // loading or decoding failed
  attachLoad load;          // fetches the full picture
  // The thumbnail asked for: x > 0 fits into x by y; x == 0 and y > 0 makes
  // the short side y.
  int boxX = 0;
  int boxY = 0;
  uint64_t used = 0;  // the image frame counter when last shown
  // The number of the latest thumbnail request; a result of an older one
  // is dropped.
  uint64_t request = 0;
  // Set when the cache budget dropped the entry; a load still under way is
  // then not written into it.
  bool trimmed = false;
};

// The cache budget of decoded thumbnail pixels: 48 MiB.
inline constexpr int64_t kImageBudgetBytes = int64_t{48} << 20;

// The most tiles an agent-session message's pasted pictures get: a message
// carries at most 20 images (as many as the engine takes with one), and the
// engine gives out only the first four, so a larger count in a transcript
// adds nothing to show, while each number costs a tile and a request in
// every frame.
inline constexpr int64_t kMostPastedImages = 20;

// The key of an engine attachment's thumbnail in the cache: the id, "@" and
// the box as "(x,y)".
std::string attachmentThumbKey(const std::string& id, int boxX, int boxY);
// The tile of a sent message's only picture: its aspect held between 9:16
// and 2:1, at most 240 wide and 320 high; 240 x 180 until it is loaded.
std::pair<int, int> singleTileSize(const orvo::ui::Bitmap& thumb);

}  // namespace kuvo::mac
