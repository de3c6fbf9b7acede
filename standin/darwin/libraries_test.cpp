/*
 * Checks opening, symbol lookup and error texts through the public functions. The table is shared
 * by the whole process, so a test that changes it has to put it back.
 */
#include "standin/darwin/libraries.h"

#include <gtest/gtest.h>

#include "standin/darwin/foundation.h"

namespace standin::darwin {
namespace {

constexpr std::string_view kAppKit = "/System/Library/Frameworks/AppKit.framework/AppKit";

TEST(Libraries, OpenByPathAndFindFunctionsAndConstants) {
  base::Result<void*> appKit = OpenLibrary(kAppKit);
  ASSERT_TRUE(appKit.has_value());
  // A second open must give the same handle.
  EXPECT_EQ(OpenLibrary(kAppKit).value(), *appKit);
  ASSERT_TRUE(LibrarySymbol(*appKit, "NSBeep").has_value());
  base::Result<void*> constant = LibrarySymbol(*appKit, "NSPasteboardTypeString");
  ASSERT_TRUE(constant.has_value());
  // The symbol is the address of a word, hence one dereference to reach the string object.
  EXPECT_EQ(TextOf(*static_cast<Id*>(*constant)), "public.utf8-plain-text");
  base::Result<void*> missing = LibrarySymbol(*appKit, "NSNoSuchThing");
  ASSERT_FALSE(missing.has_value());
  // Only the ending is compared, because the text begins with the handle's address, which varies
  // between runs.
  EXPECT_TRUE(missing.error().Message().ends_with(", NSNoSuchThing): symbol not found"));
}

TEST(Libraries, MissingOrHiddenPathsFailAsTheLoaderDoes) {
  base::Result<void*> none = OpenLibrary("/System/Library/Frameworks/Nope.framework/Nope");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().Message(),
            "dlopen(/System/Library/Frameworks/Nope.framework/Nope, 0x000A): tried: "
            "'/System/Library/Frameworks/Nope.framework/Nope' (no such file)");
  constexpr std::string_view kIOKit = "/System/Library/Frameworks/IOKit.framework/IOKit";
  SetLibraryVisibility(kIOKit, Visibility::Hidden);
  EXPECT_FALSE(OpenLibrary(kIOKit).has_value());
  // Shown again so that later tests in this process can open it.
  SetLibraryVisibility(kIOKit, Visibility::Shown);
  EXPECT_TRUE(OpenLibrary(kIOKit).has_value());
}

TEST(Libraries, DefaultSearchFindsTheSystemLibrary) {
  // Works with no open beforehand, as the system library is exempt from that condition.
  ASSERT_TRUE(LibrarySymbol(kDefaultSearch, "pthread_main_np").has_value());
  EXPECT_FALSE(LibrarySymbol(reinterpret_cast<void*>(16), "pthread_main_np").has_value());
}

}  // namespace
}  // namespace standin::darwin
