#pragma once

// Core Foundation's preferences over a small store. The any-application
// domain's "AppleLanguages" is the user's language list as this machine's
// environment gives it: "LANGUAGE" (a colon-separated list) when set, else the
// first of "LC_ALL", "LC_MESSAGES" and "LANG", with POSIX names turned into
// BCP 47 tags ("zh_CN.UTF-8" becomes "zh-CN"; "C" and "POSIX" name none). The
// current application's domain is kept as JSON in "application.json" of the
// preferences folder (the stand-in's configuration folder unless a test
// points elsewhere), written by CFPreferencesSynchronize. Strings, numbers,
// booleans and arrays of them are kept; other values are refused.
//
// Thread contract: thread-safe.

#include <cstdint>
#include <string>
#include <vector>

#include "standin/darwin/types.h"

namespace standin::darwin {

// The preferences folder; "" goes back to the configuration folder.
void SetPreferencesFolder(std::string folder);
// The language list of the environment, as the any-application domain gives it.
std::vector<std::string> EnvironmentLanguages();
// The locale identifier of the environment ("de_DE"); "en_US" when it names none.
std::string EnvironmentLocale();

namespace abi {
Id CFPreferencesCopyValue(Id key, Id application, Id user, Id host);
void CFPreferencesSetValue(Id key, Id value, Id application, Id user, Id host);
Boolean CFPreferencesSynchronize(Id application, Id user, Id host);
}  // namespace abi

}  // namespace standin::darwin
