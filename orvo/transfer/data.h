#pragma once

// Data is the one payload type of everything that crosses an application
// boundary as typed data: clipboard contents, data drags and drops. Data is a
// list of items, each what the user sees as one object (one file, one text,
// one picture); an item offers that object in one or more representations,
// each named by a format ("text/plain", "image/png"). A representation holds
// its bytes at once, or a provider that is called the first time a reader
// asks for that format, so expensive forms are made only when wanted:
//
//   transfer::Data data = transfer::New({transfer::NewItem({
//       transfer::Bytes("text/plain", "hello"),
//       transfer::Lazy("image/png", [] { return renderPicture(); })})});
//   base::Result<std::string> png = data.Read("image/png");  // renders now
//
// Data, Item and Representation are immutable values; copies share each
// representation's one-time resolution, so a provider runs at most once
// however many copies, readers or threads there are, and every later read
// hands out a copy of the same bytes or the same error.
//
// Bytes are held in std::string, which carries any bytes, not only text.
//
// Thread contract: every operation may be called from any thread. A provider
// runs on the thread of the first reader; concurrent readers wait for it.

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/transfer/forward.h"

namespace orvo::transfer {

// Formats with a meaning of their own in the framework.
inline constexpr std::string_view kText = "text/plain";
inline constexpr std::string_view kURIList = "text/uri-list";
// One "file://" URL per item; the framework's own file list.
inline constexpr std::string_view kFileList = "application/x-orvo-file-list";
inline constexpr std::string_view kPNG = "image/png";
inline constexpr std::string_view kMarkdown = "text/markdown";
// Reserved: marks a data drag that stays inside this process. Never part of
// clipboard data or of a drag's data, and never matched by drop targets.
inline constexpr std::string_view kDragSession = "application/x-orvo-drag-session";

// Nothing in the data offers the format asked for.
BASE_DEFINE_ERROR(ErrRepresentationUnavailable, "transfer: representation unavailable");
// A provider failed abnormally (threw); the error wraps this one with the
// failure's text after a colon.
BASE_DEFINE_ERROR(ErrProviderPanicked, "transfer: provider panicked");

// Makes a representation's bytes on demand.
using Provider = std::function<base::Result<std::string>()>;

// A valid format is non-empty and holds no NUL, CR or LF.
bool ValidFormat(std::string_view format);

class Representation {
 public:
  const Format& format() const { return format_; }

 private:
  friend class Item;
  friend class Data;
  friend Representation Bytes(std::string_view, std::string);
  friend Representation Lazy(std::string_view, Provider);
  friend Item NewItem(std::vector<Representation>);
  struct Value;

  Representation(Format format, std::shared_ptr<Value> value);
  // The value resolved once: bytes or the error.
  base::Result<std::string> read() const;
  // A copy with a fresh, unresolved value record.
  Representation fresh() const;

  Format format_;
  std::shared_ptr<Value> value_;
};

// A representation holding the bytes. An invalid format stops the program
// ("transfer: invalid format").
Representation Bytes(std::string_view format, std::string bytes);
// A representation whose bytes come from provider on first read. An invalid
// format or an empty provider stops the program ("transfer: invalid format",
// "transfer: nil provider").
Representation Lazy(std::string_view format, Provider provider);

class Item {
 public:
  // The formats in order.
  std::vector<Format> Formats() const;
  // The bytes of the first representation of that exact format (formats
  // compare byte for byte); ErrRepresentationUnavailable when there is none.
  [[nodiscard]] base::Result<std::string> Read(std::string_view format) const;

 private:
  friend class Data;
  friend Item NewItem(std::vector<Representation>);
  explicit Item(std::vector<Representation> reps) : reps_(std::move(reps)) {}
  const Representation* find(std::string_view format) const;

  std::vector<Representation> reps_;
};

// An item over the representations. A second representation of the same
// format stops the program ("transfer: invalid or duplicate representation").
Item NewItem(std::vector<Representation> reps);

class Data {
 public:
  // No items.
  Data() = default;

  // A copy of the item list; the items themselves are shared.
  std::vector<Item> Items() const { return items_; }
  bool IsEmpty() const { return items_.empty(); }
  // The distinct formats of all items, in order of first appearance.
  std::vector<Format> Formats() const;
  // The first of formats, in the caller's order, that the data offers.
  std::optional<Format> Preferred(std::initializer_list<std::string_view> formats) const;

  // The bytes of a format. "text/plain" joins the texts of every item with a
  // line feed; "text/uri-list" and the file list join every item's with
  // "\r\n"; any other format reads the first item that offers it. The first
  // failing provider ends the read with its error and no bytes.
  [[nodiscard]] base::Result<std::string> Read(std::string_view format) const;
  // The URLs of "text/uri-list": trimmed lines without empty lines and
  // "#" comments.
  [[nodiscard]] base::Result<std::vector<std::string>> URLs() const;
  // The absolute paths of the data's local file URLs: the framework's file
  // list, else "text/uri-list". URLs of other hosts or schemes are skipped.
  [[nodiscard]] base::Result<std::vector<std::string>> Files() const;

  // Independent data with the same items, whose providers are called again
  // (even when this data's already ran) and whose bytes are copies.
  Data Snapshot() const;
  // A copy holding only the given formats, every value read into bytes.
  // Items offering none are left out; with none left, or on the first read
  // failure, no data and the error (ErrRepresentationUnavailable when nothing
  // offered a format).
  [[nodiscard]] base::Result<Data> Materialize(const std::vector<Format>& formats) const;

 private:
  friend Data New(std::vector<Item>);
  explicit Data(std::vector<Item> items) : items_(std::move(items)) {}

  std::vector<Item> items_;
};

// Data over the items.
Data New(std::vector<Item> items);
// One item with one "text/plain" representation of text.
Data TextData(std::string_view text);
// One item per path, each with the framework's file list and "text/uri-list"
// holding the path's file URL. A path that is not absolute or holds a NUL
// fails the whole call: "transfer: file path must be absolute: %q".
[[nodiscard]] base::Result<Data> FileData(const std::vector<std::string>& paths);

// The first of preferred that is in available.
std::optional<Format> PreferredFormat(const std::vector<Format>& available,
                                      std::initializer_list<std::string_view> preferred);

}  // namespace orvo::transfer
