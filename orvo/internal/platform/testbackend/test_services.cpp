#include "orvo/internal/platform/testbackend/test_services.h"

#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::platform::testbackend {

void TestShell::Beep() {
  backend_.requireMain("Shell.Beep");
  calls.push_back("beep");
}

base::Result<Bytes> TestShell::FileIcon(const std::string&, int) {
  backend_.requireMain("Shell.FileIcon");
  return base::Fail(ErrUnsupported());
}

base::Result<void> TestShell::OpenApplication(const std::string& application) {
  backend_.requireMain("Shell.OpenApplication");
  calls.push_back("open-application " + application);
  if (openError) return base::Fail(openError);
  return base::Ok();
}

base::Result<void> TestShell::OpenExternal(const std::string& url) {
  backend_.requireMain("Shell.OpenExternal");
  calls.push_back("open-external " + url);
  if (openError) return base::Fail(openError);
  return base::Ok();
}

base::Result<void> TestShell::OpenPath(const std::string& path) {
  backend_.requireMain("Shell.OpenPath");
  calls.push_back("open-path " + path);
  if (openError) return base::Fail(openError);
  return base::Ok();
}

void TestShell::ShowItemInFolder(const std::string& path) {
  backend_.requireMain("Shell.ShowItemInFolder");
  calls.push_back("show-item " + path);
}

base::Result<void> TestShell::TrashItem(const std::string& path) {
  backend_.requireMain("Shell.TrashItem");
  calls.push_back("trash " + path);
  if (openError) return base::Fail(openError);
  return base::Ok();
}

base::Result<Bytes> TestShell::TypeIcon(const std::string&, int) {
  backend_.requireMain("Shell.TypeIcon");
  return base::Fail(ErrUnsupported());
}

Point TestScreen::CursorPoint() {
  backend_.requireMain("Screen.CursorPoint");
  return cursor;
}

std::vector<Display> TestScreen::Displays() {
  backend_.requireMain("Screen.Displays");
  return displays;
}

platform::FontRendering TestTheme::FontRendering() {
  backend_.requireMain("Theme.FontRendering");
  return {};
}

bool TestTheme::IsDark() {
  backend_.requireMain("Theme.IsDark");
  return dark;
}

platform::Preferences TestTheme::Preferences() {
  backend_.requireMain("Theme.Preferences");
  ++preferenceReads;
  return preferences;
}

void TestTheme::SetSource(const std::string& source) {
  backend_.requireMain("Theme.SetSource");
  sources.push_back(source);
  dark = source == "dark";
}

std::string TestTheme::UIFont() {
  backend_.requireMain("Theme.UIFont");
  return "";
}

}  // namespace orvo::platform::testbackend
