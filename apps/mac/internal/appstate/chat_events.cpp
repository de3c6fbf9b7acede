#include "apps/mac/internal/appstate/chat_events.h"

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
  Replace(std::make_shared<const EventList>(list_->Prepend(std::move(events))));
}

size_t ChatEvents::Merge(int64_t id, const zibapi::Event& event) {
  auto found = first_.find(id);
  if (found == first_.end()) {
    const size_t position = list_->size();
    first_.emplace(event.ID, position);
    list_ = std::make_shared<const EventList>(list_->PushBack(event));
    return position;
  }
  const size_t position = found->second;
  list_ = std::make_shared<const EventList>(list_->Set(position, event));
  // An event stored under another id than the one it replaced moves both ids'
  // first positions; that is rare enough to index again.
  if (event.ID != id) index();
  return position;
}

void ChatEvents::index() {
  first_.clear();
  first_.reserve(list_->size());
  size_t position = 0;
  for (const zibapi::Event& event : *list_) first_.emplace(event.ID, position++);
}

}  // namespace kuvo::appstate
