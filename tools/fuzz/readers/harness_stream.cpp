// The event stream: its reader, cut into chunks anywhere, and the decoders of
// the frames it carries.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/frame_payloads.h"
#include "apps/mac/internal/zibapi/events/sse_parser.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_cloud.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "tools/fuzz/harness.h"
#include "tools/fuzz/readers/records_support.h"

namespace kuvo::fuzz::detail {

namespace {

std::string describeItem(const zibapi::SSEItem& item) {
  if (item.kind == zibapi::SSEItem::Kind::kComment) return "comment " + std::string(item.comment);
  const zibapi::SSEFrame& f = item.frame;
  return "frame " + std::string(f.Event) + (f.HasID ? " id=" + std::string(f.ID) : "") + " " +
         std::string(f.Data);
}

// Described as they come, since an item's text lasts only until the next Feed.
void describeItems(std::span<const zibapi::SSEItem> items, std::vector<std::string>& out) {
  for (const zibapi::SSEItem& item : items) out.push_back(describeItem(item));
}

// Every decoder the state model runs on a frame of that name.
std::string decodeFrame(std::string_view name, std::string_view data) {
  if (name == "hello") (void)appstate::detail::DecodeHelloWatermark(data);
  if (name == "pending") (void)appstate::detail::DecodePendingCount(data);
  if (name == "settings") (void)appstate::detail::DecodeSettingsRev(data);
  if (name == "notice") (void)appstate::detail::DecodeNotice(data);
  if (name == "session") (void)appstate::detail::DecodeSessionFrame(data);
  if (name == "progress") (void)appstate::detail::DecodeProgress(data);
  if (name == "queue") return recordRoundTrip<zibapi::Queue>(data, name);
  if (name == "tasks") return recordRoundTrip<zibapi::TaskList>(data, name);
  if (name == "alerts") return recordRoundTrip<zibapi::AlertsFrame>(data, name);
  if (name == "sessions") return recordRoundTrip<zibapi::SessionsResponse>(data, name);
  if (name == "feedback") return recordRoundTrip<zibapi::FeedbackFrame>(data, name);
  if (name == "seat-status") return recordRoundTrip<zibapi::SeatStatusResponse>(data, name);
  if (name == "event") return recordRoundTrip<zibapi::Event>(data, name);
  return "";
}

}  // namespace

// The first byte sets the chunk length (1 to 256); the rest is the stream.
std::string sseStream(std::string_view input) {
  if (input.empty()) return "";
  const size_t step = 1 + static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  zibapi::Parser whole = zibapi::NewParser();
  std::span<const zibapi::SSEItem> all = whole.Feed(input);
  std::vector<std::string> wholeItems;
  describeItems(all, wholeItems);
  zibapi::Parser cut = zibapi::NewParser();
  std::vector<std::string> cutItems;
  for (size_t at = 0; at < input.size(); at += step) {
    // Each piece is a copy of its own, gone after its Feed, as a read buffer
    // is refilled: the items must not view it past their time.
    const std::string piece(input.substr(at, step));
    describeItems(cut.Feed(piece), cutItems);
  }
  if (wholeItems != cutItems) return "chunk boundaries change the items";
  if (static_cast<bool>(whole.Failure()) != static_cast<bool>(cut.Failure()))
    return "chunk boundaries change the failure";
  for (const zibapi::SSEItem& item : all) {
    if (item.kind != zibapi::SSEItem::Kind::kFrame) continue;
    if (std::string broken = decodeFrame(item.frame.Event, item.frame.Data); !broken.empty())
      return broken;
  }
  return "";
}

// A frame name, a line feed, then the frame's data.
std::string streamFrames(std::string_view input) {
  const size_t feed = input.find('\n');
  if (feed == std::string_view::npos) return decodeFrame("progress", input);
  return decodeFrame(input.substr(0, feed), input.substr(feed + 1));
}

}  // namespace kuvo::fuzz::detail
