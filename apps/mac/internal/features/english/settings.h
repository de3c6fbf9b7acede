#pragma once

// The user's practice choices, kept in ~/.config/kuvo/english.json. Loading
// never fails: a missing or broken file gives the defaults, the false values
// earlier versions wrote for a sound mean "off", and every value outside its
// allowed set falls back to its default. Saving replaces the file atomically
// and reports nothing.
//
// Thread contract: plain values; the file is written by the UI thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace kuvo::features::english {

struct Settings {
  std::string KeySound = "cherrymx-blue-abs";
  bool RewardSound = true;
  std::string ErrorSound = "duang";
  bool Particles = true;
  bool Shake = true;
  bool Combo = true;
  bool AutoRead = true;
  std::string Rate = "1";
  int64_t ReadTimes = 1;
  std::string Hint = "always";
  bool ShowIPA = true;
  bool ShowMeaning = true;
  std::string Source;

  bool operator==(const Settings&) const = default;

  // Writes the record as compact JSON to path + ".tmp" and renames it over
  // the file; nothing for an empty path.
  void Save(const std::string& path) const;
};

// The settings file's place, or empty when there is no home folder.
std::string defaultSettingsFile();

Settings LoadSettings(const std::string& path);

// The record as it is saved.
std::string encodeSettings(const Settings& s);

}  // namespace kuvo::features::english
