// NSAccessibilityElement as a property bag, the accessibility notification
// functions with their recording, attributed strings with attributes over
// ranges, NSValue's ranges and NSGlassEffectView.

#include "standin/appkit/accessibility.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>

#include "standin/appkit/install.h"
#include "standin/appkit/view.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/libraries.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::ObjectAs;
using darwin::Send;
using darwin::Word;

// Defines the accessibility classes and functions that DefineAccessibility registers with the
// runtime; the free functions above it are the bodies of their methods and take the receiver as a
// C++ object. An element's setters fill runtime properties or a map of ranges, and the attribute
// query reads the properties back through a table of names. Posted notifications go through one
// recording function into a mutex-guarded list, which callers read as a copy. HideGlassEffectView
// has to run before DefineAccessibility, which reads its flag while registering.
constexpr std::string_view kAppKit = "/System/Library/Frameworks/AppKit.framework/AppKit";

// Guards the list behind posted(); appending, copying and clearing each take it.
std::mutex gPostedMu;
// The list is allocated on first use and not freed, so it stays usable while other static objects
// are being destroyed. Callers hold gPostedMu while they use the reference.
std::vector<PostedNotification>& posted() {
  static auto* list = new std::vector<PostedNotification>();
  return *list;
}

// Read when DefineAccessibility runs, so a change after that would have no effect; gInstalled is
// what turns such a late change into a fatal error.
bool gGlassHidden = false;
bool gInstalled = false;

class ElementObject : public darwin::Object {
 public:
  // Ranges by name, kept outside the runtime's properties. The transparent comparison lets
  // getRange look up a string_view without building a string.
  std::map<std::string, RangeValue, std::less<>> ranges;
};

class AttributedObject : public darwin::Object {
 public:
  // Balances the retain that addAttribute takes for each run.
  ~AttributedObject() {
    for (AttributeRun& r : runs) Send<void>(r.value, "release");
  }
  std::vector<AttributeRun> runs;
};

// Stores the text in the string property inherited from NSAttributedString, then returns the
// receiver itself, as an init method does.
Id initAttributedText(AttributedObject& a, Id text) {
  a.SetValue("string", text);
  return a.AsId();
}

// Without a string the length is 0; otherwise the string counts its own length.
std::int64_t attributedLength(AttributedObject& a) {
  Id text = a.Get<Word>("string");
  return text == 0 ? 0 : Send<std::int64_t>(text, "length");
}

// Appends a run without merging or replacing earlier ones, so runs may overlap and attributeAt
// decides which one counts. A nil value adds nothing. The range is not compared with the text's
// length.
void addAttribute(AttributedObject& a, Id key, Id value, RangeValue range) {
  if (value == 0) return;
  a.runs.push_back({darwin::TextOf(key), Send<Id>(value, "retain"), range});
}

// The value of the last attribute added under key whose range holds index.
Id attributeAt(AttributedObject& a, Id key, Word index, RangeValue* effective) {
  std::string name = darwin::TextOf(key);
  // Goes from the newest run to the oldest, so a later attribute wins where two with the same key
  // overlap.
  for (auto it = a.runs.rbegin(); it != a.runs.rend(); ++it) {
    // The range is half-open: location 2 with length 3 holds the indexes 2, 3 and 4, but not 5.
    if (it->key != name || index < it->range.location ||
        index >= it->range.location + it->range.length)
      continue;
    // Reports the run's range as it was added, not the part left visible by later runs: with {0,
    // 10} and then {3, 2} under one key, index 7 reports {0, 10}. When no run matches, the
    // caller's variable is left untouched.
    if (effective != nullptr) *effective = it->range;
    // The value is borrowed: the string's run holds the reference, so a caller that needs it
    // longer than the string must retain it.
    return it->value;
  }
  return 0;
}

class ValueObject : public darwin::Object {
 public:
  // Set once by valueWithRange and compared by valueIsEqual.
  RangeValue range;
};

// Takes over a reference the caller owns and gives it to the autorelease pool. The same id comes
// back, valid until the pool drains unless somebody retains it.
Id axAutoreleased(Id obj) {
  darwin::Autorelease(obj);
  return obj;
}

Id axString(std::string_view text) { return axAutoreleased(darwin::NewString(text)); }

// The attributes a plain element reports, as AppKit's base class lists them.
constexpr std::string_view kBaseAttributes[] = {
    "AXRole",  "AXSubrole", "AXRoleDescription",  "AXTitle",    "AXDescription",
    "AXValue", "AXHelp",    "AXParent",           "AXChildren", "AXFocused",
    "AXFrame", "AXWindow",  "AXTopLevelUIElement"};

// Attributes answered from the stored properties: name, property, kind
// (o object, b bool, i integer).
struct StoredAttribute {
  std::string_view attribute;
  std::string_view property;
  // Selects both the type read from the property and the boxing in attributeValue, so it has to
  // agree with the type the property is declared with in DefineAccessibility.
  char kind;
};
// The two names do not always correspond: AXDescription reads accessibilityLabel and AXDisclosing
// reads accessibilityDisclosed. A new row needs a property of that name in DefineAccessibility.
constexpr StoredAttribute kStored[] = {
    {"AXRole", "accessibilityRole", 'o'},
    {"AXSubrole", "accessibilitySubrole", 'o'},
    {"AXTitle", "accessibilityTitle", 'o'},
    {"AXDescription", "accessibilityLabel", 'o'},
    {"AXValue", "accessibilityValue", 'o'},
    {"AXHelp", "accessibilityHelp", 'o'},
    {"AXPlaceholderValue", "accessibilityPlaceholderValue", 'o'},
    {"AXParent", "accessibilityParent", 'o'},
    {"AXChildren", "accessibilityChildren", 'o'},
    {"AXRows", "accessibilityRows", 'o'},
    {"AXVisibleRows", "accessibilityVisibleRows", 'o'},
    {"AXSelectedRows", "accessibilitySelectedRows", 'o'},
    {"AXSelectedCells", "accessibilitySelectedCells", 'o'},
    {"AXLinkedUIElements", "accessibilityLinkedUIElements", 'o'},
    {"AXMinValue", "accessibilityMinValue", 'o'},
    {"AXMaxValue", "accessibilityMaxValue", 'o'},
    {"AXSelectedText", "accessibilitySelectedText", 'o'},
    {"AXEnabled", "accessibilityEnabled", 'b'},
    {"AXExpanded", "accessibilityExpanded", 'b'},
    {"AXDisclosing", "accessibilityDisclosed", 'b'},
    {"AXSelected", "accessibilitySelected", 'b'},
    {"AXFocused", "accessibilityFocused", 'b'},
    {"AXOrientation", "accessibilityOrientation", 'i'},
    {"AXDisclosureLevel", "accessibilityDisclosureLevel", 'i'},
    {"AXIndex", "accessibilityIndex", 'i'},
    {"AXSortDirection", "accessibilitySortDirection", 'i'},
    {"AXNumberOfCharacters", "accessibilityNumberOfCharacters", 'i'},
    {"AXRowCount", "accessibilityRowCount", 'i'},
};

// The list is the same for every plain element, whatever properties have been set on it.
Id attributeNames(ElementObject&) {
  std::vector<Id> names;
  for (std::string_view n : kBaseAttributes) names.push_back(axString(n));
  return axAutoreleased(darwin::NewArray(names));
}

// Finds the attribute's row and returns its property. Objects come back as stored, so an unset one
// is nil, while flags and integers are boxed even when unset: AXEnabled on a new element answers a
// boxed true, its initial value.
Id attributeValue(ElementObject& e, Id attribute) {
  std::string name = darwin::TextOf(attribute);
  for (const StoredAttribute& s : kStored) {
    if (s.attribute != name) continue;
    switch (s.kind) {
      case 'o':
        return e.Get<Word>(s.property);
      case 'b':
        return axAutoreleased(darwin::NewBool(e.Get<bool>(s.property)));
      default:
        return axAutoreleased(darwin::NewNumber(e.Get<std::int64_t>(s.property)));
    }
  }
  // The description is computed rather than stored, so it has no row. Sending the message, instead
  // of calling roleDescription, lets a subclass's override answer.
  if (name == "AXRoleDescription") return Send<Id>(e.AsId(), "accessibilityRoleDescription");
  return 0;
}

// Fixed answers for any element: no attribute is settable, every selector is allowed, and the
// object counts as an accessibility element.
bool no(ElementObject&, Id) { return false; }
bool allowed(ElementObject&, darwin::Sel) { return true; }
bool isElement(ElementObject&) { return true; }

// "AXPopUpButton" reads "pop up button".
Id roleDescription(ElementObject& e) {
  std::string role = darwin::TextOf(e.Get<Word>("accessibilityRole"));
  if (role.starts_with("AX")) role = role.substr(2);
  std::string out;
  for (char c : role) {
    // Each capital starts a new word and is lowered; the check for empty output keeps a space from
    // appearing before the first one. "PopUpButton" grows as "pop", "pop up", "pop up button".
    if (c >= 'A' && c <= 'Z') {
      if (!out.empty()) out += ' ';
      out += char(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return axString(out);
}

// A plain element offers no actions, and performing one does nothing.
Id actionNames(ElementObject&) { return axAutoreleased(darwin::NewArray({})); }
void performAction(ElementObject&, Id) {}

// The name is a template argument because methods are registered as plain function pointers, which
// cannot carry it as data; each range name thus gets its own setter and getter.
template <const char* Name>
void setRange(ElementObject& e, RangeValue r) {
  e.ranges[Name] = r;
}

template <const char* Name>
RangeValue getRange(ElementObject& e) {
  // Uses find rather than operator[], so reading an unset range does not create an entry. An unset
  // range and a stored {0, 0} read alike.
  auto it = e.ranges.find(std::string_view(Name));
  return it == e.ranges.end() ? RangeValue{} : it->second;
}

// Named arrays, since a string literal cannot be a template argument. The same texts are the keys
// that AccessibilityRange looks up.
constexpr char kSelectedTextRange[] = "selectedTextRange";
constexpr char kRowIndexRange[] = "rowIndexRange";
constexpr char kColumnIndexRange[] = "columnIndexRange";

Id valueWithRange(ClassRec& cls, RangeValue r) {
  auto& v = darwin::Make<ValueObject>(cls);
  v.range = r;
  return axAutoreleased(v.AsId());
}

RangeValue rangeValue(ValueObject& v) { return v.range; }

bool valueIsEqual(ValueObject& v, Id other) {
  // The type check has to come before the cast, which assumes a ValueObject. Nil and objects of
  // other types compare unequal; otherwise location and length must both match.
  return other != 0 && darwin::IsInstanceOf<ValueObject>(other) &&
         ObjectAs<ValueObject>(other).range == v.range;
}

std::string textOrEmpty(Id s) { return s == 0 ? "" : darwin::TextOf(s); }

void record(Id element, Id notification, Id userInfo) {
  // The texts are copied, but the element is kept as a bare id without a retain: it identifies the
  // element and does not keep it alive.
  PostedNotification n{element, textOrEmpty(notification), "", 0};
  if (userInfo != 0) {
    // A missing key gives nil, which leaves the announcement empty; the priority likewise stays 0.
    n.announcement = textOrEmpty(
        Send<Id>(userInfo, "objectForKey:", darwin::ConstantString("AXAnnouncementKey")));
    Id priority = Send<Id>(userInfo, "objectForKey:", darwin::ConstantString("AXPriorityKey"));
    if (priority != 0) n.priority = Send<std::int64_t>(priority, "integerValue");
  }
  // Locked only after the messages above are sent, so none of them runs under this non-recursive
  // mutex.
  std::lock_guard lock(gPostedMu);
  posted().push_back(std::move(n));
}

}  // namespace

namespace abi {
// Passes nil as user info, so the record has no announcement and priority 0.
void NSAccessibilityPostNotification(Id element, Id notification) {
  record(element, notification, 0);
}
void NSAccessibilityPostNotificationWithUserInfo(Id element, Id notification, Id userInfo) {
  record(element, notification, userInfo);
}
// The spoken name of an action, as the system words the standard ones.
Id NSAccessibilityActionDescription(Id action) {
  static const std::map<std::string, std::string, std::less<>> words = {
      {"AXPress", "press"},
      {"AXIncrement", "increment"},
      {"AXDecrement", "decrement"},
      {"AXShowMenu", "show menu"},
      {"AXScrollToVisible", "scroll to visible"},
      {"AXConfirm", "confirm"},
      {"AXCancel", "cancel"},
      {"AXPick", "pick"},
      {"AXRaise", "raise"}};
  // A nil action becomes empty text, which is not in the table; like any other unlisted action it
  // gets nil rather than a made-up wording.
  auto it = words.find(textOrEmpty(action));
  return it == words.end() ? 0 : axString(it->second);
}
}  // namespace abi

// Returns a copy taken under the lock, so later posts or a clear do not disturb a caller that is
// iterating.
std::vector<PostedNotification> AccessibilityNotifications() {
  std::lock_guard lock(gPostedMu);
  return posted();
}

void ClearAccessibilityNotifications() {
  std::lock_guard lock(gPostedMu);
  posted().clear();
}

// The element must be an NSAccessibilityElement or a subclass instance, because the cast relies on
// it. A misspelt name reads the same as a range never set.
RangeValue AccessibilityRange(Id element, const std::string& name) {
  auto& e = ObjectAs<ElementObject>(element);
  auto it = e.ranges.find(name);
  return it == e.ranges.end() ? RangeValue{} : it->second;
}

// The copied runs hold no references of their own; their values last as long as the string, or
// something else, retains them.
std::vector<AttributeRun> AttributesOf(Id attributed) {
  return ObjectAs<AttributedObject>(attributed).runs;
}

RangeValue RangeOfValue(Id value) { return ObjectAs<ValueObject>(value).range; }

void HideGlassEffectView() {
  // Once the class has been registered, hiding it could not take effect, so a late call stops the
  // program.
  if (gInstalled) base::Fatal("standin: HideGlassEffectView after AppKit was installed");
  gGlassHidden = true;
}

void DefineAccessibility(darwin::Runtime& rt) {
  gInstalled = true;
  // Children are retained but the parent is not; if both were, a parent and its children would
  // keep each other alive. The flags have "is" getters for senders, while attributeValue reads
  // them by property name.
  ClassBuilder<ElementObject>(rt, "NSAccessibilityElement", "NSObject")
      .Property<Word>({.name = "accessibilityRole", .hold = Hold::Copy})
      .Property<Word>({.name = "accessibilitySubrole", .hold = Hold::Copy})
      .Property<Word>({.name = "accessibilityTitle", .hold = Hold::Copy})
      .Property<Word>({.name = "accessibilityLabel", .hold = Hold::Copy})
      .Property<Word>({.name = "accessibilityValue", .hold = Hold::Retain})
      .Property<Word>({.name = "accessibilityHelp", .hold = Hold::Copy})
      .Property<Word>({.name = "accessibilityPlaceholderValue", .hold = Hold::Copy})
      .Property<Word>({.name = "accessibilitySelectedText", .hold = Hold::Copy})
      .Property<Word>({.name = "accessibilityMinValue", .hold = Hold::Retain})
      .Property<Word>({.name = "accessibilityMaxValue", .hold = Hold::Retain})
      .Property<Word>({.name = "accessibilityParent"})  // not retained, as AppKit's
      .Property<Word>({.name = "accessibilityChildren", .hold = Hold::Retain})
      .Property<Word>({.name = "accessibilityRows", .hold = Hold::Retain})
      .Property<Word>({.name = "accessibilityVisibleRows", .hold = Hold::Retain})
      .Property<Word>({.name = "accessibilitySelectedRows", .hold = Hold::Retain})
      .Property<Word>({.name = "accessibilitySelectedCells", .hold = Hold::Retain})
      .Property<Word>({.name = "accessibilityLinkedUIElements", .hold = Hold::Retain})
      .Property<bool>(
          {.name = "accessibilityEnabled", .initial = true, .getter = "isAccessibilityEnabled"})
      .Property<bool>({.name = "accessibilityExpanded", .getter = "isAccessibilityExpanded"})
      .Property<bool>({.name = "accessibilityDisclosed", .getter = "isAccessibilityDisclosed"})
      .Property<bool>({.name = "accessibilitySelected", .getter = "isAccessibilitySelected"})
      .Property<bool>({.name = "accessibilityFocused", .getter = "isAccessibilityFocused"})
      .Property<std::int64_t>({.name = "accessibilityOrientation"})
      .Property<std::int64_t>({.name = "accessibilityDisclosureLevel"})
      .Property<std::int64_t>({.name = "accessibilityIndex"})
      .Property<std::int64_t>({.name = "accessibilitySortDirection"})
      .Property<std::int64_t>({.name = "accessibilityNumberOfCharacters"})
      .Property<std::int64_t>({.name = "accessibilityRowCount"})
      .Property<darwin::CGRect>({.name = "accessibilityFrame"})
      .Method<&setRange<kSelectedTextRange>>("setAccessibilitySelectedTextRange:")
      .Method<&getRange<kSelectedTextRange>>("accessibilitySelectedTextRange")
      .Method<&setRange<kRowIndexRange>>("setAccessibilityRowIndexRange:")
      .Method<&getRange<kRowIndexRange>>("accessibilityRowIndexRange")
      .Method<&setRange<kColumnIndexRange>>("setAccessibilityColumnIndexRange:")
      .Method<&getRange<kColumnIndexRange>>("accessibilityColumnIndexRange")
      .Method<&isElement>("isAccessibilityElement")
      .Method<&roleDescription>("accessibilityRoleDescription")
      .Method<&attributeNames>("accessibilityAttributeNames")
      .Method<&attributeValue>("accessibilityAttributeValue:")
      .Method<&no>("accessibilityIsAttributeSettable:")
      .Method<&allowed>("isAccessibilitySelectorAllowed:")
      .Method<&actionNames>("accessibilityActionNames")
      .Method<&performAction>("accessibilityPerformAction:");
  // Relies on the string property that DefineAppServices gives NSAttributedString, and replaces
  // initWithString: with one typed for AttributedObject.
  ClassBuilder<AttributedObject>(rt, "NSMutableAttributedString", "NSAttributedString")
      .Method<&initAttributedText>("initWithString:")
      .Method<&attributedLength>("length")
      .Method<&addAttribute>("addAttribute:value:range:")
      .Method<&attributeAt>("attribute:atIndex:effectiveRange:");
  ClassBuilder<ValueObject>(rt, "NSValue", "NSObject")
      .Method<&rangeValue>("rangeValue")
      .Method<&valueIsEqual>("isEqual:")
      .ClassMethod<&valueWithRange>("valueWithRange:");
  // These are C functions rather than methods, so they are registered under the library's path and
  // their symbol names.
  darwin::AddLibraryFunction(kAppKit, "NSAccessibilityPostNotification",
                             &abi::NSAccessibilityPostNotification);
  darwin::AddLibraryFunction(kAppKit, "NSAccessibilityPostNotificationWithUserInfo",
                             &abi::NSAccessibilityPostNotificationWithUserInfo);
  darwin::AddLibraryFunction(kAppKit, "NSAccessibilityActionDescription",
                             &abi::NSAccessibilityActionDescription);
  if (!gGlassHidden) {
    ClassBuilder<ViewObject>(rt, "NSGlassEffectView", "NSView")
        .Property<std::int64_t>({.name = "style"})
        .Property<double>({.name = "cornerRadius"})
        .Property<Word>({.name = "tintColor", .hold = Hold::Retain});
  }
}

}  // namespace standin::appkit
