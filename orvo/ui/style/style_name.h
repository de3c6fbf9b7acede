#pragma once

// styleName is a name a text style carries (a font family, a list of font
// features, a language tag) held as one pointer into a process-wide pool of
// names, so that a style stays small, copies without touching the heap and
// compares equal names by address. The few distinct names a program uses are
// pooled on first use and kept until the process ends; a name set again
// finds its entry without allocating, so a steady frame allocates nothing.
//
//   styleName family = "monospace";  // pooled
//   family == "monospace";           // true; equal names share an address
//   const std::string& s = family;   // valid until the process ends
//
// The empty name is the null pointer and is never pooled.
//
// Thread contract: a value; the pool is guarded by its own lock, so names
// may be made on any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo::ui {

class styleName {
 public:
  styleName() = default;
  // Implicit, so that a name is set as a string is: `ts.family = "serif"`.
  styleName(std::string_view name) : name_(pooled(name)) {}
  styleName(const std::string& name) : styleName(std::string_view(name)) {}
  styleName(const char* name) : styleName(std::string_view(name)) {}

  // The name; the empty string for none. Valid until the process ends.
  const std::string& str() const { return name_ != nullptr ? *name_ : none(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return name_ == nullptr; }
  void clear() { name_ = nullptr; }

  // Equal names are one entry of the pool.
  friend bool operator==(const styleName& a, const styleName& b) { return a.name_ == b.name_; }
  friend bool operator==(const styleName& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const styleName& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const styleName& a, const char* b) { return a.str() == b; }

  // How many distinct names the pool holds.
  static size_t pooledCount();

 private:
  // The pool's entry for name, made on first use; null for the empty name.
  static const std::string* pooled(std::string_view name);
  static const std::string& none();

  const std::string* name_ = nullptr;
};

}  // namespace orvo::ui
