// The main bundle: the application bundle an executable sits in, and its
// identifier read from Info.plist when nobody named one.

#include "standin/appkit/app_services.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin/appkit/appkit.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/runtime.h"
#include "standin/darwin/test_support.h"

namespace standin::appkit {
namespace {

using darwin::Send;
using darwin::Word;

// Checks how the main bundle's folder and identifier are found, and that a picture keeps its
// pixels when shown at another size. The folder cases work on path text alone: only a folder
// ending in "X.app/Contents/MacOS" is cut back to "X.app", so "/build/Kuvo/Contents/MacOS" and
// "/build/Kuvo.app/MacOS" come back unchanged. The other tests call Install first and then drive
// the classes by messages inside an autorelease pool. The main bundle is state shared by the whole
// process, so a test that changes it puts it back.
TEST(MainBundle, IsTheApplicationBundleAroundContentsMacOS) {
  struct Case {
    std::string folder, bundle;
  };
  const Case cases[] = {
      {"/build/apps/mac/Kuvo.app/Contents/MacOS", "/build/apps/mac/Kuvo.app"},
      {"/build/apps/mac", "/build/apps/mac"},
      {"/build/Kuvo/Contents/MacOS", "/build/Kuvo/Contents/MacOS"},
      {"/build/Kuvo.app/MacOS", "/build/Kuvo.app/MacOS"},
      {"/build/Kuvo.app/Contents/Resources", "/build/Kuvo.app/Contents/Resources"},
  };
  for (const Case& c : cases) EXPECT_EQ(MainBundleFolderOf(c.folder), c.bundle) << c.folder;
}

TEST(MainBundle, TheIdentifierComesFromInfoPlistUnlessNamed) {
  Install();
  char pattern[] = "/tmp/main-bundle-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::path bundle = std::filesystem::path(pattern) / "Kuvo.app";
  std::filesystem::create_directories(bundle / "Contents");
  std::ofstream(bundle / "Contents" / "Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>CFBundleIdentifier</key>\n\t<string>app.kuvo.mac</string>\n</dict>\n</plist>\n";
  darwin::testing::ScopedPool pool;
  Id main = darwin::Send<Id>(darwin::GetRuntime().FindClass("NSBundle")->AsId(), "mainBundle");
  // No entries are passed here, so the identifier has to come from the Info.plist written above;
  // the second call names one, which must win over the same file.
  SetMainBundle(bundle.string(), {}, "");
  std::string read = darwin::TextOf(darwin::Send<Id>(main, "bundleIdentifier"));
  SetMainBundle(bundle.string(), {}, "app.kuvo.named");
  std::string named = darwin::TextOf(darwin::Send<Id>(main, "bundleIdentifier"));
  // Points the main bundle back at the running test's own folder. This and the removal of the
  // temporary folder come before the checks, which use text already copied out.
  SetMainBundle(MainBundleFolderOf(std::filesystem::read_symlink("/proc/self/exe").parent_path()),
                {}, "");
  std::filesystem::remove_all(pattern);
  EXPECT_EQ(read, "app.kuvo.mac");
  EXPECT_EQ(named, "app.kuvo.named");
}

// An image shown at another size (the menu bar shows a 36 by 36 picture at
// 18 by 18) keeps its own pixels: its TIFF form has the picture's width and
// height, never the shown ones, which once read past the pixels.
TEST(Image, TIFFKeepsThePicturesPixelsAtAnyShownSize) {
  Install();
  darwin::testing::ScopedPool pool;
  std::vector<std::uint8_t> rgba(4 * 2 * 4, 0xFF);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 4;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call only asks how many bytes the PNG needs; the second writes them and sets size to
  // the count used, to which the buffer is then cut.
  ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr));
  std::vector<std::uint8_t> png(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr));
  png.resize(size);
  darwin::Runtime& rt = darwin::GetRuntime();
  Id data = darwin::NewData(png);
  // One size is half the 4 by 2 picture and the other 16 times it, so both shrinking and enlarging
  // are covered.
  for (darwin::CGSize shown : {darwin::CGSize{2, 1}, darwin::CGSize{64, 32}}) {
    Id picture =
        Send<Id>(Send<Id>(rt.FindClass("NSImage")->AsId(), "alloc"), "initWithData:", data);
    ASSERT_NE(picture, 0u);
    Send<void>(picture, "setSize:", shown);
    Id rep = Send<Id>(rt.FindClass("NSBitmapImageRep")->AsId(),
                      "imageRepWithData:", Send<Id>(picture, "TIFFRepresentation"));
    ASSERT_NE(rep, 0u);
    EXPECT_EQ(Send<Word>(rep, "pixelsWide"), 4u);
    EXPECT_EQ(Send<Word>(rep, "pixelsHigh"), 2u);
    darwin::Release(picture);
  }
  darwin::Release(data);
}

}  // namespace
}  // namespace standin::appkit
