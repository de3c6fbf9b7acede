/*
 * Implements in-memory and recording fakes of the platform's system services, steered and
 * inspected through public fields. Most methods first pass their own name to backend_.requireMain,
 * then record the request or return a preset answer. Clipboard changes all go through one helper
 * that pairs the content with its writer's release callback. Secrets and file watches take a mutex
 * instead of requiring the main thread. Dialogs pick their answer while being shown but deliver it
 * through backend_.Inject.
 */
#include "orvo/internal/platform/testbackend/test_services.h"

#include <memory>

#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/unsupported.h"
#include "orvo/transfer/data.h"

namespace orvo::platform::testbackend {

void TestShell::Beep() {
  backend_.requireMain("Shell.Beep");
  calls.push_back("beep");
}

// Fails for every path and size, and leaves no entry in calls.
base::Result<Bytes> TestShell::FileIcon(const std::string&, int) {
  backend_.requireMain("Shell.FileIcon");
  return base::Fail(ErrUnsupported());
}

base::Result<void> TestShell::OpenApplication(const std::string& application) {
  backend_.requireMain("Shell.OpenApplication");
  // The request is recorded before openError is checked, so a refused one still shows up: with
  // openError set, "x" leaves "open-application x" and returns the error.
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
  // There is no result to return, so openError has no effect here.
  calls.push_back("show-item " + path);
}

base::Result<void> TestShell::TrashItem(const std::string& path) {
  backend_.requireMain("Shell.TrashItem");
  calls.push_back("trash " + path);
  // Trashing shares openError with the opening operations; a test that sets it makes both fail.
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
  // Only the exact string "dark" turns this on. Any other source, "light" for example, turns it
  // off and overwrites a value the test had put in dark.
  dark = source == "dark";
}

std::string TestTheme::UIFont() {
  backend_.requireMain("Theme.UIFont");
  return "";
}

// ---- Clipboard ----

void TestClipboard::replace(transfer::Data data, std::function<void()> released) {
  // Both members take their new values before the previous callback runs. A callback that calls
  // back into the clipboard then sees the new content, and its own entry is already gone, so it
  // can't be released twice.
  std::function<void()> previous = std::exchange(released_, std::move(released));
  data_ = std::move(data);
  if (previous) previous();
}

std::string TestClipboard::readFormat(std::string_view format) {
  // A failed read becomes an empty string, so ReadText, ReadHTML and ReadImage give the same
  // answer for a failure as for empty content.
  base::Result<std::string> bytes = data_.Read(format);
  return bytes ? *bytes : "";
}

std::vector<std::string> TestClipboard::AvailableFormats() {
  backend_.requireMain("Clipboard.AvailableFormats");
  return data_.Formats();
}

void TestClipboard::Clear() {
  backend_.requireMain("Clipboard.Clear");
  replace({}, nullptr);
}

void TestClipboard::Close() {
  backend_.requireMain("Clipboard.Close");
  // A non-empty released_ marks content still tied to its writer; only that is dropped. Content
  // stored without a callback, including flushed data, stays readable after closing.
  if (released_) replace({}, nullptr);
}

base::Result<void> TestClipboard::Flush() {
  backend_.requireMain("Clipboard.Flush");
  // With no callback there is no writer to let go of, so the content is left as it is.
  if (!released_) return base::Ok();
  // The bytes are made before replace runs the writer's callback, which may free what lazy
  // producers read from. If this fails, content and callback both stay, and a later write, Clear
  // or Close still releases them.
  base::Result<transfer::Data> materialized = data_.Materialize(data_.Formats());
  if (!materialized) return base::Fail(materialized.error());
  replace(std::move(*materialized), nullptr);
  return base::Ok();
}

std::vector<transfer::Format> TestClipboard::Formats() {
  backend_.requireMain("Clipboard.Formats");
  return data_.Formats();
}

base::Result<transfer::Data> TestClipboard::ReadData(const std::vector<transfer::Format>& formats) {
  backend_.requireMain("Clipboard.ReadData");
  // An empty clipboard is a success with empty data, whatever formats were asked for.
  if (data_.IsEmpty()) return transfer::Data();
  // An empty format list means every format on the clipboard.
  return data_.Materialize(formats.empty() ? data_.Formats() : formats);
}

std::string TestClipboard::ReadHTML() {
  backend_.requireMain("Clipboard.ReadHTML");
  return readFormat("text/html");
}

Bytes TestClipboard::ReadImage() {
  backend_.requireMain("Clipboard.ReadImage");
  std::string png = readFormat(transfer::kPNG);
  // ReadImage and WriteImage convert byte by byte between Bytes and std::string, so zero bytes
  // survive the round trip.
  return Bytes(png.begin(), png.end());
}

std::string TestClipboard::ReadText() {
  backend_.requireMain("Clipboard.ReadText");
  return readFormat(transfer::kText);
}

base::Result<void> TestClipboard::WriteData(const transfer::Data& data,
                                            std::function<void()> released) {
  backend_.requireMain("Clipboard.WriteData");
  // A refusal comes before any change: the old content keeps its callback, and the new callback is
  // not called.
  if (writeError) return base::Fail(writeError);
  // Data without formats acts as a clear. The old writer's callback runs inside replace, then the
  // new one runs at once, because nothing is stored that could trigger it later.
  if (data.Formats().empty()) {
    replace({}, nullptr);
    if (released) released();
    return base::Ok();
  }
  replace(data, std::move(released));
  return base::Ok();
}

void TestClipboard::WriteHTML(const std::string& html) {
  backend_.requireMain("Clipboard.WriteHTML");
  // Stores text/html alone, with no plain-text form beside it.
  replace(transfer::New({transfer::NewItem({transfer::Bytes("text/html", html)})}), nullptr);
}

base::Result<void> TestClipboard::WriteImage(const Bytes& png) {
  backend_.requireMain("Clipboard.WriteImage");
  // The bytes are stored unchecked under the PNG format, and writeError is not consulted.
  replace(transfer::New({transfer::NewItem(
              {transfer::Bytes(transfer::kPNG, std::string(png.begin(), png.end()))})}),
          nullptr);
  return base::Ok();
}

void TestClipboard::WriteText(const std::string& text) {
  backend_.requireMain("Clipboard.WriteText");
  replace(transfer::TextData(text), nullptr);
}

// ---- Secrets ----

base::Error TestSecrets::enter() {
  // Callers must already hold mu, which guards these counters; locking it again here would
  // deadlock. Counting comes before the failure is returned, so failed calls are counted too.
  ++calls;
  if (backend_.IsMainThread()) ++callsOnMain;
  return failure;
}

base::Result<void> TestSecrets::DeleteSecret(const std::string& service, const std::string& name) {
  std::lock_guard lock(mu);
  if (base::Error err = enter()) return base::Fail(err);
  // Erasing an absent key does nothing, so deleting a missing item succeeds.
  items.erase({service, name});
  return base::Ok();
}

base::Result<Bytes> TestSecrets::Secret(const std::string& service, const std::string& name) {
  std::lock_guard lock(mu);
  if (base::Error err = enter()) return base::Fail(err);
  auto found = items.find({service, name});
  if (found == items.end()) return base::Fail(ErrSecretNotFound());
  return found->second;
}

base::Result<void> TestSecrets::SetSecret(const std::string& service, const std::string& name,
                                          const Bytes& value) {
  std::lock_guard lock(mu);
  if (base::Error err = enter()) return base::Fail(err);
  // Overwrites a value already stored under the same service and name.
  items[{service, name}] = value;
  return base::Ok();
}

// ---- Dialogs ----

namespace {

template <class T>
T takeFront(std::deque<T>& answers) {
  // A value-initialised answer reads as a cancelled dialog: no paths for open, an empty string for
  // save.
  if (answers.empty()) return T{};
  T answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

void TestDialogs::ShowMessageBox(platform::Window*, const MessageBoxOptions& options,
                                 std::function<void(MessageBoxResult, base::Error)> done) {
  backend_.requireMain("Dialogs.ShowMessageBox");
  shown.push_back(options.Title);
  // An empty queue can't use takeFront's default here, since a default Response need not be the
  // cancel button. With CancelID 1 the answer is Response 1.
  MessageBoxResult answer = messageAnswers.empty() ? MessageBoxResult{.Response = options.CancelID}
                                                   : takeFront(messageAnswers);
  // The answer is fixed now and only its delivery waits for the loop, so answers queued after this
  // call go to later dialogs.
  backend_.Inject([done = std::move(done), answer] { done(answer, {}); });
}

void TestDialogs::ShowOpenDialog(platform::Window*, const OpenDialogOptions& options,
                                 std::function<void(std::vector<std::string>, base::Error)> done) {
  backend_.requireMain("Dialogs.ShowOpenDialog");
  shown.push_back(options.Title);
  backend_.Inject([done = std::move(done), answer = takeFront(openAnswers)] { done(answer, {}); });
}

void TestDialogs::ShowSaveDialog(platform::Window*, const SaveDialogOptions& options,
                                 std::function<void(std::string, base::Error)> done) {
  backend_.requireMain("Dialogs.ShowSaveDialog");
  shown.push_back(options.Title);
  backend_.Inject([done = std::move(done), answer = takeFront(saveAnswers)] { done(answer, {}); });
}

// ---- File watches ----

base::Result<void> TestFileWatch::Add(const FileWatchTarget& target) {
  std::lock_guard<std::mutex> lock(mu);
  // Targets are kept in order of arrival, without a check for duplicate ids.
  targets_.push_back(target);
  return base::Ok();
}

void TestFileWatch::Close() {
  std::lock_guard<std::mutex> lock(mu);
  // Closing only silences Send; the recorded targets remain for the test to read.
  closed_ = true;
}

void TestFileWatch::Remove(uint64_t id) {
  std::lock_guard<std::mutex> lock(mu);
  // Drops every target with this id; an unknown id changes nothing.
  std::erase_if(targets_, [id](const FileWatchTarget& t) { return t.ID == id; });
}

void TestFileWatch::Send(const FileWatchNotice& notice) {
  {
    // The lock covers only the check. It is released before notify_ runs, so the callback can call
    // Add, Remove or Close, which take the same mutex.
    std::lock_guard<std::mutex> lock(mu);
    if (closed_) return;
  }
  notify_(notice);
}

std::vector<FileWatchTarget> TestFileWatch::targets() const {
  std::lock_guard<std::mutex> lock(mu);
  // Returns a copy made under the lock, so the caller can walk it while the watch changes.
  return targets_;
}

bool TestFileWatch::closed() const {
  std::lock_guard<std::mutex> lock(mu);
  return closed_;
}

// ---- Power and network ----

base::Duration TestPower::IdleTime() {
  backend_.requireMain("Power.IdleTime");
  return idle;
}

std::function<void()> TestPower::KeepAwake(bool display, const std::string&) {
  backend_.requireMain("Power.KeepAwake");
  ++systemAwake;
  if (display) ++displayAwake;
  // Copies of the returned function share this flag, so an assertion ends once however many copies
  // are called. Two KeepAwake(true) calls give 2 and 2; releasing the first one twice gives 1 and
  // 1. The function captures this, so the TestPower must outlive its use.
  auto released = std::make_shared<bool>(false);
  return [this, display, released] {
    if (std::exchange(*released, true)) return;
    --systemAwake;
    if (display) --displayAwake;
  };
}

bool TestPower::OnBattery() {
  backend_.requireMain("Power.OnBattery");
  return onBattery;
}

void TestPower::Watch() {
  backend_.requireMain("Power.Watch");
  ++watches;
}

NetworkStatus TestNetwork::Status() {
  backend_.requireMain("Network.Status");
  return status;
}

void TestNetwork::Watch() {
  backend_.requireMain("Network.Watch");
  ++watches;
}

}  // namespace orvo::platform::testbackend
