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
// The items view their text where it lies: a field that lies whole in the
// chunk is read there, and only what the parser joined (data lines) or kept
// from an earlier chunk is its own copy. Items and their text are valid until
// the next Feed or the parser's end, and while the chunk they came from is;
// a caller that keeps one longer copies it.
//
// Lines end with a carriage return, a line feed, or the two together; the pair
// (and any line) may be split over any chunk boundary. A byte-order mark at
// the very start is skipped. Fields other than "data", "event" and "id" are
// ignored ("retry" included); an id holding a zero byte is ignored; an event
// without any data line is dropped; the id belongs to its own event only.
//
// Thread contract: a plain value used by one thread at a time.

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kuvo::zibapi {

// One dispatched event; its text is valid as long as the item is (above).
struct SSEFrame {
  std::string_view ID;
  bool HasID = false;                  // the event carried a non-empty id
  std::string_view Event = "message";  // the event name; "message" when none was given
  std::string_view Data;               // the data lines joined by line feeds
};

// One output of the parser: an event or the text of a comment line.
struct SSEItem {
  enum class Kind { kFrame, kComment };

  Kind kind = Kind::kFrame;
  SSEFrame frame;            // kFrame only
  std::string_view comment;  // kComment only: the line after ":", less one leading space
};

// The most an unfinished line and the data of an unfinished event may hold
// together: the size of the largest reply.
inline constexpr size_t kMaxPendingBytes = 16 << 20;

class Parser {
 public:
  // The items completed by this chunk, in stream order; empty while an event
  // is still being gathered, and once the parser has failed. The list and
  // the text of its items are valid until the next Feed, and no longer than
  // `chunk`.
  std::span<const SSEItem> Feed(std::string_view chunk);
  // Set once the unfinished line and event grew past kMaxPendingBytes: the
  // stream is broken, and the parser holds nothing more.
  const base::Error& Failure() const { return failure_; }

 private:
  // A field of the event being gathered: a view of the chunk being fed, or
  // its own copy when the line came from an earlier chunk or lines were
  // joined. The copy is viewed afresh each time, so a parser moved or copied
  // views its own.
  struct Field {
    std::string_view text;  // while not copied
    std::string copy;
    bool copied = false;

    std::string_view value() const { return copied ? std::string_view(copy) : text; }
  };
  // Where a line lies: in the chunk, which stays until the next Feed, or in
  // line_, which is cleared once the line is read.
  enum class Lying { kInChunk, kCarried };

  void endLine(std::string_view line, Lying lying);
  void field(std::string_view name, std::string_view value, Lying lying);
  void addData(std::string_view value, Lying lying);
  void setID(std::string_view value, Lying lying);
  // Sets `field` to `value`: a view of the chunk or, for a carried line, a
  // copy, since line_ is about to be cleared.
  static void hold(Field& field, std::string_view value, Lying lying);
  void dispatch();
  // The field's text, moved into kept_ first if it is a copy of its own.
  std::string_view handOut(Field& field);
  // Copies what the event being gathered still views of the chunk, which the
  // caller may drop after Feed.
  void settle();
  void reset();
  // Fails the parser when what it holds grew past the cap.
  bool overflowed();
  void fail();

  std::string line_;
  // The last chunk ended with a carriage return, whose line feed may open
  // this one.
  bool afterCR_ = false;
  bool firstLine_ = true;
  // The event being gathered. Its event name stays empty until one arrives.
  Field id_;
  Field event_;
  Field data_;
  bool sawData_ = false;
  // What the last Feed gave, kept to reuse the storage: the items, and the
  // copies that their text views. A deque keeps each string in place as more
  // are added, so a view of one stays good.
  std::vector<SSEItem> items_;
  std::deque<std::string> kept_;
  base::Error failure_;
};

// A parser at the start of a stream.
Parser NewParser();

}  // namespace kuvo::zibapi
