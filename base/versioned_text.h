#pragma once

// VersionedText: a text that carries a version, so that a reader who saw it
// in one frame can tell it unchanged in the next without reading it again
// (the markdown view spares a long answer its comparison that way).
//
//   zibapi::Event e{.Text = "partial"};  // a text with a new version
//   e.Text = e.Text.str() + " more";     // any change takes a new version
//   markdown::View(ctx, e.Text, e.Text.Version(), &opts);
//
// The bytes are immutable and shared by every copy, so a copy keeps the
// buffer and the version of its original: two texts with the same non-zero
// version hold the same bytes at the same address. Every change makes a new
// buffer with a version no other text in the process had; there is no way to
// change the bytes in place, so no change can keep a stale version. The empty
// text has version 0 and no buffer.
//
// Thread contract: a value; copies may be read and dropped on any threads at
// once, as the buffer they share never changes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace base {

class VersionedText {
 public:
  VersionedText() = default;
  // Implicit, so that records keep their designated initializers and their
  // assignments from text; each makes a new version.
  VersionedText(std::string text);
  VersionedText(std::string_view text) : VersionedText(std::string(text)) {}
  VersionedText(const char* text) : VersionedText(std::string(text)) {}

  // A copy shares the buffer and the version; a moved-from text is empty.
  VersionedText(const VersionedText&) = default;
  VersionedText& operator=(const VersionedText&) = default;
  VersionedText(VersionedText&& other) noexcept;
  VersionedText& operator=(VersionedText&& other) noexcept;

  // The text; valid while this value or a copy of it lives unchanged.
  const std::string& str() const { return text_ ? *text_ : noText(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  const char* data() const { return str().data(); }
  size_t size() const { return text_ ? text_->size() : 0; }
  bool empty() const { return size() == 0; }

  // A number that differs between any two texts that differ, made afresh by
  // every change; 0 for the empty text.
  uint64_t Version() const { return version_; }

  void clear() { *this = VersionedText(); }

  // Texts sharing one buffer are equal without a look at their bytes.
  friend bool operator==(const VersionedText& a, const VersionedText& b) {
    return a.text_ == b.text_ || a.str() == b.str();
  }
  friend bool operator==(const VersionedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const VersionedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const VersionedText& a, const char* b) { return a.str() == b; }

 private:
  static const std::string& noText();

  std::shared_ptr<const std::string> text_;  // null when empty
  uint64_t version_ = 0;
};

}  // namespace base
