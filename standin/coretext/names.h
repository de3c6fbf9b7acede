#pragma once

// The values of Core Text's attribute, descriptor and trait name constants,
// as the frameworks spell them: install.cpp exports them, and the entry
// points find attributes by them.

#include <string_view>

namespace standin::coretext::names {

inline constexpr std::string_view kFont = "NSFont";
inline constexpr std::string_view kParagraphStyle = "NSParagraphStyle";
inline constexpr std::string_view kLanguage = "NSLanguage";
inline constexpr std::string_view kTracking = "CTTracking";
inline constexpr std::string_view kKern = "NSKern";
inline constexpr std::string_view kRunDelegate = "CTRunDelegate";
inline constexpr std::string_view kFamilyName = "NSFontFamilyAttribute";
inline constexpr std::string_view kTraits = "NSCTFontTraitsAttribute";
inline constexpr std::string_view kWeightTrait = "NSCTFontWeightTrait";
inline constexpr std::string_view kSymbolicTrait = "NSCTFontSymbolicTrait";
inline constexpr std::string_view kCascadeList = "NSCTFontCascadeListAttribute";
inline constexpr std::string_view kFeatureSettings = "NSCTFontFeatureSettingsAttribute";
inline constexpr std::string_view kFeatureTag = "CTFeatureOpenTypeTag";
inline constexpr std::string_view kFeatureValue = "CTFeatureOpenTypeValue";

}  // namespace standin::coretext::names
