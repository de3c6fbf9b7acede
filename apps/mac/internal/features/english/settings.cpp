#include "apps/mac/internal/features/english/settings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "apps/mac/internal/features/english/sounds.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/json.h"
#include "base/json_raw.h"
#include "base/json_read.h"
#include "base/user_dirs.h"

namespace kuvo::features::english {

namespace {

constexpr std::array<std::string_view, 13> kSettingKeys = {
    "keySound", "rewardSound", "errorSound", "particles", "shake",       "combo", "autoRead",
    "rate",     "readTimes",   "hint",       "showIpa",   "showMeaning", "source"};

// The record is a few hundred bytes. Anything larger, a link or a pipe in
// its place reads as no file rather than filling memory or stalling the page.
constexpr int64_t kSettingsFileCap = 64 << 10;

// Each member as the standard decoder stores it: a value of the wrong type is
// passed over and the field keeps what it had.
template <class T>
void readSetting(const base::Json* member, T& field) {
  if (member == nullptr) return;
  T value = field;
  if (base::ReadValue(*member, value, "")) field = std::move(value);
}

bool isKeySound(std::string_view id) {
  for (std::string_view known : keySoundIDs()) {
    if (known == id) return true;
  }
  return false;
}

}  // namespace

std::string defaultSettingsFile() {
  base::Result<std::string> home = base::UserHomeDir();
  if (!home || home->empty()) return "";
  return base::filepath::Join({*home, ".config", "kuvo", "english.json"});
}

Settings LoadSettings(const std::string& path) {
  Settings s;
  if (path.empty()) return s;
  if (base::Result<std::string> bytes = base::ReadFileCapped(path, kSettingsFileCap)) {
    // Each member is made a value of its own, so that one a tree cannot hold
    // (a number past a float64, 1e400) is passed over as a wrong type is and
    // costs none of the other choices, which the next save would otherwise
    // write over with the defaults.
    if (base::Result<std::vector<base::RawMember>> members = base::RawMembers(*bytes)) {
      std::array<std::optional<base::Json>, kSettingKeys.size()> values;
      std::array<const base::Json*, kSettingKeys.size()> m{};
      for (size_t i = 0; i < kSettingKeys.size(); ++i) {
        const base::RawMember* member = base::FindRawMember(*members, kSettingKeys[i]);
        if (member == nullptr) continue;
        base::Result<base::Json> value = base::ParseJSON(member->value);
        if (!value) continue;
        values[i] = std::move(*value);
        m[i] = &*values[i];
      }
      readSetting(m[0], s.KeySound);
      readSetting(m[1], s.RewardSound);
      readSetting(m[2], s.ErrorSound);
      readSetting(m[3], s.Particles);
      readSetting(m[4], s.Shake);
      readSetting(m[5], s.Combo);
      readSetting(m[6], s.AutoRead);
      readSetting(m[7], s.Rate);
      readSetting(m[8], s.ReadTimes);
      readSetting(m[9], s.Hint);
      readSetting(m[10], s.ShowIPA);
      readSetting(m[11], s.ShowMeaning);
      readSetting(m[12], s.Source);
      // Earlier versions wrote false for a sound that was switched off.
      if (m[0] != nullptr && m[0]->is_boolean() && !m[0]->get<bool>()) s.KeySound = "off";
      if (m[2] != nullptr && m[2]->is_boolean() && !m[2]->get<bool>()) s.ErrorSound = "off";
    }
  }
  if (!isKeySound(s.KeySound)) s.KeySound = "cherrymx-blue-abs";
  if (s.ErrorSound != "duang" && s.ErrorSound != "buzzer" && s.ErrorSound != "off") {
    s.ErrorSound = "duang";
  }
  if (s.Rate != "1" && s.Rate != "0.75" && s.Rate != "0.5") s.Rate = "1";
  s.ReadTimes = std::clamp<int64_t>(s.ReadTimes, 1, 3);
  if (s.Hint != "untilTyping") s.Hint = "always";
  return s;
}

std::string encodeSettings(const Settings& s) {
  base::Json j = base::Json::object();
  j["keySound"] = s.KeySound;
  j["rewardSound"] = s.RewardSound;
  j["errorSound"] = s.ErrorSound;
  j["particles"] = s.Particles;
  j["shake"] = s.Shake;
  j["combo"] = s.Combo;
  j["autoRead"] = s.AutoRead;
  j["rate"] = s.Rate;
  j["readTimes"] = s.ReadTimes;
  j["hint"] = s.Hint;
  j["showIpa"] = s.ShowIPA;
  j["showMeaning"] = s.ShowMeaning;
  j["source"] = s.Source;
  base::Result<std::string> text = base::EncodeJSON(j);
  return text ? *text : std::string();
}

void Settings::Save(const std::string& path) const {
  if (path.empty()) return;
  std::string bytes = encodeSettings(*this);
  if (bytes.empty()) return;
  if (!base::MkdirAll(base::filepath::Dir(path), 0700)) return;
  const std::string temporary = path + ".tmp";
  if (!base::WriteFile(temporary, bytes, 0600)) return;
  if (!base::Rename(temporary, path)) (void)base::Remove(temporary);  // the save is dropped whole
}

}  // namespace kuvo::features::english
