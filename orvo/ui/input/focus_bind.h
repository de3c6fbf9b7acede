#pragma once

// FocusBind keeps the keyboard focus and a variable of the program in step:
// several elements each bind the same variable to a value of their own, the
// element whose value the variable holds has focus, and moving focus writes
// the focused member's value (or the zero value when focus leaves them all)
// into the variable.
//
//   enum class Pane { kNone, kList, kDetail };
//   Pane pane = Pane::kList;                   // kept by the program
//   Box(ctx).FocusBind(&pane, Pane::kList);    // in the view, every pass
//   Box(ctx).FocusBind(&pane, Pane::kDetail);
//
// A binding is keyed by the variable's address and kept for the engine's
// lifetime. Since a variable the view stopped binding may be gone (and its
// address reused), a binding is read and written only in passes in which it
// has members; a binding with no members in the last completed frame that
// comes back with another value type is a new variable and replaces it.
// Misuse stops the program: a null variable, two value types for one live
// binding, or two elements binding equal values in one pass.
//
// Thread contract: main (UI) thread only, like the engine.

#include <concepts>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvo::ui {

class engine;
struct node;

// One bound variable: the part that does not depend on its type.
class focusField {
 public:
  struct member {
    uint64_t id = 0;
    node* element = nullptr;  // valid during the pass that bound it
  };

  virtual ~focusField() = default;

  void* address = nullptr;          // the variable
  const void* tag = nullptr;        // its value type
  std::vector<member> members;      // this pass's, parallel to the typed values
  std::vector<uint64_t> committed;  // the member ids of the last completed frame
  bool pending = false;             // focus must still go to the member of `wanted`

  // The variable differs from the value last seen or written.
  virtual bool fieldMoved() const = 0;
  // `last` and `wanted` take the variable's value; whether it is not zero.
  virtual bool takeField() = 0;
  // The index of this pass's member whose value is `wanted`; -1 for none.
  virtual int wantedMember() const = 0;
  virtual bool wantedIsZero() const = 0;
  // Whether member i's value (the zero value for -1) equals `last`.
  virtual bool isLast(int i) const = 0;
  // The variable, `last` and `wanted` take member i's value (zero for -1).
  virtual void write(int i) = 0;
  // Forgets this pass's member values.
  virtual void clearValues() = 0;
};

// Finds or makes the binding of the variable at address in n's window. Stops
// the program for a null address, and for a binding with members in this
// pass or the last frame whose value type is another; null when n is null.
focusField* focusFieldFor(node* n, void* address, const void* tag,
                          std::unique_ptr<focusField> (*make)(void* address));
// Records n as a member of f whose value equals that of member `same` (-1:
// no member has it yet) and makes n focusable; false when n already is that
// member. Stops the program when another element bound an equal value.
bool addFocusMember(focusField& f, node& n, int same);

// Empties every binding's members; at the start of every pass.
void resetFocusMembers(engine& rt);
// Brings every binding with members in step with the focus; after each
// pass's focus requests.
void applyFocusBindings(engine& rt);
// Keeps each binding's members as the last completed frame's; after the
// build passes of a frame.
void commitFocusMembers(engine& rt);

template <class T>
inline constexpr char focusTag = 0;

template <class T>
class focusFieldOf final : public focusField {
 public:
  explicit focusFieldOf(T* variable) : field_(variable), last_(*variable), wanted_(*variable) {
    address = variable;
    tag = &focusTag<T>;
    pending = !(last_ == T{});
  }

  void add(node& n, const T& value) {
    int same = -1;
    for (size_t i = 0; i < values_.size(); i++) {
      if (values_[i] == value) same = static_cast<int>(i);
    }
    if (addFocusMember(*this, n, same)) values_.push_back(value);
  }

  bool fieldMoved() const override { return !(*field_ == last_); }
  bool takeField() override {
    last_ = *field_;
    wanted_ = last_;
    return !(last_ == T{});
  }
  int wantedMember() const override {
    for (size_t i = 0; i < values_.size(); i++) {
      if (values_[i] == wanted_) return static_cast<int>(i);
    }
    return -1;
  }
  bool wantedIsZero() const override { return wanted_ == T{}; }
  bool isLast(int i) const override { return valueAt(i) == last_; }
  void write(int i) override {
    T value = valueAt(i);
    *field_ = value;
    last_ = value;
    wanted_ = value;
  }
  void clearValues() override { values_.clear(); }

 private:
  T valueAt(int i) const { return i < 0 ? T{} : values_[static_cast<size_t>(i)]; }

  T* field_;
  T last_;
  T wanted_;
  std::vector<T> values_;
};

template <class T>
std::unique_ptr<focusField> makeFocusField(void* address) {
  return std::make_unique<focusFieldOf<T>>(static_cast<T*>(address));
}

// The value types FocusBind takes.
template <class T>
concept focusValue =
    std::equality_comparable<T> && std::copyable<T> && std::default_initializable<T>;

}  // namespace orvo::ui
