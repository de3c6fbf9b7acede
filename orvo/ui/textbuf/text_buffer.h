#pragma once

// A text document that several parties share: application code on any thread
// and a text field's editor on the UI thread. The text lives in a rope whose
// nodes never change once built, so every change makes a new root that shares
// the untouched parts with the old one, and a TextSnapshot (a root and the
// version it had) stays readable, unchanged, for as long as anyone holds it.
// Every change raises the version by one; readers compare root and version to
// notice changes.
//
//   TextBuffer doc;                       // empty, version 0
//   doc.Set("hello\nworld");
//   TextSnapshot snap = doc.Snapshot();   // a consistent view for many reads
//   auto [start, end] = snap.LineRange(1);
//
// Offsets are runes (code points) unless a name says UTF-16 or bytes; every
// offset is clamped into the text, never rejected.
// Thread contract: TextSnapshot is a plain immutable value, readable from any
// thread without a lock. TextBuffer is thread-safe: reads hold the shared lock
// only while copying root and version; each change holds the exclusive lock
// for its whole rope operation, so changes apply one at a time, each with its
// own version.

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

#include "orvo/internal/platform/text_input.h"
#include "orvo/internal/rope/forward.h"
#include "orvo/internal/rope/read.h"

namespace orvo::ui {

// The text of a TextBuffer at one moment.
struct TextSnapshot {
  // Null is the empty text.
  rope::Rope root;
  uint64_t version = 0;

  int Len() const;
  int ByteLen() const;
  int UTF16Len() const;
  // Line feeds + 1; lines are separated by U+000A only.
  int LineCount() const;
  uint64_t Version() const { return version; }
  std::string String() const;
  // The text between min(a, b) and max(a, b), each clamped to 0..Len.
  std::string Slice(int a, int b) const;
  // UTF-16 units before rune r (0 for negative r, UTF16Len past the end).
  int UTF16Offset(int r) const;
  // The rune that holds UTF-16 unit u (clamped to 0..UTF16Len); a unit in
  // the middle of a surrogate pair gives the pair's rune.
  int RuneOffset(int u) const;
  // The text between the two ends of range (either order, each converted with
  // RuneOffset) with each invalid byte replaced by U+FFFD, and the UTF-16
  // range actually covered.
  std::pair<std::string, platform::TextRange> TextForRange(platform::TextRange range) const;
  // Rune offsets of line k's start and end (just before its line feed, or
  // the text's end for the last line); k is clamped to 0..line feeds.
  std::pair<int, int> LineRange(int k) const;
  std::string Line(int k) const;
  // The line feeds before rune r: its 0-based line.
  int LineAt(int r) const;
  rope::WriteResult WriteTo(rope::Writer& writer) const;

  // Same root and version: the same text.
  bool Same(const TextSnapshot& other) const {
    return root == other.root && version == other.version;
  }
};

// The outcome of compareRestore: the buffer's root and version afterwards,
// and whether the new root was installed.
struct CompareRestoreResult {
  TextSnapshot current;
  bool ok = false;
};

class TextBuffer {
 public:
  TextBuffer() = default;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // The current root and version. Each read below takes a fresh one, so two
  // calls in a row may see different versions: take one Snapshot for a
  // consistent view.
  TextSnapshot Snapshot() const;
  int Len() const { return Snapshot().Len(); }
  int ByteLen() const { return Snapshot().ByteLen(); }
  int UTF16Len() const { return Snapshot().UTF16Len(); }
  int LineCount() const { return Snapshot().LineCount(); }
  uint64_t Version() const { return Snapshot().version; }
  std::string String() const { return Snapshot().String(); }
  std::string Slice(int a, int b) const { return Snapshot().Slice(a, b); }
  int UTF16Offset(int r) const { return Snapshot().UTF16Offset(r); }
  int RuneOffset(int u) const { return Snapshot().RuneOffset(u); }
  std::pair<std::string, platform::TextRange> TextForRange(platform::TextRange range) const {
    return Snapshot().TextForRange(range);
  }
  rope::WriteResult WriteTo(rope::Writer& writer) const { return Snapshot().WriteTo(writer); }

  // Installs text as by Restore.
  void Set(std::string_view text);
  // Installs the snapshot's root under a new version (the old version is never
  // reused, so a restored state is always a new version).
  void Restore(const TextSnapshot& snapshot);
  // Replaces the runes between start and end (either order, clamped) with
  // text: an empty text deletes, equal offsets insert.
  void Replace(int start, int end, std::string_view text);
  // Replaces the runes holding the UTF-16 range (ends moved out to whole
  // characters) and returns that span in UTF-16 units of the text before.
  platform::TextRange ReplaceUTF16(platform::TextRange range, std::string_view text);
  // For the toolkit's editor binding: installs root under a new version only
  // when the buffer still holds expected's root and version; otherwise
  // changes nothing and reports the buffer's newer state.
  CompareRestoreResult compareRestore(const TextSnapshot& expected, rope::Rope root);

 private:
  // Installs next under the next version; the caller holds mu exclusively.
  void install(rope::Rope next);

  // Guards root and version; a leaf lock (nothing else is taken under it).
  mutable std::shared_mutex mu;
  rope::Rope root;
  uint64_t version = 0;
};

}  // namespace orvo::ui
