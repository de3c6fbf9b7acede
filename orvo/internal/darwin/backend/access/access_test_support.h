#pragma once

// An assistive client for tests: walks a drawn window's surface view as a
// screen reader does, through the accessibility methods AppKit would call:
// children, hit test, focused element, attributes, actions and text.
//
//   AssistiveClient client(s->view.get());
//   Id button = client.find("AXButton", "OK");
//   client.perform(button, "AXPress");
//
// Answers are autoreleased: keep an autorelease pool around the client's use.
// Thread contract: main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin::backend::testing {

class AssistiveClient {
 public:
  explicit AssistiveClient(Id surfaceView) : view_(surfaceView) {}

  // The surface view's children (nil: none), and an element's.
  std::vector<Id> top();
  std::vector<Id> children(Id element);
  // The element under a point of the surface (points, top-left origin),
  // asked with the screen point as AppKit asks; the view itself when none.
  Id hitTest(double x, double y);
  Id focused();
  // Every element below the view, depth first, in order.
  std::vector<Id> all();
  // The first element with that role whose title or description is label.
  Id find(std::string_view role, std::string_view label);

  Id attribute(Id element, std::string_view name);
  // A string, number or boolean attribute as text ("" for none); numbers
  // and booleans as their integer.
  std::string text(Id element, std::string_view name);
  std::vector<std::string> attributeNames(Id element);
  bool settable(Id element, std::string_view name);
  // The title, or the description when there is no title.
  std::string label(Id element);

  std::vector<std::string> actions(Id element);
  void perform(Id element, std::string_view action);
  bool allowed(Id element, std::string_view selector);

  void setValue(Id element, std::string_view value);
  void setFocused(Id element, bool focused);
  void select(Id element, Word location, Word length);
  std::string stringForRange(Id element, Word location, Word length);
  nsRange rangeForLine(Id element, std::int64_t line);
  Id attributedStringForRange(Id element, Word location, Word length);
  NSRect frame(Id element);

 private:
  Id view_;
};

}  // namespace orvo::darwin::backend::testing
