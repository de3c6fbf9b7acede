#pragma once

// The attachments of one composer draft: files and pictures added by drop,
// paste or the file chooser, each uploaded to the engine (or stored in the
// local session-file store for agent sessions) as soon as it is added,
// retried while the engine is out of reach, removed, restored and handed
// over at send time. App keeps one attachDraft per composer under a stable
// identity the page owns ("chat", "new", "task:12", "session:<id>", card
// keys), never under the address of a string that could be freed and
// reused by another page's draft.
//
//   std::shared_ptr<attachDraft> d = app.attachFor("chat");
//   app.addPath(d, "/Users/me/plan.pdf");   // uploads in the background
//   if (d->ready()) send(text, d->ids());
//
// Background results find their item again by key through a weak handle on
// the draft; an item removed meanwhile is simply not found.
//
// Thread contract: drafts and items belong to the UI thread; the functions
// kept in an item (load, send) run on background tasks and capture only
// values.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "base/context.h"
#include "base/error.h"
#include "orvo/ui/pictures/bitmap.h"

namespace kuvo::mac {

inline constexpr size_t kMostAttachments = 20;
// A file added by path gets a thumbnail only up to this size.
inline constexpr int64_t kThumbFileMaxBytes = int64_t{8} << 20;
inline constexpr int kDraftThumbWidth = 440;
inline constexpr int kDraftThumbHeight = 320;

using attachLoad = std::function<base::Result<std::string>(const base::Context&)>;
using attachSend = std::function<base::Result<zibapi::Attachment>(const base::Context&)>;

struct attachItem {
  int64_t key = 0;   // unique within the draft
  std::string name;  // empty for a picture restored from the engine
  int64_t size = 0;  // bytes; 0 when unknown
  orvo::ui::Bitmap thumb;
  attachLoad load;  // the full bytes again; empty when there is no way
  bool image = false;
  std::string id;                // the engine attachment id, or the stored file's path
  std::string err;               // the failure shown ("m1:" note or plain text)
  attachSend send;               // kept for the retry button
  std::function<void()> cancel;  // stops the running upload
};

class attachDraft {
 public:
  std::vector<attachItem> items;
  std::string note;   // the last refusal as an "m1:" note; empty: none
  int64_t next = 0;   // the last key given
  std::string local;  // the session-file store's root for agent sessions

  // Whether another item fits; otherwise the note says the limit.
  bool room();
  // Drops the item: a running upload is cancelled, a stored session file
  // deleted; an uploaded engine attachment is only forgotten.
  void remove(int64_t key);
  // Moves the items whose id is listed out of the draft, in draft order.
  std::vector<attachItem> take(const std::vector<std::string>& ids);
  // Puts items taken for a send that failed back in front.
  void putBack(std::vector<attachItem> taken);
  // At most 20 items, every one uploaded.
  bool ready() const;
  // The ids in draft order.
  std::vector<std::string> ids() const;
  // The item with that key; null when it is gone.
  attachItem* find(int64_t key);
  // The over-limit line when more than 20 items are held (after a restore);
  // empty otherwise.
  std::string overLimitText() const;
};

// The lower-cased extension is one of .gif .png .jpg .jpeg .webp.
bool imageName(std::string_view name);
// "1023 B", "1 KB", "1.0 MB", "1.0 GB".
std::string humanSize(int64_t bytes);
// The text of a message with its files, its picture count and further
// attachment counts, one per line.
std::string withAttachments(std::string_view text, int64_t imageCount,
                            const std::vector<zibapi::FileInfo>& files,
                            const std::vector<int64_t>& attachmentCounts);

}  // namespace kuvo::mac
