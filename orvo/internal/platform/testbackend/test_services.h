#pragma once

// The test backend's system services: an in-memory clipboard and keychain,
// and recording shell, screen, theme, dialog, power and network services
// whose answers a test sets. Each method checks that it runs on the
// backend's main thread, as the contract says.
//
// Thread contract: the contract methods on the main thread; a test sets the
// answers before the application runs or on the main thread.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "orvo/internal/platform/file_watch.h"
#include "orvo/internal/platform/services.h"

namespace orvo::platform::testbackend {

class TestBackend;

class TestShell final : public Shell {
 public:
  explicit TestShell(TestBackend& backend) : backend_(backend) {}

  void Beep() override;
  base::Result<Bytes> FileIcon(const std::string& path, int size) override;
  base::Result<void> OpenApplication(const std::string& application) override;
  base::Result<void> OpenExternal(const std::string& url) override;
  base::Result<void> OpenPath(const std::string& path) override;
  void ShowItemInFolder(const std::string& path) override;
  base::Result<void> TrashItem(const std::string& path) override;
  base::Result<Bytes> TypeIcon(const std::string& type, int size) override;

  // What was asked, in order ("open-external <url>", "show-item <path>"...).
  std::vector<std::string> calls;
  // What the opening operations answer; null for success.
  base::Error openError;

 private:
  TestBackend& backend_;
};

class TestScreen final : public Screen {
 public:
  explicit TestScreen(TestBackend& backend) : backend_(backend) {}

  Point CursorPoint() override;
  std::vector<Display> Displays() override;

  Point cursor;
  std::vector<Display> displays;

 private:
  TestBackend& backend_;
};

class TestTheme final : public Theme {
 public:
  explicit TestTheme(TestBackend& backend) : backend_(backend) {}

  platform::FontRendering FontRendering() override;
  bool IsDark() override;
  platform::Preferences Preferences() override;
  void SetSource(const std::string& source) override;
  std::string UIFont() override;

  // Every source set, in order.
  std::vector<std::string> sources;
  bool dark = false;
  platform::Preferences preferences;
  int preferenceReads = 0;

 private:
  TestBackend& backend_;
};

// A clipboard in memory. Data written with WriteData stays lazy until read,
// flushed or closed; its release function is called once when the clipboard
// lets go of it.
class TestClipboard final : public Clipboard {
 public:
  explicit TestClipboard(TestBackend& backend) : backend_(backend) {}

  std::vector<std::string> AvailableFormats() override;
  void Clear() override;
  void Close() override;
  base::Result<void> Flush() override;
  std::vector<transfer::Format> Formats() override;
  base::Result<transfer::Data> ReadData(const std::vector<transfer::Format>& formats) override;
  std::string ReadHTML() override;
  Bytes ReadImage() override;
  std::string ReadText() override;
  base::Result<void> WriteData(const transfer::Data& data, std::function<void()> released) override;
  void WriteHTML(const std::string& html) override;
  base::Result<void> WriteImage(const Bytes& png) override;
  void WriteText(const std::string& text) override;

  // What WriteData answers; null for success.
  base::Error writeError;

 private:
  // Replaces the content, releasing the previous writer's data.
  void replace(transfer::Data data, std::function<void()> released);
  std::string readFormat(std::string_view format);

  TestBackend& backend_;
  transfer::Data data_;
  std::function<void()> released_;
};

// A file watch whose notices the test sends; it records what it was asked.
class TestFileWatch final : public FileWatch {
 public:
  explicit TestFileWatch(std::function<void(const FileWatchNotice&)> notify)
      : notify_(std::move(notify)) {}

  base::Result<void> Add(const FileWatchTarget& target) override;
  void Close() override;
  void Remove(uint64_t id) override;

  // Hands a notice to the watch's callback, on the calling thread, unless
  // the watch was closed.
  void Send(const FileWatchNotice& notice);
  std::vector<FileWatchTarget> targets() const;
  bool closed() const;

 private:
  std::function<void(const FileWatchNotice&)> notify_;
  mutable std::mutex mu;  // guards targets_ and closed_
  std::vector<FileWatchTarget> targets_;
  bool closed_ = false;
};

// A keychain in memory. Unlike the other services it is called off the main
// thread (the framework keeps keychain waits away from it), so it is
// thread-safe and counts the calls that came on the main thread.
class TestSecrets final : public Secrets {
 public:
  explicit TestSecrets(TestBackend& backend) : backend_(backend) {}

  base::Result<void> DeleteSecret(const std::string& service, const std::string& name) override;
  base::Result<Bytes> Secret(const std::string& service, const std::string& name) override;
  base::Result<void> SetSecret(const std::string& service, const std::string& name,
                               const Bytes& value) override;

  // Guards every field below; a test reads them when no call runs.
  std::mutex mu;
  // The items by service and name.
  std::map<std::pair<std::string, std::string>, Bytes> items;
  // What every call answers instead of doing its work; null: work normally.
  base::Error failure;
  int calls = 0;
  int callsOnMain = 0;

 private:
  // Counts the call; the failure a test set, if any.
  base::Error enter();

  TestBackend& backend_;
};

// Dialogs answer from queues the test fills; an empty queue answers as a
// cancelled dialog. Completions are native events of the backend's loop.
class TestDialogs final : public Dialogs {
 public:
  explicit TestDialogs(TestBackend& backend) : backend_(backend) {}

  void ShowMessageBox(platform::Window* window, const MessageBoxOptions& options,
                      std::function<void(MessageBoxResult, base::Error)> done) override;
  void ShowOpenDialog(platform::Window* window, const OpenDialogOptions& options,
                      std::function<void(std::vector<std::string>, base::Error)> done) override;
  void ShowSaveDialog(platform::Window* window, const SaveDialogOptions& options,
                      std::function<void(std::string, base::Error)> done) override;

  std::deque<MessageBoxResult> messageAnswers;
  std::deque<std::vector<std::string>> openAnswers;
  std::deque<std::string> saveAnswers;
  // The titles of the dialogs shown, in order.
  std::vector<std::string> shown;

 private:
  TestBackend& backend_;
};

class TestPower final : public Power {
 public:
  explicit TestPower(TestBackend& backend) : backend_(backend) {}

  base::Duration IdleTime() override;
  std::function<void()> KeepAwake(bool display, const std::string& reason) override;
  bool OnBattery() override;
  void Watch() override;

  base::Duration idle{};
  bool onBattery = false;
  int watches = 0;
  // Live assertions: how many keep the system, and the display, awake.
  int systemAwake = 0;
  int displayAwake = 0;

 private:
  TestBackend& backend_;
};

class TestNetwork final : public Network {
 public:
  explicit TestNetwork(TestBackend& backend) : backend_(backend) {}

  NetworkStatus Status() override;
  void Watch() override;

  NetworkStatus status;
  int watches = 0;

 private:
  TestBackend& backend_;
};

}  // namespace orvo::platform::testbackend
