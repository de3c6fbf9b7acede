#pragma once

// Package-private: what the readers of lists the engine resends whole keep of
// the last one (tasks_frame_memo.h for the "tasks" frame, task_detail_memo.h
// for the open task's timeline): its text, where each element stood in it,
// and what the state stored of it (`Made`: the task list, the task's
// detail). An element of the next list that is byte for byte the element at
// its place last time is the record made of it then, taken from what was
// stored rather than decoded again; only what the last list made can say what its text held, so
// a holder stored by other means gives nothing.
//
//   std::shared_ptr<const Made> made = memo.MadeOfLast(held);
//   std::optional<std::vector<T>> decoded = memo.ReadChanged(
//       text, *memo.Member(text, name), made ? recordsOf(*made).size() : 0, &changed);
//   ... store what AssembleRecords makes of them as `stored` ...
//   memo.Keep(stored);
//
// Thread contract: one caller at a time, from ReadChanged to Keep; what it is given
// is not changed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {

// The list of `count` records a ReadChanged reading makes: the decoded ones
// at the places in changed, kept's at the others.
template <class Record>
std::vector<Record> AssembleRecords(const std::vector<Record>& kept,
                                    const std::vector<size_t>& changed, std::vector<Record> decoded,
                                    size_t count) {
  std::vector<Record> records;
  records.reserve(count);
  size_t next = 0;
  for (size_t i = 0; i < count; i++) {
    if (next < changed.size() && changed[next] == i) {
      records.push_back(std::move(decoded[next++]));
    } else {
      records.push_back(kept[i]);
    }
  }
  return records;
}

// The same list made in `into`, the records of an earlier list numbered
// intoNumbers, kept's numbered keptNumbers: records of one number are equal,
// so only those of other numbers are copied from kept, and `copied` counts
// them.
template <class Record>
std::vector<Record> ReassembleRecords(std::vector<Record> into,
                                      const std::vector<uint64_t>& intoNumbers,
                                      const std::vector<Record>& kept,
                                      const std::vector<uint64_t>& keptNumbers,
                                      const std::vector<size_t>& changed,
                                      std::vector<Record> decoded, size_t count, int64_t& copied) {
  into.resize(count);
  size_t next = 0;
  for (size_t i = 0; i < count; i++) {
    if (next < changed.size() && changed[next] == i) {
      into[i] = std::move(decoded[next++]);
    } else if (i >= intoNumbers.size() || intoNumbers[i] != keptNumbers[i]) {
      into[i] = kept[i];
      copied++;
    }
  }
  return into;
}

template <class Record, class Made>
class ElementMemo {
 public:
  // `held` when it is what the state stored of the list last read (Keep);
  // null otherwise.
  std::shared_ptr<const Made> MadeOfLast(const std::shared_ptr<const Made>& held) const {
    std::shared_ptr<const Made> made = kept_.lock();
    return made != nullptr && made == held ? made : nullptr;
  }

  // The list member `name` of `text`, as zibapi::ObjectListMember finds it,
  // found with the help of the last list's text: only the bytes that differ
  // from it are scanned.
  std::optional<zibapi::ListMember> Member(std::string_view text, std::string_view name) const {
    if (places_.elements.empty()) return zibapi::ObjectListMember(text, name);
    return zibapi::ObjectListMemberAfter(text, name, text_, places_);
  }

  // The records of a list member's elements (views into `text`: Member)
  // whose bytes are not those at their place in the list last read,
  // decoded, one per place in `changed` (ascending), in its order. The
  // caller holds `kept` records read of the list last read (0: none); every
  // element not in changed is the record at its place among them. Where
  // those do not stand for the last list, every element is decoded and
  // changed holds every place. Nothing when an element does not decode,
  // which forgets the last list; otherwise the memo remembers this one.
  std::optional<std::vector<Record>> ReadChanged(std::string_view text,
                                                 const zibapi::ListMember& member, size_t kept,
                                                 std::vector<size_t>* changed) {
    return read(text, member, kept, changed, [&] { text_.assign(text); });
  }
  std::optional<std::vector<Record>> ReadChanged(std::string&& text,
                                                 const zibapi::ListMember& member, size_t kept,
                                                 std::vector<size_t>* changed) {
    return read(text, member, kept, changed, [&] { text_ = std::move(text); });
  }

  // What the state stored of the list last read; once only, so that what a
  // later list stores by other means is never taken for it.
  void Keep(const std::shared_ptr<const Made>& stored) {
    if (!fresh_) return;
    kept_ = stored;
    fresh_ = false;
  }
  // A list its reader decoded whole, `records` of them, as every form the
  // memo does not take apart is: the last list is forgotten.
  void ReadWhole(size_t records) {
    forget();
    decoded_ += static_cast<int64_t>(records);
  }
  // Records decoded rather than copied, counted for tests.
  int64_t Decoded() const { return decoded_; }
  // A number for each record of the list last read, by index: a record not
  // decoded keeps the number of the one it stands for, a record decoded
  // takes a number no other had, so records of one number are equal (the
  // one made a copy of the other). Empty when the last list is forgotten.
  const std::vector<uint64_t>& Numbers() const { return numbers_; }

 private:
  template <class Remember>
  std::optional<std::vector<Record>> read(std::string_view text, const zibapi::ListMember& member,
                                          size_t kept, std::vector<size_t>* changed,
                                          Remember remember) {
    const std::vector<std::string_view>& elements = member.elements;
    const std::vector<std::pair<size_t, size_t>>& at = places_.elements;
    const bool keeps = kept != 0 && kept == at.size();
    const std::string_view last = text_;
    changed->clear();
    std::vector<Record> records;
    std::vector<uint64_t> numbers;
    numbers.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); i++) {
      const std::string_view element = elements[i];
      if (keeps && i < at.size() && last.substr(at[i].first, at[i].second) == element) {
        numbers.push_back(numbers_[i]);
        continue;
      }
      base::Result<Record> record = zibapi::DecodeRecord<Record>(element);
      if (!record) {
        forget();
        return std::nullopt;
      }
      records.push_back(std::move(*record));
      changed->push_back(i);
      numbers.push_back(++lastNumber_);
      decoded_++;
    }
    numbers_ = std::move(numbers);
    // Places, not views: they hold in whichever string keeps the bytes.
    places_ = zibapi::PlacesOf(member, text);
    remember();
    kept_.reset();
    fresh_ = true;
    return records;
  }

  void forget() {
    text_.clear();
    places_ = {};
    numbers_.clear();
    kept_.reset();
    fresh_ = false;
  }

  std::string text_;               // the last list's text
  zibapi::ListPlaces places_;      // where its list and elements stood in text_
  std::vector<uint64_t> numbers_;  // its records' numbers
  uint64_t lastNumber_ = 0;
  std::weak_ptr<const Made> kept_;  // what the state stored of it
  bool fresh_ = false;              // a list was read since the last Keep
  int64_t decoded_ = 0;
};

}  // namespace kuvo::appstate
