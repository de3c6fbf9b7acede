/*
 * Reads an XML property list by recursive descent and builds the Foundation objects as it goes.
 * Value() recognises an element and hands containers to array() and dict(), which call it again
 * for what they hold. A value comes back as a reference the receiver must release, and 0 means
 * failure, which unwinds through the callers until the whole document is nil. The Objective-C
 * method at the end wraps this reader, turning the result into an autoreleased object or an error.
 */
#include "standin/darwin/property_list.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/utf8.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

// A reader over the document; every method leaves pos_ after what it read
// and answers false (or nil) on malformed input.
class PlistReader {
 public:
  explicit PlistReader(std::string_view xml) : s_(xml) {}

  Id Document() {
    skipMisc();
    if (!openTag("plist")) return 0;
    skipMisc();
    // A self-closed plist element fails here, because no value follows it.
    Id value = Value();
    if (value == 0) return 0;
    skipMisc();
    if (!closeTag("plist")) return drop(value);
    skipMisc();
    // Anything but whitespace, comments and the like after the closing tag rejects the document,
    // so the finished value has to be released.
    return pos_ == s_.size() ? value : drop(value);
  }

 private:
  static Id drop(Id value) {
    Send<void>(value, "release");
    return 0;
  }

  // substr shortens its result at the end of the text but throws when pos_ lies beyond it, so pos_
  // must never exceed s_.size().
  bool at(std::string_view text) const { return s_.substr(pos_, text.size()) == text; }

  void skipSpace() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
      ++pos_;
    }
  }

  // Whitespace, the XML declaration, the document type and comments.
  void skipMisc() {
    for (;;) {
      skipSpace();
      std::string_view end;
      if (at("<?")) {
        end = "?>";
      } else if (at("<!--")) {
        end = "-->";
      } else if (at("<!DOCTYPE")) {
        end = ">";
      } else {
        return;
      }
      // An unterminated construct consumes the rest of the text, and the tag expected next then
      // fails to match.
      std::size_t found = s_.find(end, pos_);
      pos_ = found == std::string_view::npos ? s_.size() : found + end.size();
    }
  }

  // "<name ...>" (attributes skipped); sets empty_ for "<name/>".
  bool openTag(std::string_view name) {
    if (!at("<") || s_.substr(pos_ + 1, name.size()) != name) return false;
    std::size_t after = pos_ + 1 + name.size();
    // The name must end here, so an element called "integers" is not taken for "integer". Every
    // failure in this method leaves pos_ unmoved, which lets Value() try one name after another.
    if (after >= s_.size() || (s_[after] != '>' && s_[after] != '/' && s_[after] != ' ')) {
      return false;
    }
    std::size_t close = s_.find('>', after);
    if (close == std::string_view::npos) return false;
    // The next successful openTag overwrites this flag, so callers must consult it before they
    // read any nested element.
    empty_ = s_[close - 1] == '/';
    pos_ = close + 1;
    return true;
  }

  bool closeTag(std::string_view name) {
    std::string tag = "</" + std::string(name);
    if (!at(tag)) return false;
    pos_ += tag.size();
    skipSpace();
    if (!at(">")) return false;
    ++pos_;
    return true;
  }

  // The element's text up to its closing tag, entities decoded.
  bool text(std::string_view name, std::string& out) {
    out.clear();
    if (empty_) return true;
    // Text runs to the first "<", whatever that begins. A child element or comment inside a string
    // therefore makes the closeTag below fail.
    while (pos_ < s_.size() && s_[pos_] != '<') {
      if (s_[pos_] != '&') {
        out += s_[pos_++];
        continue;
      }
      std::size_t semi = s_.find(';', pos_);
      if (semi == std::string_view::npos) return false;
      // For "&#xE9;" the entity is "#xE9" and the digits are "E9", read in base 16 as 233 and
      // appended as two UTF-8 bytes. For "&#34;" the digits "34" are read in base 10 and give a
      // double quote.
      std::string_view entity = s_.substr(pos_ + 1, semi - pos_ - 1);
      pos_ = semi + 1;
      if (entity == "amp") {
        out += '&';
      } else if (entity == "lt") {
        out += '<';
      } else if (entity == "gt") {
        out += '>';
      } else if (entity == "quot") {
        out += '"';
      } else if (entity == "apos") {
        out += '\'';
      } else if (entity.size() > 1 && entity[0] == '#') {
        bool hex = entity[1] == 'x' || entity[1] == 'X';
        std::string digits(entity.substr(hex ? 2 : 1));
        char* end = nullptr;
        unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // The end check refuses digits followed by other characters, and ValidRune refuses numbers
        // such as the surrogate D800.
        if (digits.empty() || *end != 0 || !base::ValidRune(static_cast<char32_t>(code))) {
          return false;
        }
        base::AppendRune(out, static_cast<char32_t>(code));
      } else {
        return false;
      }
    }
    return closeTag(name);
  }

  Id Value() {
    skipMisc();
    std::string body;
    if (openTag("dict")) return dict();
    if (openTag("array")) return array();
    // A self-closed string leaves body empty and still makes a string object, unlike a self-closed
    // number, which is refused.
    if (openTag("string")) return text("string", body) ? NewString(body) : 0;
    if (openTag("true")) return empty_ || closeTag("true") ? NewBool(true) : 0;
    if (openTag("false")) return empty_ || closeTag("false") ? NewBool(false) : 0;
    if (openTag("integer")) {
      if (!text("integer", body)) return 0;
      char* end = nullptr;
      long long v = std::strtoll(body.c_str(), &end, 10);
      // strtoll stops at the first character it cannot use, so "12x" leaves end at "x" and gives
      // nil, as does an empty element.
      return body.empty() || *end != 0 ? 0 : NewNumber(std::int64_t{v});
    }
    if (openTag("real")) {
      if (!text("real", body)) return 0;
      char* end = nullptr;
      double v = std::strtod(body.c_str(), &end);
      return body.empty() || *end != 0 ? 0 : NewNumber(v);
    }
    if (openTag("data")) {
      if (!text("data", body)) return 0;
      std::string compact;
      // Encoded data is usually wrapped and indented, so whitespace is removed before decoding.
      for (char c : body) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact += c;
      }
      base::Result<std::string> bytes = base::base64::Decode(compact, base::base64::kStd);
      if (!bytes) return 0;
      return NewData(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    }
    // An element of another kind, such as a date, fails the whole document instead of being
    // skipped.
    return 0;
  }

  Id array() {
    std::vector<Id> items;
    // The loop is a lambda called on the spot, so either outcome falls through to the cleanup
    // below. A self-closed array skips it and becomes an empty array.
    bool ok = empty_ || [&] {
      for (;;) {
        skipMisc();
        if (closeTag("array")) return true;
        Id item = Value();
        if (item == 0) return false;
        items.push_back(item);
      }
    }();
    Id out = ok ? NewArray(items) : 0;
    // These releases balance the references Value() returned, on success and failure alike: if the
    // fourth item is malformed, the first three are still freed.
    for (Id item : items) Send<void>(item, "release");
    return out;
  }

  Id dict() {
    std::vector<std::pair<Id, Id>> entries;
    bool ok = empty_ || [&] {
      for (;;) {
        skipMisc();
        if (closeTag("dict")) return true;
        std::string key;
        if (!openTag("key") || !text("key", key)) return false;
        // The key object is made only after its value has been read, so a missing value leaves no
        // key to release.
        Id value = Value();
        if (value == 0) return false;
        entries.emplace_back(NewString(key), value);
      }
    }();
    Id out = ok ? NewDictionary(entries) : 0;
    for (const auto& [k, v] : entries) {
      Send<void>(k, "release");
      Send<void>(v, "release");
    }
    return out;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool empty_ = false;  // the tag last opened closed itself
};

constexpr std::string_view kNotInFormat =
    "The data couldn\u2019t be read because it isn\u2019t in the correct format.";

// The last two words are addresses to write results to, and 0 means the caller does not want that
// result. Nil data is read as empty text and so takes the error path.
Id propertyListWithData(ClassRec&, Id data, Word, Word format, Word errorOut) {
  std::string_view xml;
  if (data != 0) {
    const std::vector<std::uint8_t>& bytes = ObjectAs<DataObject>(data).Bytes();
    xml = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  Id plist = ReadPropertyList(xml);
  if (plist != 0) {
    // The XML format.
    if (format != 0) *reinterpret_cast<std::uint64_t*>(format) = 100;
    // ReadPropertyList hands over a reference, while this method's callers expect one they need
    // not release.
    Autorelease(plist);
    return plist;
  }
  if (errorOut != 0) {
    Id key = NewString("NSLocalizedDescription");
    Id text = NewString(kNotInFormat);
    std::pair<Id, Id> entry{key, text};
    Id info = NewDictionary(std::span<const std::pair<Id, Id>>(&entry, 1));
    Id error = NewError("NSCocoaErrorDomain", 3840, info);
    Autorelease(error);
    *reinterpret_cast<Id*>(errorOut) = error;
    // The three helpers are released once the error has been made from them; the error itself is
    // left to the pool.
    for (Id o : {key, text, info}) Send<void>(o, "release");
  }
  return 0;
}

}  // namespace

Id ReadPropertyList(std::string_view xml) { return PlistReader(xml).Document(); }

void DefinePropertyLists(Runtime& rt) {
  ClassBuilder<Object>(rt, "NSPropertyListSerialization", "NSObject")
      .ClassMethod<&propertyListWithData>("propertyListWithData:options:format:error:");
}

}  // namespace standin::darwin
