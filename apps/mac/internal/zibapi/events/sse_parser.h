#pragma once

// Parser reads a server-sent event stream in whatever pieces the connection
// delivers and hands back each event as soon as its closing empty line has
// arrived. It keeps only the unfinished line and the event being gathered, so
// a stream of any length runs in constant memory: together they may hold at
// most kMaxPendingBytes, past which the parser fails for good (Failure) and
// the caller drops the connection.
//
//   zibapi::Parser parser = zibapi::NewParser();
//   for (const zibapi::SSEItem& item : parser.Feed(chunk)) {
//     if (item.kind == zibapi::SSEItem::Kind::kFrame) handle(item.frame);
//   }
//
// Lines end with a carriage return, a line feed, or the two together; the pair
// (and any line) may be split over any chunk boundary. A byte-order mark at
// the very start is skipped. Fields other than "data", "event" and "id" are
// ignored ("retry" included); an id holding a zero byte is ignored; an event
// without any data line is dropped; the id belongs to its own event only.
//
// Thread contract: a plain value used by one thread at a time.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kuvo::zibapi {

// One dispatched event.
struct SSEFrame {
  std::string ID;
  bool HasID = false;             // the event carried a non-empty id
  std::string Event = "message";  // the event name; "message" when none was given
  std::string Data;               // the data lines joined by line feeds
};

// One output of the parser: an event or the text of a comment line.
struct SSEItem {
  enum class Kind { kFrame, kComment };

  Kind kind = Kind::kFrame;
  SSEFrame frame;       // kFrame only
  std::string comment;  // kComment only: the line after ":", less one leading space
};

// The most an unfinished line and the data of an unfinished event may hold
// together: the size of the largest reply.
inline constexpr size_t kMaxPendingBytes = 16 << 20;

class Parser {
 public:
  // The items completed by this chunk, in stream order; empty while an event
  // is still being gathered, and once the parser has failed.
  std::vector<SSEItem> Feed(std::string_view chunk);
  // Set once the unfinished line and event grew past kMaxPendingBytes: the
  // stream is broken, and the parser holds nothing more.
  const base::Error& Failure() const { return failure_; }

 private:
  // `line` may view line_, which endLine leaves as it is.
  void endLine(std::string_view line, std::vector<SSEItem>& items);
  void field(std::string_view name, std::string_view value);
  void reset();
  // Fails the parser when what it holds grew past the cap.
  bool overflowed();

  std::string line_;
  bool afterCR_ = false;
  bool firstLine_ = true;
  // The event being gathered, moved whole into the list when it ends: its
  // Event stays empty until a name arrives, its Data ends with a line feed.
  SSEFrame pending_ = {.Event = std::string()};
  bool sawData_ = false;
  size_t lastItems_ = 0;  // the items the last Feed gave
  base::Error failure_;
};

// A parser at the start of a stream.
Parser NewParser();

}  // namespace kuvo::zibapi
