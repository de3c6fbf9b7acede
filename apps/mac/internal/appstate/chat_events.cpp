#include "apps/mac/internal/appstate/chat_events.h"

#include <iterator>
#include <utility>

namespace kuvo::appstate {

ChatEvents::ChatEvents() : list_(std::make_shared<const EventList>()) {}

void ChatEvents::Replace(std::shared_ptr<const EventList> events) {
  list_ = events ? std::move(events) : std::make_shared<const EventList>();
  ++rebuilds_;
  index();
}

void ChatEvents::Replace(std::vector<zibapi::Event> events) {
  Replace(std::make_shared<const EventList>(std::move(events)));
}

void ChatEvents::Prepend(std::vector<zibapi::Event> events) {
  shift_ += std::ssize(events);
  // From the page's last to its first, each id ends at its first position,
  // which is before any it had among the events held already.
  for (size_t i = events.size(); i-- > 0;) {
    first_.insert_or_assign(events[i].ID, static_cast<int64_t>(i) - shift_);
  }
  indexed_ += events.size();
  list_ = std::make_shared<const EventList>(list_->Prepend(std::move(events)));
  ++rebuilds_;
}

size_t ChatEvents::Merge(int64_t id, const zibapi::Event& event) {
  auto found = first_.find(id);
  if (found == first_.end()) {
    const size_t position = list_->size();
    first_.emplace(event.ID, static_cast<int64_t>(position) - shift_);
    ++indexed_;
    list_ = std::make_shared<const EventList>(list_->PushBack(event));
    return position;
  }
  const auto position = static_cast<size_t>(found->second + shift_);
  list_ = std::make_shared<const EventList>(list_->Set(position, event));
  // An event stored under another id than the one it replaced moves both ids'
  // first positions; that is rare enough to index again.
  if (event.ID != id) index();
  return position;
}

void ChatEvents::index() {
  first_.clear();
  first_.reserve(list_->size());
  shift_ = 0;
  int64_t position = 0;
  for (const zibapi::Event& event : *list_) first_.emplace(event.ID, position++);
  indexed_ += list_->size();
}

}  // namespace kuvo::appstate
