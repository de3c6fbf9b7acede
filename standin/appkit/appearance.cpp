// NSAppearance, the application's appearance, NSColorSpace and the accent
// colour of NSColor.

#include "standin/appkit/appearance.h"

#include <string>

#include "standin/appkit/appkit.h"
#include "standin/appkit/install.h"
#include "standin/appkit/notification.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::Send;
using darwin::Word;

// Keeps the light or dark state that the program sees, and answers the appearance and colour
// messages from one shared record. The effective appearance is the application's own if it has
// one, else the named object that matches the system's setting. Both setters that can change it
// compare the result before and after, and tell key-value observers only when it differs. That
// comparison is by object identity, which works because each named appearance is made once and
// reused.
constexpr std::string_view kAqua = "NSAppearanceNameAqua";
constexpr std::string_view kDarkAqua = "NSAppearanceNameDarkAqua";

struct appearanceRecord {
  bool systemDark = false;
  Id application = 0;  // the application's own; 0: the system's
  Id current = 0;      // the drawing appearance; 0: the light one
  double accent[4] = {0.0, 0.478, 1.0, 1.0};
};

// Allocated on first use and never freed, so the record stays usable while other static objects
// are being destroyed at exit.
appearanceRecord& appearances() {
  static auto* s = new appearanceRecord();
  return *s;
}

// The one object of each named appearance; 0 for other names.
Id namedAppearance(std::string_view name) {
  static Id aqua = 0;
  static Id dark = 0;
  if (name != kAqua && name != kDarkAqua) return 0;
  Id& slot = name == kAqua ? aqua : dark;
  if (slot == 0) {
    // The object is made on the first request for its name. The name property is read-only to the
    // program, so it is filled in here through SetValue.
    slot = NewSharedInstance(*darwin::GetRuntime().FindClass("NSAppearance"));
    darwin::ObjectAt(slot).SetValue("name", darwin::ConstantString(name));
  }
  return slot;
}

Id appearanceNamed(ClassRec&, Id name) { return namedAppearance(darwin::TextOf(name)); }

// Independent of the effective appearance: with a dark system and no current appearance set, this
// still answers the light one.
Id drawingAppearance(ClassRec&) {
  return appearances().current != 0 ? appearances().current : namedAppearance(kAqua);
}

void setCurrentAppearance(ClassRec&, Id appearance) { appearances().current = appearance; }

std::string nameOf(Id appearance) {
  return darwin::TextOf(darwin::ObjectAt(appearance).Get<Word>("name"));
}

// The first of names that is this appearance's own name; nil when none is.
Id bestMatch(darwin::Object& self, Id names) {
  // The caller's order decides, not the order of the constants. For the dark appearance and the
  // names light, dark, the first is passed over and the second is returned, as the caller's own
  // string object.
  std::string own = nameOf(self.AsId());
  for (Id n : darwin::ObjectAs<darwin::ArrayObject>(names).Items()) {
    if (darwin::TextOf(n) == own) return n;
  }
  return 0;
}

Id appEffectiveAppearance(darwin::Object&) {
  if (appearances().application != 0) return appearances().application;
  return namedAppearance(appearances().systemDark ? kDarkAqua : kAqua);
}

Id applicationAppearance(darwin::Object&) { return appearances().application; }

// With a light system and no appearance of its own, setting the light one changes the stored value
// but not the effective object, so observers hear nothing; setting the dark one notifies them
// once.
void setApplicationAppearance(darwin::Object& app, Id appearance) {
  Id before = appEffectiveAppearance(app);
  appearances().application = appearance;
  if (appEffectiveAppearance(app) != before) NotifyKeyPath(app.AsId(), "effectiveAppearance");
}

// Builds a colour from the record at each call, so a later SetAccentColor shows up the next time
// the program asks.
Id controlAccentColor(ClassRec&) {
  const double* c = appearances().accent;
  return Send<Id>(darwin::GetRuntime().FindClass("NSColor")->AsId(),
                  "colorWithSRGBRed:green:blue:alpha:", c[0], c[1], c[2], c[3]);
}

// Colours are kept in sRGB already.
Id colorUsingColorSpace(darwin::Object& self, Id) { return self.AsId(); }

// Each output is optional: a null pointer skips that component.
void getComponents(darwin::Object& self, double* r, double* g, double* b, double* a) {
  if (r != nullptr) *r = self.Get<double>("redComponent");
  if (g != nullptr) *g = self.Get<double>("greenComponent");
  if (b != nullptr) *b = self.Get<double>("blueComponent");
  if (a != nullptr) *a = self.Get<double>("alphaComponent");
}

Id sRGBColorSpace(ClassRec& cls) {
  static Id space = NewSharedInstance(cls);
  return space;
}

}  // namespace

// When the application has its own appearance, the new system value is stored but the effective
// one stays, so no notice goes out; it takes effect once the own appearance is set back to 0.
void SetSystemAppearance(bool dark) {
  Id app = SharedApplication();
  Id before = appEffectiveAppearance(darwin::ObjectAt(app));
  appearances().systemDark = dark;
  if (appEffectiveAppearance(darwin::ObjectAt(app)) != before) {
    NotifyKeyPath(app, "effectiveAppearance");
  }
}

void SetAccentColor(double red, double green, double blue, double alpha) {
  double* c = appearances().accent;
  c[0] = red;
  c[1] = green;
  c[2] = blue;
  c[3] = alpha;
}

// NSColor and NSApplication are reopened to add methods, so both classes must already be defined
// when this runs.
void DefineAppearance(darwin::Runtime& rt) {
  ClassBuilder<darwin::Object>(rt, "NSAppearance", "NSObject")
      .Property<Word>({.name = "name", .hold = Hold::Copy, .readOnly = true})
      .Method<&bestMatch>("bestMatchFromAppearancesWithNames:")
      .ClassMethod<&appearanceNamed>("appearanceNamed:")
      .ClassMethod<&drawingAppearance>("currentDrawingAppearance")
      .ClassMethod<&drawingAppearance>("currentAppearance")
      .ClassMethod<&setCurrentAppearance>("setCurrentAppearance:");
  ClassBuilder<darwin::Object>(rt, "NSColorSpace", "NSObject")
      .ClassMethod<&sRGBColorSpace>("sRGBColorSpace");
  ClassBuilder<darwin::Object>::Reopen(rt, "NSColor")
      .Method<&colorUsingColorSpace>("colorUsingColorSpace:")
      .Method<&getComponents>("getRed:green:blue:alpha:")
      .ClassMethod<&controlAccentColor>("controlAccentColor");
  ClassBuilder<darwin::Object>::Reopen(rt, "NSApplication")
      .Method<&applicationAppearance>("appearance")
      .Method<&setApplicationAppearance>("setAppearance:")
      .Method<&appEffectiveAppearance>("effectiveAppearance");
}

}  // namespace standin::appkit
