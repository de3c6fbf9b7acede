/*
 * Holds the chosen appearance and a cached copy of the platform's preferences, and converts those
 * preferences to and from JSON. A new source is stored under the mutex, then applied and followed
 * by a restyling of the windows on the main thread. A theme change takes the other direction: the
 * cache is dropped first, then the listeners fire and can read fresh values. The cache has no
 * lock, so its users must stay on the main thread.
 */
#include "orvo/system/theme.h"

#include <fmt/format.h>

#include "base/json.h"
#include "base/json_read.h"
#include "orvo/app.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/service_records.h"
#include "orvo/internal/platform/services.h"
#include "orvo/system/color.h"
#include "orvo/window_layer.h"

namespace orvo {

// ---- Preferences as JSON ----

std::string ThemePreferences::MarshalJSON() const {
  std::string out = "{\"accent\":";
  // Alpha 0 discards the other channels: red 10 with alpha 0 is written as null.
  if (Accent.A == 0) {
    out += "null";
  } else {
    out += fmt::format("\"#{:02x}{:02x}{:02x}", Accent.R, Accent.G, Accent.B);
    // Red 255, green 0, blue 128 gives "#ff0080" when opaque and "#ff008080" with alpha 128.
    if (Accent.A != 255) out += fmt::format("{:02x}", Accent.A);
    out += "\"";
  }
  out += fmt::format(
      ",\"reduceMotion\":{},\"reduceTransparency\":{},\"highContrast\":{},\"textScale\":",
      ReduceMotion, ReduceTransparency, HighContrast);
  // A number that cannot be written becomes 0, so the member still has a value.
  if (!base::AppendJSONFloat(out, TextScale)) out += "0";
  out += "}";
  return out;
}

base::Result<void> ThemePreferences::UnmarshalJSON(std::string_view json) {
  *this = ThemePreferences();
  base::Result<base::Json> doc = base::ParseJSON(json);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object()) {
    return base::Fail(
        base::Error::Wrapping("json: cannot unmarshal into ThemePreferences", base::ErrJSONType()));
  }
  // Members are matched by their exact names; the last of a name wins.
  auto member = [&doc](std::string_view name) -> const base::Json* {
    auto found = doc->find(std::string(name));
    return found == doc->end() ? nullptr : &*found;
  };
  struct flag {
    std::string_view name;
    bool& field;
  };
  for (const flag& f :
       {flag{"reduceMotion", ReduceMotion}, flag{"reduceTransparency", ReduceTransparency},
        flag{"highContrast", HighContrast}}) {
    const base::Json* value = member(f.name);
    // A missing member and a null one both leave the default in place.
    if (value == nullptr || value->is_null()) continue;
    // The first value of a wrong type ends the read: fields already read keep their new values,
    // later ones their defaults.
    if (base::Result<void> read = base::ReadValue(*value, f.field, f.name); !read) return read;
  }
  // A missing scale stays 0 here; only ThemeModule::Preferences turns 0 into 1.
  if (const base::Json* scale = member("textScale"); scale != nullptr && !scale->is_null()) {
    if (base::Result<void> read = base::ReadValue(*scale, TextScale, "textScale"); !read)
      return read;
  }
  const base::Json* accent = member("accent");
  if (accent == nullptr || accent->is_null()) return base::Ok();
  std::string text;
  if (base::Result<void> read = base::ReadValue(*accent, text, "accent"); !read) return read;
  base::Result<platform::Color> color = parseColor(text);
  if (!color) return base::Fail(color.error());
  Accent = *color;
  return base::Ok();
}

// ---- The module ----

void ThemeModule::SetSource(std::string_view newSource) {
  {
    // The inner block releases the mutex before onMain, because apply takes it again through
    // Source and the mutex is not recursive.
    std::lock_guard<std::mutex> lock(mu);
    source = newSource.empty() ? "system" : std::string(newSource);
  }
  // Before the application runs, Run applies the source at start.
  app_.onMain([this] {
    if (!app_.isInitialized()) return;
    // apply reads the stored source afresh, so after two quick calls both tasks hand over the
    // latest one. It precedes the window updates so that they follow the new appearance.
    apply();
    if (WindowLayer* windows = app_.windows()) {
      windows->updateBackgrounds();
      windows->contentThemeChanged();
    }
  });
}

ThemeSource ThemeModule::Source() {
  std::lock_guard<std::mutex> lock(mu);
  return source;
}

bool ThemeModule::IsDark() {
  platform::Theme* theme = app_.backend().Theme();
  return theme != nullptr && theme->IsDark();
}

ThemePreferences ThemeModule::Preferences() {
  if (prefs) return *prefs;
  ThemePreferences read;
  if (platform::Theme* theme = app_.backend().Theme()) {
    platform::Preferences p = theme->Preferences();
    read = ThemePreferences{.Accent = p.Accent,
                            .ReduceMotion = p.ReduceMotion,
                            .ReduceTransparency = p.ReduceTransparency,
                            .HighContrast = p.HighContrast,
                            .TextScale = p.TextScale};
  }
  if (read.TextScale <= 0) read.TextScale = 1;
  // Without a theme service the defaults, with a text scale of 1, are cached too.
  prefs = read;
  return read;
}

void ThemeModule::apply() {
  ThemeSource current = Source();
  // Empty means SetSource was never called, since an empty argument is stored as "system".
  if (current.empty()) return;
  if (platform::Theme* theme = app_.backend().Theme()) theme->SetSource(current);
}

void ThemeModule::changed() {
  // Cleared before firing, or a listener calling Preferences would get the old values.
  prefs.reset();
  onUpdated_.fire();
}

}  // namespace orvo
