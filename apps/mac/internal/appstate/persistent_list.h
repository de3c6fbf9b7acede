#pragma once

// PersistentList: an immutable list whose changed versions share everything
// the change did not touch, so the state model can hand a list to readers
// and still append to it cheaply. It is a 32-way tree of leaves with a
// separate tail leaf (the layout of Clojure's vectors): appending copies at
// most the tail's 31 slots and, once per 32 appends, one path of the tree;
// replacing an element copies one leaf and its path. Slots hold shared
// pointers, so no element is ever copied once stored. Elements put in front
// (an older page of history) go to a second such tree that holds them in
// reverse order, so that prepending costs what appending the same elements
// would, not a copy of the whole list.
//
//   PersistentList<Event> next = list.PushBack(event);  // list is unchanged
//   for (const Event& e : next) ...
//
// Thread contract: a list is an immutable value and may be read from any
// number of threads; PushBack and Set return new lists and never change the
// one they are called on; the same holds for Prepend.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "base/error.h"

namespace kuvo::appstate {

template <class T>
class PersistentList {
  struct Node;
  using NodePtr = std::shared_ptr<const Node>;
  using Item = std::shared_ptr<const T>;

 public:
  static constexpr size_t kBits = 5;
  static constexpr size_t kWidth = size_t{1} << kBits;

  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    Iterator() = default;
    Iterator(const PersistentList* list, size_t index) : list_(list), index_(index) {}
    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) { return Iterator(list_, index_++); }
    Iterator& operator--() {
      --index_;
      return *this;
    }
    Iterator operator--(int) { return Iterator(list_, index_--); }
    Iterator& operator+=(difference_type n) {
      index_ = static_cast<size_t>(static_cast<difference_type>(index_) + n);
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

   private:
    const PersistentList* list_ = nullptr;
    size_t index_ = 0;
  };
  using iterator = Iterator;
  using const_iterator = Iterator;
  using value_type = T;
  using size_type = size_t;

  PersistentList() : root_(emptyNode()), tail_(emptyNode()) {}
  // A list of items in their order.
  explicit PersistentList(std::vector<T> items) {
    std::vector<Item> slots;
    slots.reserve(items.size());
    for (T& item : items) slots.push_back(std::make_shared<const T>(std::move(item)));
    *this = fromSlots(std::move(slots));
  }

  size_t size() const { return frontSize() + size_; }
  bool empty() const { return size() == 0; }
  // Stops the program on an index past the end.
  const T& operator[](size_t index) const {
    if (index >= size()) base::Fatal("appstate: persistent list index out of range");
    const size_t front = frontSize();
    if (index < front) return front_->treeAt(front - 1 - index);
    return treeAt(index - front);
  }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size() - 1]; }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

  // This list with item added at the end.
  PersistentList PushBack(T item) const {
    return pushSlot(std::make_shared<const T>(std::move(item)));
  }
  // This list with the item at index replaced; stops the program on an index
  // past the end.
  PersistentList Set(size_t index, T item) const {
    if (index >= size()) base::Fatal("appstate: persistent list index out of range");
    const size_t front = frontSize();
    PersistentList next = *this;
    next.copied_ = 0;
    if (index < front) {
      auto changed =
          std::make_shared<PersistentList>(front_->Set(front - 1 - index, std::move(item)));
      next.copied_ = changed->copied_;
      next.front_ = std::move(changed);
      return next;
    }
    index -= front;
    Item slot = std::make_shared<const T>(std::move(item));
    if (index >= tailOffset()) {
      auto tail = std::make_shared<Node>(*tail_);
      next.copied_ += tail->items.size();
      tail->items[index & kMask] = std::move(slot);
      next.tail_ = std::move(tail);
      return next;
    }
    next.root_ = next.setIn(shift_, root_, index, std::move(slot));
    return next;
  }
  // items followed by this list's elements; this list's elements are shared,
  // not copied, and the work is that of appending items.
  PersistentList Prepend(std::vector<T> items) const {
    PersistentList next = *this;
    next.copied_ = 0;
    if (items.empty()) return next;
    PersistentList front = front_ ? *front_ : PersistentList();
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
      front = front.pushSlot(std::make_shared<const T>(std::move(*item)));
      next.copied_ += front.copied_;
    }
    next.front_ = std::make_shared<const PersistentList>(std::move(front));
    return next;
  }

  // The element at index as the list holds it, shared: a reader may keep it
  // past the list without copying it. Stops the program on an index past
  // the end.
  const Item& Shared(size_t index) const {
    if (index >= size()) base::Fatal("appstate: persistent list index out of range");
    const size_t front = frontSize();
    if (index < front) return front_->sharedAt(front - 1 - index);
    return sharedAt(index - front);
  }

  // For a later version of `earlier` (made from it by Set and PushBack), the
  // positions of earlier's elements that differ, in order, into changed;
  // false when the two differ in shape (a shorter list, or another number of
  // elements in front) or in more than limit positions. Elements are told
  // apart by identity, as versions share them, and the walk passes over
  // every subtree the two share, so that one element rewritten in a list of
  // 100,000 costs the few nodes on its path.
  bool ChangedSince(const PersistentList& earlier, size_t limit,
                    std::vector<size_t>& changed) const {
    changed.clear();
    const size_t front = frontSize();
    if (earlier.size_ > size_ || earlier.frontSize() != front) return false;
    if (front > 0 && front_ != earlier.front_) {
      // The front holds its elements last first.
      if (!front_->ChangedSince(*earlier.front_, limit, changed)) return false;
      for (size_t& at : changed) at = front - 1 - at;
      std::reverse(changed.begin(), changed.end());
    }
    if (earlier.size_ == 0) return true;
    // A tree's shape follows from its size alone: earlier's tree is the
    // leftmost subtree of this one at earlier's height.
    const size_t treeEnd = earlier.tailOffset();
    if (treeEnd > 0) {
      const Node* now = root_.get();
      for (size_t level = shift_; level > earlier.shift_; level -= kBits)
        now = now->children[0].get();
      const Span span{.first = 0, .end = treeEnd, .front = front, .limit = limit};
      if (!changedIn(now, earlier.root_.get(), earlier.shift_, span, changed)) return false;
    }
    const Span tail{.first = treeEnd, .end = earlier.size_, .front = front, .limit = limit};
    return changedIn(leafFor(treeEnd), earlier.tail_.get(), 0, tail, changed);
  }

  // How many slots (element or child pointers) were copied to make this list
  // from the one PushBack or Set was called on: the work of that change,
  // bounded by the tree's width times its depth whatever the size. For
  // Prepend, the sum of that work over the items put in front.
  size_t CopiedSlots() const { return copied_; }

 private:
  static constexpr size_t kMask = kWidth - 1;

  // An inner node holds children, a leaf holds items; never both.
  struct Node {
    std::vector<NodePtr> children;
    std::vector<Item> items;
  };

  static NodePtr emptyNode() {
    static const NodePtr empty = std::make_shared<const Node>();
    return empty;
  }

  // The index of the tail's first element.
  size_t tailOffset() const { return size_ < kWidth ? 0 : ((size_ - 1) >> kBits) << kBits; }

  const Node* leafFor(size_t index) const {
    if (index >= tailOffset()) return tail_.get();
    const Node* node = root_.get();
    for (size_t level = shift_; level > 0; level -= kBits)
      node = node->children[(index >> level) & kMask].get();
    return node;
  }

  // The elements from first to end of a node and of the node of an earlier
  // version that stands where it does, for ChangedSince.
  struct Span {
    size_t first = 0;
    size_t end = 0;
    size_t front = 0;  // the elements in front, added to the positions found
    size_t limit = 0;
  };

  // Adds the positions where node now's elements differ from then's, both
  // at level (0 for a leaf); false past the limit.
  static bool changedIn(const Node* now, const Node* then, size_t level, const Span& span,
                        std::vector<size_t>& changed) {
    if (now == then) return true;
    if (level == 0) {
      const size_t end = std::min(span.end, span.first + kWidth);
      for (size_t at = span.first; at < end; at++) {
        if (now->items[at & kMask] == then->items[at & kMask]) continue;
        if (changed.size() == span.limit) return false;
        changed.push_back(span.front + at);
      }
      return true;
    }
    for (size_t k = 0; k < then->children.size(); k++) {
      Span child = span;
      child.first = span.first + (k << level);
      if (child.first >= span.end) break;
      if (!changedIn(now->children[k].get(), then->children[k].get(), level - kBits, child,
                     changed))
        return false;
    }
    return true;
  }

  // An element of this list's own tree, leaving out what is in front.
  const T& treeAt(size_t index) const { return *leafFor(index)->items[index & kMask]; }
  const Item& sharedAt(size_t index) const { return leafFor(index)->items[index & kMask]; }

  size_t frontSize() const { return front_ ? front_->size_ : 0; }

  PersistentList pushSlot(Item slot) const {
    PersistentList next = *this;
    next.copied_ = 0;
    ++next.size_;
    if (size_ - tailOffset() < kWidth) {
      // Tails always take a full leaf's room: the allocator then reuses the
      // one freed by the previous append instead of fragmenting its heap
      // with a new size per append.
      auto tail = std::make_shared<Node>();
      tail->items.reserve(kWidth);
      tail->items = tail_->items;
      next.copied_ += tail_->items.size();
      tail->items.push_back(std::move(slot));
      next.tail_ = std::move(tail);
      return next;
    }
    // The tail is full: it joins the tree and a new tail starts.
    if ((size_ >> kBits) > (size_t{1} << shift_)) {
      auto root = std::make_shared<Node>();
      root->children = {root_, newPath(shift_, tail_)};
      next.root_ = std::move(root);
      next.shift_ = shift_ + kBits;
    } else {
      next.root_ = next.pushTail(shift_, root_, tail_);
    }
    auto tail = std::make_shared<Node>();
    tail->items.reserve(kWidth);
    tail->items.push_back(std::move(slot));
    next.tail_ = std::move(tail);
    return next;
  }

  // parent with the full leaf added at the position of the list's last
  // element; size_ already counts the new element beyond it.
  NodePtr pushTail(size_t level, const NodePtr& parent, const NodePtr& leaf) {
    const size_t sub = ((size_ - 2) >> level) & kMask;
    auto copy = std::make_shared<Node>(*parent);
    copied_ += parent->children.size();
    NodePtr inserted;
    if (level == kBits) {
      inserted = leaf;
    } else if (sub < parent->children.size()) {
      inserted = pushTail(level - kBits, parent->children[sub], leaf);
    } else {
      inserted = newPath(level - kBits, leaf);
    }
    if (sub < copy->children.size()) {
      copy->children[sub] = std::move(inserted);
    } else {
      copy->children.push_back(std::move(inserted));
    }
    return copy;
  }

  static NodePtr newPath(size_t level, NodePtr node) {
    if (level == 0) return node;
    auto path = std::make_shared<Node>();
    path->children.push_back(newPath(level - kBits, std::move(node)));
    return path;
  }

  NodePtr setIn(size_t level, const NodePtr& node, size_t index, Item slot) {
    auto copy = std::make_shared<Node>(*node);
    if (level == 0) {
      copied_ += node->items.size();
      copy->items[index & kMask] = std::move(slot);
      return copy;
    }
    copied_ += node->children.size();
    const size_t sub = (index >> level) & kMask;
    copy->children[sub] = setIn(level - kBits, node->children[sub], index, std::move(slot));
    return copy;
  }

  // A list built bottom-up from its slots: full leaves, grouped by 32 into
  // inner nodes until one root is left, and the rest in the tail.
  static PersistentList fromSlots(std::vector<Item> slots) {
    PersistentList list;
    list.size_ = slots.size();
    const size_t offset = list.tailOffset();
    std::vector<NodePtr> level;
    for (size_t start = 0; start < offset; start += kWidth) {
      auto leaf = std::make_shared<Node>();
      leaf->items.assign(std::make_move_iterator(slots.begin() + start),
                         std::make_move_iterator(slots.begin() + start + kWidth));
      level.push_back(std::move(leaf));
    }
    auto tail = std::make_shared<Node>();
    tail->items.assign(std::make_move_iterator(slots.begin() + offset),
                       std::make_move_iterator(slots.end()));
    list.tail_ = std::move(tail);
    while (level.size() > kWidth) {
      std::vector<NodePtr> parents;
      for (size_t start = 0; start < level.size(); start += kWidth) {
        auto parent = std::make_shared<Node>();
        const size_t end = std::min(level.size(), start + kWidth);
        parent->children.assign(std::make_move_iterator(level.begin() + start),
                                std::make_move_iterator(level.begin() + end));
        parents.push_back(std::move(parent));
      }
      level = std::move(parents);
      list.shift_ += kBits;
    }
    auto root = std::make_shared<Node>();
    root->children = std::move(level);
    list.root_ = std::move(root);
    return list;
  }

  size_t size_ = 0;       // the elements of this tree, leaving out those in front
  size_t shift_ = kBits;  // the bits of an index the root's children take
  NodePtr root_;
  NodePtr tail_;  // the last 1 to 32 elements (none when empty)
  // The elements put in front, last first, in a list of their own that has
  // nothing in front of it; null when there are none.
  std::shared_ptr<const PersistentList> front_;
  size_t copied_ = 0;
};

}  // namespace kuvo::appstate
