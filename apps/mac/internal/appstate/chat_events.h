#pragma once

// ChatEvents: the main chat's loaded events as the state keeps them. The
// list readers get is immutable and shared; merging a pushed event makes a
// new list that shares every untouched event with the old one, and finds the
// event it replaces through an index of ids, so a long conversation streams
// in time proportional to its length.
//
// Thread contract: not synchronised; the state guards it with its mutex.
// Lists handed out by List stay valid and unchanged for as long as they are
// held.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "apps/mac/internal/appstate/persistent_list.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"

namespace kuvo::appstate {

using EventList = PersistentList<zibapi::Event>;

class ChatEvents {
 public:
  ChatEvents();

  // The events, oldest first; never null.
  const std::shared_ptr<const EventList>& List() const { return list_; }
  // Whether an event with this id is loaded.
  bool Holds(int64_t id) const { return first_.contains(id); }
  // Makes events the loaded list (null: none).
  void Replace(std::shared_ptr<const EventList> events);
  void Replace(std::vector<zibapi::Event> events);
  // Puts earlier events in front of the loaded ones.
  void Prepend(std::vector<zibapi::Event> events);
  // Replaces the first loaded event whose id is `id` with event, or appends
  // event when none has that id; the position it took.
  size_t Merge(int64_t id, const zibapi::Event& event);
  // Counts the lists made otherwise than by Merge (Replace, Prepend): while
  // it stays, the events from a position on are those merged after it.
  uint64_t Rebuilds() const { return rebuilds_; }
  // How many events were put in the index of ids so far, for the tests that
  // count work.
  uint64_t Indexed() const { return indexed_; }

 private:
  void index();

  std::shared_ptr<const EventList> list_;
  // The position of each id's first event, less shift_: a page put in front
  // moves every position by its length, which shift_ takes instead of a pass
  // over the whole index, so that paging back through a long history costs
  // each page its own length.
  std::unordered_map<int64_t, int64_t> first_;
  int64_t shift_ = 0;
  uint64_t rebuilds_ = 0;
  uint64_t indexed_ = 0;
};

}  // namespace kuvo::appstate
