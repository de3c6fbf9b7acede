#include "apps/mac/internal/zibapi/events/sse_parser.h"

#include <cstring>
#include <utility>

namespace kuvo::zibapi {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The offset of the next carriage return or line feed at or after `from`, or
// the text's size. Two memchr scans beat a byte loop on long data lines.
size_t nextLineEnd(std::string_view text, size_t from) {
  const char* begin = text.data() + from;
  const size_t rest = text.size() - from;
  const void* feed = std::memchr(begin, '\n', rest);
  const size_t feedAt = feed ? static_cast<size_t>(static_cast<const char*>(feed) - begin) : rest;
  const void* carriage = std::memchr(begin, '\r', feedAt);
  const size_t carriageAt =
      carriage ? static_cast<size_t>(static_cast<const char*>(carriage) - begin) : feedAt;
  return from + carriageAt;
}

std::string_view withoutLeadingSpace(std::string_view text) {
  if (text.starts_with(' ')) text.remove_prefix(1);
  return text;
}

}  // namespace

Parser NewParser() { return Parser(); }

std::vector<SSEItem> Parser::Feed(std::string_view chunk) {
  std::vector<SSEItem> items;
  size_t at = 0;
  while (at < chunk.size() && !failure_) {
    if (afterCR_ && chunk[at] == '\n') {
      afterCR_ = false;
      ++at;
      continue;
    }
    const size_t end = nextLineEnd(chunk, at);
    if (end > at) afterCR_ = false;
    const std::string_view piece = chunk.substr(at, end - at);
    if (end == chunk.size()) {
      line_.append(piece);
      overflowed();
      break;
    }
    afterCR_ = chunk[end] == '\r';
    // A line that lies whole in this chunk is read where it is.
    if (line_.empty()) {
      endLine(piece, items);
    } else {
      line_.append(piece);
      endLine(line_, items);
      line_.clear();
    }
    at = end + 1;
  }
  return items;
}

void Parser::endLine(std::string_view line, std::vector<SSEItem>& items) {
  if (firstLine_) {
    firstLine_ = false;
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  }
  if (line.empty()) {
    if (!sawData_) {
      reset();
      return;
    }
    SSEItem item;
    item.frame.Data = std::move(pendingData_);
    item.frame.Data.pop_back();  // the line feed after the last data line
    if (!pendingName_.empty()) item.frame.Event = std::move(pendingName_);
    item.frame.HasID = sawID_ && !pendingID_.empty();
    item.frame.ID = std::move(pendingID_);
    items.push_back(std::move(item));
    reset();
    return;
  }
  if (line.starts_with(':')) {
    SSEItem item;
    item.kind = SSEItem::Kind::kComment;
    item.comment = std::string(withoutLeadingSpace(line.substr(1)));
    items.push_back(std::move(item));
    return;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) {
    field(line, "");
    return;
  }
  field(line.substr(0, colon), withoutLeadingSpace(line.substr(colon + 1)));
}

void Parser::field(std::string_view name, std::string_view value) {
  if (name == "data") {
    // Most events carry one data line: made at its final size, it is copied
    // once instead of again when the line feed outgrows it.
    if (pendingData_.empty()) pendingData_.reserve(value.size() + 1);
    pendingData_.append(value);
    pendingData_.push_back('\n');
    sawData_ = true;
    overflowed();
  } else if (name == "event") {
    pendingName_ = std::string(value);
  } else if (name == "id") {
    if (value.find('\0') != std::string_view::npos) return;
    pendingID_ = std::string(value);
    sawID_ = true;
  }
}

bool Parser::overflowed() {
  if (line_.size() + pendingData_.size() <= kMaxPendingBytes) return false;
  failure_ = base::Errorf("zibapi: event stream: an unfinished line or event passed {} bytes",
                          kMaxPendingBytes);
  line_ = std::string();
  reset();
  pendingData_.shrink_to_fit();
  return true;
}

void Parser::reset() {
  pendingName_.clear();
  pendingData_.clear();
  sawData_ = false;
  pendingID_.clear();
  sawID_ = false;
}

}  // namespace kuvo::zibapi
