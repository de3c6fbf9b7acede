#include "standin/darwin/object.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

// A count at or above this marks an immortal object. Half the maximum leaves headroom, so
// increments that race past the check in Retain() cannot overflow.
constexpr std::int64_t kConstantCount = std::numeric_limits<std::int64_t>::max() / 2;

const PropertyRec& propertyNamed(const Object& o, std::string_view name) {
  Runtime& rt = GetRuntime();
  const PropertyRec* p = rt.FindProperty(o.Class(), rt.Intern(name));
  if (p == nullptr)
    base::Fatal("standin: " + o.ClassName() + " has no property " + std::string(name));
  return *p;
}

// Retains or copies an object value on its way into the bag (+1 either way).
Value take(const PropertyRec& property, Value v) {
  const Word* object = std::get_if<Word>(&v);
  if (object == nullptr || *object == 0) return v;
  switch (property.hold) {
    case Hold::Value:
      return v;
    case Hold::Retain:
      return Send<Id>(*object, "retain");
    case Hold::Copy:
      return Send<Id>(*object, "copy");
  }
  return v;
}

// Gives back the reference take() obtained. Plain values and nil own nothing, so they send no
// message.
void drop(Hold hold, const Value& v) {
  const Word* object = std::get_if<Word>(&v);
  if (hold == Hold::Value || object == nullptr || *object == 0) return;
  Send<void>(*object, "release");
}

}  // namespace

bool Object::IsKindOf(std::string_view name) const {
  for (const ClassRec* c = isa_; c != nullptr; c = c->superclass) {
    if (c->name == name) return true;
  }
  return false;
}

Value Object::GetValue(std::string_view name) const { return BagGet(propertyNamed(*this, name)); }

void Object::SetValue(std::string_view name, Value v) {
  const PropertyRec& property = propertyNamed(*this, name);
  // The initial value's variant alternative fixes the property's type. Nothing is converted: an
  // integer offered to a property that starts as a double is fatal.
  if (v.index() != property.initial.index()) {
    base::Fatal("standin: property " + std::string(name) + " of " + ClassName() +
                " set as the wrong type");
  }
  BagStore(property, std::move(v));
}

std::vector<Call> Object::Calls() const {
  std::lock_guard lock(mu_);
  return {calls_.begin(), calls_.end()};
}

std::vector<Call> Object::CallsTo(std::string_view selector) const {
  std::lock_guard lock(mu_);
  std::vector<Call> out;
  for (const Call& call : calls_) {
    if (selector == call.selector) out.push_back(call);
  }
  return out;
}

void Object::ClearCalls() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

void Object::Retain() {
  if (refs_.load(std::memory_order_relaxed) >= kConstantCount) return;
  refs_.fetch_add(1, std::memory_order_relaxed);
}

bool Object::Release() {
  // An immortal object never reports reaching zero, so its caller never deallocates it.
  if (refs_.load(std::memory_order_relaxed) >= kConstantCount) return false;
  // Releasing past zero frees the object twice; AddressSanitizer builds catch that.
  return refs_.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void Object::MakeConstant() { refs_.store(kConstantCount, std::memory_order_relaxed); }

void Object::LogCall(Sel selector, std::vector<Value> args) {
  std::lock_guard lock(mu_);
  // The oldest entry goes first: with 512 calls logged, the 513th evicts the first.
  if (calls_.size() == kMaxCalls) calls_.pop_front();
  calls_.push_back(Call{selector, std::move(args)});
}

Value Object::BagGet(const PropertyRec& property) const {
  std::lock_guard lock(mu_);
  for (const Slot& slot : bag_) {
    if (slot.name == property.name) return slot.value;
  }
  return property.initial;
}

void Object::BagStore(const PropertyRec& property, Value v) {
  // Retains and releases send messages, so they happen outside the lock.
  Value old = property.initial;
  // The new value is taken before the old one is dropped. Storing the same retained object again
  // moves its count from 1 to 2 and back to 1; the other order would reach zero and free it.
  v = take(property, std::move(v));
  {
    std::lock_guard lock(mu_);
    auto it = std::find_if(bag_.begin(), bag_.end(),
                           [&](const Slot& slot) { return slot.name == property.name; });
    if (it == bag_.end()) {
      bag_.push_back(Slot{property.name, std::move(v), property.hold});
    } else {
      old = std::exchange(it->value, std::move(v));
    }
  }
  drop(property.hold, old);
}

void Object::ReleaseBag() {
  std::vector<Slot> bag;
  {
    std::lock_guard lock(mu_);
    // Emptying the bag under the lock leaves the releases to run without it, and a second call
    // finds nothing to release.
    bag.swap(bag_);
  }
  for (const Slot& slot : bag) drop(slot.hold, slot.value);
}

Object& ObjectAt(Id id) {
  const ClassRec& cls = ClassOf(id);
  if (cls.isMeta || cls.kind == nullptr) {
    base::Fatal("standin: " + cls.name + " reference used as a stand-in object");
  }
  return *reinterpret_cast<Object*>(id);
}

}  // namespace standin::darwin
