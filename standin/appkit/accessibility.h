#pragma once

// The stand-in's AppKit accessibility: NSAccessibilityElement as a bag of the
// properties its setters store, answering the attribute queries of the base
// class from them; the notification functions, which record what is posted,
// in order; NSValue's range values; NSMutableAttributedString with
// attributes over ranges; and NSGlassEffectView, which a switch leaves out.
//
//   standin::appkit::ClearAccessibilityNotifications();
//   ... the program posts ...
//   for (const PostedNotification& n : standin::appkit::AccessibilityNotifications()) ...
//
// Thread contract: the recording is thread-safe; the classes are used on the
// main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "standin/darwin/types.h"

namespace standin::appkit {

// NSRange as AppKit passes it: location and length in UTF-16 units or items.
struct RangeValue {
  darwin::Word location = 0;
  darwin::Word length = 0;
  bool operator==(const RangeValue&) const = default;
};

// One call of NSAccessibilityPostNotification or, with user info,
// NSAccessibilityPostNotificationWithUserInfo (an announcement's text and
// priority are read from it; priority 0 without one).
struct PostedNotification {
  darwin::Id element = 0;
  std::string name;
  std::string announcement;
  std::int64_t priority = 0;
};

std::vector<PostedNotification> AccessibilityNotifications();
void ClearAccessibilityNotifications();

// The range an element's setter last stored (location, length); zero when
// never set. name is "selectedTextRange", "rowIndexRange" or "columnIndexRange".
RangeValue AccessibilityRange(darwin::Id element, const std::string& name);

// The range an NSValue made by valueWithRange: holds.
RangeValue RangeOfValue(darwin::Id value);

// One attribute an NSMutableAttributedString holds over a range (key and
// value as given, value retained by the string).
struct AttributeRun {
  std::string key;
  darwin::Id value = 0;
  RangeValue range;
};
// The attributes of an attributed string, in the order they were added.
std::vector<AttributeRun> AttributesOf(darwin::Id attributed);

// Leaves NSGlassEffectView out of AppKit, as on a system without native
// glass. Once per process, before Install.
void HideGlassEffectView();

}  // namespace standin::appkit
