/*
 * Builds typed payloads out of items and representations and reads them back as bytes, URLs or
 * local paths. Each read ends in Representation::read, which resolves a shared record once, so
 * copies of a payload see one outcome. Data::Read gathers the pieces of the items, and URLs and
 * Files parse what it returns. Snapshot makes new records so that providers can run again, while
 * Materialize runs the wanted providers now and keeps only their bytes.
 */
#include "orvo/transfer/data.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#include "base/ascii.h"
#include "base/quote.h"
#include "base/url.h"
#include "orvo/transfer/file_url.h"

namespace orvo::transfer {

// One representation's bytes, resolved once. A provider's outcome replaces
// it under `once`; afterwards the record is read-only.
struct Representation::Value {
  std::once_flag once;
  // Kept after it has run, because fresh copies it into a new record. An empty provider marks a
  // record whose bytes were given at the start.
  Provider provider;
  std::string bytes;
  base::Error err;
};

namespace {

bool joinsAll(std::string_view format) {
  return format == kText || format == kURIList || format == kFileList;
}

// Matters only for formats that joinsAll accepts, as other reads stop at one piece.
std::string_view separatorOf(std::string_view format) {
  return format == kURIList || format == kFileList ? "\r\n" : "\n";
}

// Lines of a text with "\r\n" taken as a line feed.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the carriage return is skipped; the line feed after it ends the line on the next turn.
    // "a\r\nb" gives "a" and "b", while a carriage return on its own stays in the line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      out.push_back(std::move(line));
      // A moved-from string has unspecified contents, so it is emptied before reuse.
      line.clear();
      continue;
    }
    line.push_back(text[i]);
  }
  // The last line is added even when empty: "a\n" gives "a" and "", and an empty text gives one
  // empty line. Callers drop such lines.
  out.push_back(std::move(line));
  return out;
}

// The local path of a file URL; nullopt for anything else.
std::optional<std::string> localPath(std::string_view line) {
  base::Result<base::URL> url = base::ParseURL(line);
  if (!url || url->Scheme != "file") return std::nullopt;
  if (!url->Host.empty() && url->Host != "localhost") return std::nullopt;
  std::string path = std::move(url->Path);
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // A drive letter written after a slash ("/C:/x") is not a path here.
  if (path.size() > 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  // "/C:/x" has lost its slash by now and is refused here as "C:/x".
  if (!path.starts_with('/')) return std::nullopt;
  return path;
}

}  // namespace

// The length 3 keeps the NUL in the set of forbidden bytes. Without it the set would end at that
// NUL and be empty, and every non-empty format would pass.
bool ValidFormat(std::string_view format) {
  return !format.empty() &&
         format.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// ---- Representation ----

Representation::Representation(Format format, std::shared_ptr<Value> value)
    : format_(std::move(format)), value_(std::move(value)) {}

base::Result<std::string> Representation::read() const {
  Value& value = *value_;
  // call_once lets one reader run the provider and makes the others wait for its outcome. An
  // exception leaving the lambda would keep the flag unset and let the next reader call the
  // provider again, so every failure is stored as an error instead.
  std::call_once(value.once, [&value] {
    if (!value.provider) return;
    // The provider is the application's code: whatever it throws ends here,
    // as an error every later read returns too.
    try {
      base::Result<std::string> made = value.provider();
      if (made) {
        value.bytes = std::move(*made);
      } else {
        value.err = made.error();
      }
    } catch (const std::exception& failure) {
      value.err = base::WithDetail(ErrProviderPanicked(), failure.what());
    } catch (...) {
      value.err = base::WithDetail(ErrProviderPanicked(), "unknown failure");
    }
    if (value.err) value.bytes.clear();
  });
  if (value.err) return base::Fail(value.err);
  // Returns a copy, since other holders of the record may still read the bytes.
  return value.bytes;
}

Representation Representation::fresh() const {
  auto value = std::make_shared<Value>();
  // With a provider, bytes may be being written by a reader on another thread, so only the
  // provider, which stays unchanged after construction, is copied. Bytes without a provider are
  // fixed from the start.
  if (value_->provider) {
    value->provider = value_->provider;
  } else {
    value->bytes = value_->bytes;
  }
  return Representation(format_, std::move(value));
}

Representation Bytes(std::string_view format, std::string bytes) {
  if (!ValidFormat(format)) base::Fatal("transfer: invalid format");
  auto value = std::make_shared<Representation::Value>();
  value->bytes = std::move(bytes);
  return Representation(Format(format), std::move(value));
}

Representation Lazy(std::string_view format, Provider provider) {
  if (!ValidFormat(format)) base::Fatal("transfer: invalid format");
  // read treats an empty provider as bytes already present, so letting one in would yield an empty
  // value instead of an error.
  if (!provider) base::Fatal("transfer: nil provider");
  auto value = std::make_shared<Representation::Value>();
  value->provider = std::move(provider);
  return Representation(Format(format), std::move(value));
}

// ---- Item ----

Item NewItem(std::vector<Representation> reps) {
  for (size_t i = 0; i < reps.size(); ++i) {
    // Compares only with the representations before i, so a format is caught at its second
    // appearance. A null value_, left behind in a representation that was moved from, is refused
    // too.
    bool duplicate =
        std::any_of(reps.begin(), reps.begin() + static_cast<ptrdiff_t>(i),
                    [&](const Representation& r) { return r.format() == reps[i].format(); });
    if (!reps[i].value_ || duplicate) base::Fatal("transfer: invalid or duplicate representation");
  }
  return Item(std::move(reps));
}

std::vector<Format> Item::Formats() const {
  std::vector<Format> formats;
  formats.reserve(reps_.size());
  for (const Representation& rep : reps_) formats.push_back(rep.format());
  return formats;
}

const Representation* Item::find(std::string_view format) const {
  auto found = std::ranges::find(reps_, format, &Representation::format);
  return found == reps_.end() ? nullptr : &*found;
}

base::Result<std::string> Item::Read(std::string_view format) const {
  const Representation* rep = find(format);
  if (rep == nullptr) return base::Fail(ErrRepresentationUnavailable());
  return rep->read();
}

// ---- Data ----

Data New(std::vector<Item> items) { return Data(std::move(items)); }

Data TextData(std::string_view text) { return New({NewItem({Bytes(kText, std::string(text))})}); }

base::Result<Data> FileData(const std::vector<std::string>& paths) {
  std::vector<Item> items;
  items.reserve(paths.size());
  for (const std::string& path : paths) {
    // One bad path fails the call and discards the items built so far. An empty list of paths
    // succeeds with data that has no items.
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) {
      return base::Fail(
          base::Errorf("transfer: file path must be absolute: {}", base::Quote(path)));
    }
    std::string url = FileURL(path);
    // Both formats carry the same URL, so a reader that knows only the standard list finds the
    // file too.
    items.push_back(NewItem({Bytes(kFileList, url), Bytes(kURIList, url)}));
  }
  return New(std::move(items));
}

std::vector<Format> Data::Formats() const {
  std::vector<Format> formats;
  for (const Item& item : items_) {
    for (const Representation& rep : item.reps_) {
      // The linear search keeps the order of first appearance, which a set would lose.
      if (std::ranges::find(formats, rep.format()) == formats.end())
        formats.push_back(rep.format());
    }
  }
  return formats;
}

std::optional<Format> Data::Preferred(std::initializer_list<std::string_view> formats) const {
  return PreferredFormat(Formats(), formats);
}

std::optional<Format> PreferredFormat(const std::vector<Format>& available,
                                      std::initializer_list<std::string_view> preferred) {
  // The outer loop runs over the wishes, so the caller's order decides: with text/plain and
  // image/png available, asking for image/png then text/plain gives image/png.
  for (std::string_view format : preferred) {
    if (std::ranges::find(available, format) != available.end()) return Format(format);
  }
  return std::nullopt;
}

base::Result<std::string> Data::Read(std::string_view format) const {
  std::vector<std::string> pieces;
  for (const Item& item : items_) {
    const Representation* rep = item.find(format);
    if (rep == nullptr) continue;
    base::Result<std::string> bytes = rep->read();
    // Pieces already read are dropped, so a partial join never looks complete.
    if (!bytes) return base::Fail(bytes.error());
    pieces.push_back(std::move(*bytes));
    // For other formats the first offer is the whole answer, and the providers of later items are
    // not called.
    if (!joinsAll(format)) break;
  }
  // No piece means no item offered the format. An item offering empty bytes still adds a piece, so
  // that read succeeds with an empty string.
  if (pieces.empty()) return base::Fail(ErrRepresentationUnavailable());
  if (pieces.size() == 1) return std::move(pieces[0]);
  std::string joined;
  std::string_view separator = separatorOf(format);
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Separators go between pieces only: the texts "a" and "b" give "a\nb", with nothing after the
    // last.
    if (i > 0) joined.append(separator);
    joined.append(pieces[i]);
  }
  return joined;
}

base::Result<std::vector<std::string>> Data::URLs() const {
  base::Result<std::string> list = Read(kURIList);
  if (!list) return base::Fail(list.error());
  std::vector<std::string> urls;
  for (const std::string& line : lines(*list)) {
    std::string_view url = base::TrimASCIISpace(line);
    if (url.empty() || url.starts_with('#')) continue;
    urls.emplace_back(url);
  }
  return urls;
}

base::Result<std::vector<std::string>> Data::Files() const {
  std::vector<std::string> candidates;
  base::Result<std::string> list = Read(kFileList);
  if (list) {
    candidates = lines(*list);
  } else if (base::Is(list.error(), ErrRepresentationUnavailable())) {
    base::Result<std::vector<std::string>> urls = URLs();
    if (!urls) return base::Fail(urls.error());
    candidates = std::move(*urls);
  } else {
    return base::Fail(list.error());
  }
  std::vector<std::string> paths;
  for (const std::string& line : candidates) {
    if (std::optional<std::string> path = localPath(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

Data Data::Snapshot() const {
  std::vector<Item> items;
  items.reserve(items_.size());
  for (const Item& item : items_) {
    std::vector<Representation> reps;
    reps.reserve(item.reps_.size());
    for (const Representation& rep : item.reps_) reps.push_back(rep.fresh());
    // The formats were checked when the source item was built, so NewItem's duplicate check is not
    // repeated. No provider runs here.
    items.push_back(Item(std::move(reps)));
  }
  return Data(std::move(items));
}

base::Result<Data> Data::Materialize(const std::vector<Format>& formats) const {
  std::vector<Item> items;
  for (const Item& item : items_) {
    std::vector<Representation> reps;
    for (const Representation& rep : item.reps_) {
      // Filtering comes before the read, so providers of unwanted formats are not called.
      if (std::ranges::find(formats, rep.format()) == formats.end()) continue;
      // Reads through the shared record, so a provider run here counts as run for the source data
      // too.
      base::Result<std::string> bytes = rep.read();
      if (!bytes) return base::Fail(bytes.error());
      reps.push_back(Bytes(rep.format(), std::move(*bytes)));
    }
    if (!reps.empty()) items.push_back(NewItem(std::move(reps)));
  }
  // An empty list of formats ends here as well, since nothing can match it.
  if (items.empty()) return base::Fail(ErrRepresentationUnavailable());
  return Data(std::move(items));
}

}  // namespace orvo::transfer
