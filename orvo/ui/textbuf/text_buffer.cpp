/*
 * Reads text through immutable rope roots and publishes changes by swapping the root. Slice,
 * UTF16Offset, LineRange and LineAt go through a byte offset into the rope, then read the text
 * there or the summary of what lies before it. The changes of TextBuffer take the exclusive lock
 * and end in install, which pairs the new root with the next version; compareRestore is the one
 * that can decline.
 */
#include "orvo/ui/textbuf/text_buffer.h"

#include <algorithm>
#include <mutex>

#include "base/utf8.h"
#include "orvo/internal/rope/rope.h"

namespace orvo::ui {

int TextSnapshot::Len() const { return rope::SummaryOf(root).Runes; }

int TextSnapshot::ByteLen() const { return rope::SummaryOf(root).Bytes; }

int TextSnapshot::UTF16Len() const { return rope::SummaryOf(root).Units; }

int TextSnapshot::LineCount() const { return rope::SummaryOf(root).Lines + 1; }

std::string TextSnapshot::String() const {
  std::string out;
  rope::Read(root, 0, ByteLen(), out);
  return out;
}

std::string TextSnapshot::Slice(int a, int b) const {
  int n = Len();
  int lo = std::clamp(std::min(a, b), 0, n);
  int hi = std::clamp(std::max(a, b), 0, n);
  std::string out;
  rope::Read(root, rope::ByteOfRune(root, lo), rope::ByteOfRune(root, hi), out);
  return out;
}

int TextSnapshot::UTF16Offset(int r) const {
  return rope::Prefix(root, rope::ByteOfRune(root, r)).Units;
}

int TextSnapshot::RuneOffset(int u) const { return rope::RuneOfUnit(root, u); }

std::pair<std::string, platform::TextRange> TextSnapshot::TextForRange(
    platform::TextRange range) const {
  int a = RuneOffset(std::min(range.Start, range.End));
  int b = RuneOffset(std::max(range.Start, range.End));
  // Each invalid byte becomes its own U+FFFD, matching how it was counted.
  return {base::ToValidUTF8EachByte(Slice(a, b)),
          platform::TextRange{UTF16Offset(a), UTF16Offset(b)}};
}

std::pair<int, int> TextSnapshot::LineRange(int k) const {
  int feeds = rope::SummaryOf(root).Lines;
  k = std::clamp(k, 0, feeds);
  int start = rope::Prefix(root, rope::LineStart(root, k)).Runes;
  // The last line has no feed after it, so it must return before the lookup of line k + 1.
  if (k == feeds) return {start, Len()};
  // The next line starts just past this line's feed, a one-byte rune.
  int end = rope::Prefix(root, rope::LineStart(root, k + 1)).Runes - 1;
  return {start, end};
}

std::string TextSnapshot::Line(int k) const {
  auto [start, end] = LineRange(k);
  return Slice(start, end);
}

int TextSnapshot::LineAt(int r) const {
  return rope::Prefix(root, rope::ByteOfRune(root, r)).Lines;
}

rope::WriteResult TextSnapshot::WriteTo(rope::Writer& writer) const {
  return rope::WriteTo(root, writer);
}

TextSnapshot TextBuffer::Snapshot() const {
  // Root and version are copied under one lock, so a snapshot never pairs one change's text with
  // another's number.
  std::shared_lock lock(mu);
  return TextSnapshot{root, version};
}

void TextBuffer::install(rope::Rope next) {
  root = std::move(next);
  ++version;
}

void TextBuffer::Set(std::string_view text) {
  // Building the rope needs no lock: only its installation does.
  rope::Rope next = rope::Build(text);
  std::unique_lock lock(mu);
  install(std::move(next));
}

void TextBuffer::Restore(const TextSnapshot& snapshot) {
  std::unique_lock lock(mu);
  install(snapshot.root);
}

void TextBuffer::Replace(int start, int end, std::string_view text) {
  std::unique_lock lock(mu);
  install(rope::Replace(root, start, end, text));
}

platform::TextRange TextBuffer::ReplaceUTF16(platform::TextRange range, std::string_view text) {
  std::unique_lock lock(mu);
  // Built directly rather than with Snapshot(), which would lock mu again on the thread that
  // already holds it. It also keeps the old root for the conversions.
  TextSnapshot before{root, version};
  int start = before.RuneOffset(std::min(range.Start, range.End));
  int end = before.RuneOffset(std::max(range.Start, range.End));
  platform::TextRange replaced{before.UTF16Offset(start), before.UTF16Offset(end)};
  install(rope::Replace(root, start, end, text));
  return replaced;
}

CompareRestoreResult TextBuffer::compareRestore(const TextSnapshot& expected, rope::Rope next) {
  std::unique_lock lock(mu);
  // The root alone would not do: Restore can bring an earlier root back under a later version, and
  // a caller holding the earlier snapshot must still be refused.
  if (root != expected.root || version != expected.version) {
    return {TextSnapshot{root, version}, /*ok=*/false};
  }
  install(std::move(next));
  // Read under the same lock as the install, so the caller gets exactly the state it published.
  return {TextSnapshot{root, version}, /*ok=*/true};
}

}  // namespace orvo::ui
