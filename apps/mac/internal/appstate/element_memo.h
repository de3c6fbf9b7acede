#pragma once

// Package-private: what the readers of lists the engine resends whole keep of
// the last one (tasks_frame_memo.h for the "tasks" frame, task_detail_memo.h
// for the open task's timeline): its text and where each element stood in
// it. An element of the next list that is byte for byte the element at its
// place last time is the record made of it then, copied from the records
// kept of that list rather than decoded again.
//
//   std::vector<size_t> changed;
//   std::optional<std::vector<T>> records = memo.Read(text, member.elements, kept, &changed);
//
// Thread contract: one caller at a time; the records it is given are not
// changed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {

template <class Record>
class ElementMemo {
 public:
  // The records of `elements`, views into `text`. `kept`, when given, holds
  // the records read of the list last read, one per element: an element
  // whose bytes are those at its place then is copied from there, and the
  // places of the others, decoded, go to `changed` (ascending). Nothing when
  // an element does not decode, which forgets the last list; otherwise the
  // memo remembers this one.
  std::optional<std::vector<Record>> Read(std::string_view text,
                                          const std::vector<std::string_view>& elements,
                                          const std::vector<Record>* kept,
                                          std::vector<size_t>* changed) {
    return read(text, elements, kept, changed, [&] { text_.assign(text); });
  }
  // The same, keeping `text` itself rather than a copy of it: a long
  // timeline's reply is megabytes.
  std::optional<std::vector<Record>> Read(std::string&& text,
                                          const std::vector<std::string_view>& elements,
                                          const std::vector<Record>* kept,
                                          std::vector<size_t>* changed) {
    return read(text, elements, kept, changed, [&] { text_ = std::move(text); });
  }

  // Elements of the list last read; 0 once forgotten.
  size_t Size() const { return at_.size(); }
  void Forget() {
    text_.clear();
    at_.clear();
  }
  // Elements decoded rather than copied, counted for tests.
  int64_t Decoded() const { return decoded_; }

 private:
  template <class Remember>
  std::optional<std::vector<Record>> read(std::string_view text,
                                          const std::vector<std::string_view>& elements,
                                          const std::vector<Record>* kept,
                                          std::vector<size_t>* changed, Remember remember) {
    if (kept != nullptr && kept->size() != at_.size()) kept = nullptr;
    const std::string_view last = text_;
    std::vector<Record> records;
    records.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); i++) {
      const std::string_view element = elements[i];
      if (kept != nullptr && i < at_.size() &&
          last.substr(at_[i].first, at_[i].second) == element) {
        records.push_back((*kept)[i]);
        continue;
      }
      base::Result<Record> record = zibapi::DecodeRecord<Record>(element);
      if (!record) {
        Forget();
        return std::nullopt;
      }
      records.push_back(std::move(*record));
      changed->push_back(i);
      decoded_++;
    }
    // Places, not views: they hold in whichever string keeps the bytes.
    at_.clear();
    at_.reserve(elements.size());
    for (const std::string_view element : elements) {
      at_.emplace_back(static_cast<size_t>(element.data() - text.data()), element.size());
    }
    remember();
    return records;
  }

  std::string text_;                           // the last list's text
  std::vector<std::pair<size_t, size_t>> at_;  // its elements' offsets and sizes in text_
  int64_t decoded_ = 0;
};

}  // namespace kuvo::appstate
