/*
 * Each method turns its arguments into Objective-C values, sends accessibility messages and turns
 * the answer back into C++ types. Attribute reads go through attribute, on which children, text
 * and label rest; find combines text and label with the walk in all. The view is the one thing
 * kept between calls, so answers reflect the tree as it stands at that moment.
 */
#include "orvo/internal/darwin/backend/access/access_test_support.h"

#include <algorithm>

#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend::testing {

std::vector<Id> AssistiveClient::top() { return arrayItems(send(view_, "accessibilityChildren")); }

std::vector<Id> AssistiveClient::children(Id element) {
  return arrayItems(attribute(element, "AXChildren"));
}

// Goes from view to window (the nil view) to screen. The point travels as a rectangle of no size:
// converting between flipped and unflipped coordinates moves a rectangle's origin to another
// corner, and with zero height both corners are the same point.
Id AssistiveClient::hitTest(double x, double y) {
  NSRect inWindow =
      sendTyped<NSRect(NSRect, Id)>(view_, "convertRect:toView:", NSRect{{x, y}, {0, 0}}, Id{0});
  NSRect onScreen =
      sendTyped<NSRect(NSRect)>(send(view_, "window"), "convertRectToScreen:", inWindow);
  return sendTyped<Id(NSPoint)>(view_, "accessibilityHitTest:", onScreen.Origin);
}

Id AssistiveClient::focused() { return send(view_, "accessibilityFocusedUIElement"); }

std::vector<Id> AssistiveClient::all() {
  std::vector<Id> out;
  std::vector<Id> stack = top();
  // The stack is popped from its end, so siblings go in reversed. With A and B on top and C and D
  // under A, the result is A, C, D, B.
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    Id e = stack.back();
    stack.pop_back();
    out.push_back(e);
    // An object without this method, which an embedded web view's may be, is listed but not
    // descended into, as children would send it a message it does not know.
    if (!respondsTo(e, "accessibilityAttributeValue:")) continue;
    std::vector<Id> kids = children(e);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// Takes a full walk on each call and answers 0 when nothing matches. Among equal matches the first
// in walk order wins.
Id AssistiveClient::find(std::string_view role, std::string_view name) {
  for (Id e : all()) {
    if (!respondsTo(e, "accessibilityAttributeValue:")) continue;
    if (text(e, "AXRole") == role && label(e) == name) return e;
  }
  return 0;
}

Id AssistiveClient::attribute(Id element, std::string_view name) {
  return send(element, "accessibilityAttributeValue:", nsString(name));
}

std::string AssistiveClient::text(Id element, std::string_view name) {
  Id v = attribute(element, name);
  if (v == 0) return "";
  // Strings are tried first because NSString answers longLongValue as well; the other way round,
  // "OK" would come out as 0.
  if (respondsTo(v, "UTF8String")) return goString(v);
  if (respondsTo(v, "longLongValue")) return std::to_string(sendInt(v, "longLongValue"));
  return detail::stringOf(v);
}

std::vector<std::string> AssistiveClient::attributeNames(Id element) {
  std::vector<std::string> names;
  for (Id n : arrayItems(send(element, "accessibilityAttributeNames"))) {
    names.push_back(goString(n));
  }
  return names;
}

bool AssistiveClient::settable(Id element, std::string_view name) {
  return sendBool(element, "accessibilityIsAttributeSettable:", nsString(name));
}

// Covers both places where an element's label may be put: the title for buttons, links and the
// like, the description for the rest.
std::string AssistiveClient::label(Id element) {
  std::string title = text(element, "AXTitle");
  return title.empty() ? text(element, "AXDescription") : title;
}

std::vector<std::string> AssistiveClient::actions(Id element) {
  std::vector<std::string> names;
  for (Id n : arrayItems(send(element, "accessibilityActionNames"))) names.push_back(goString(n));
  return names;
}

void AssistiveClient::perform(Id element, std::string_view action) {
  send(element, "accessibilityPerformAction:", nsString(action));
}

bool AssistiveClient::allowed(Id element, std::string_view selector) {
  // Asks for permission alone; the action named by the selector is not performed.
  return sendTyped<bool(Sel)>(element, "isAccessibilitySelectorAllowed:", sel(selector));
}

void AssistiveClient::setValue(Id element, std::string_view value) {
  send(element, "setAccessibilityValue:", nsString(value));
}

void AssistiveClient::setFocused(Id element, bool focused) {
  sendTyped<void(bool)>(element, "setAccessibilityFocused:", focused);
}

void AssistiveClient::select(Id element, Word location, Word length) {
  sendTyped<void(nsRange)>(element,
                           "setAccessibilitySelectedTextRange:", nsRange{location, length});
}

std::string AssistiveClient::stringForRange(Id element, Word location, Word length) {
  return goString(
      sendTyped<Id(nsRange)>(element, "accessibilityStringForRange:", nsRange{location, length}));
}

nsRange AssistiveClient::rangeForLine(Id element, std::int64_t line) {
  return sendTyped<nsRange(std::int64_t)>(element, "accessibilityRangeForLine:", line);
}

Id AssistiveClient::attributedStringForRange(Id element, Word location, Word length) {
  return sendTyped<Id(nsRange)>(
      element, "accessibilityAttributedStringForRange:", nsRange{location, length});
}

NSRect AssistiveClient::frame(Id element) {
  return sendTyped<NSRect()>(element, "accessibilityFrame");
}

}  // namespace orvo::darwin::backend::testing
