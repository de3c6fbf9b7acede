#pragma once

// RecordingPage implements the Page operations of the platform contract in
// memory for the test backend's windows and web views: setters store,
// getters answer what was stored, actions are counted in a call log, and the
// asynchronous requests (script calls, captures, PDF, picture in picture)
// complete with the answers a test configured, as native events of the test
// backend's loop, like a real backend's completions.
//
// Thread contract: main thread only, as the contract says; test code reads
// the recorded state on the main thread or after the loop ended.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "orvo/internal/platform/page.h"

namespace orvo::platform::testbackend {

class TestBackend;

// What a page has been told and what it answers.
struct PageState {
  std::string url;
  bool loading = false;
  std::string html;
  std::string htmlBase;
  std::string file;
  std::string fileFolder;
  int reloads = 0;
  ReloadCaches lastReload = ReloadCaches::kUse;
  bool canGoBack = false;
  bool canGoForward = false;
  Bytes sessionState;
  std::vector<std::string> scripts;  // Eval and CallAsyncFunction, in order
  std::vector<UserScript> userScripts;
  size_t contentRules = 0;
  std::string userAgent;
  double zoom = 1;
  int prints = 0;
  bool audible = false;
  bool audioMuted = false;
  std::map<CaptureKind, CaptureState> captures;
  bool devToolsOpened = false;
  std::vector<std::string> droppedFiles;
  int processID = 0;
  uintptr_t webViewHandle = 0;

  // Answers of the asynchronous requests. Script calls take the queued
  // answers first, in order, then scriptResult and scriptError; with
  // holdScripts they wait in heldScripts until the test answers them.
  std::string scriptResult;
  base::Error scriptError;
  std::deque<std::pair<std::string, base::Error>> scriptAnswers;
  bool holdScripts = false;
  std::vector<std::function<void(std::string, base::Error)>> heldScripts;
  // With holdOutputs, captures, PDFs and picture-in-picture questions wait
  // in heldOutputs, their configured answers bound, until the test runs them.
  bool holdOutputs = false;
  std::vector<std::function<void()>> heldOutputs;
  Bytes capture;
  base::Error captureError;
  Bytes pdf;
  base::Error pdfError;
  // The options of every PrintToPDF, in order.
  std::vector<PDFOptions> pdfRequests;
  bool pictureInPicture = false;
};

template <class Base>
class RecordingPage : public Base {
 public:
  explicit RecordingPage(TestBackend& backend) : backend_(backend) {}

  PageState& page() { return page_; }

  void LoadURL(const std::string& url) override { page_.url = url; }
  void LoadHTML(const std::string& markup, const std::string& baseURL) override {
    page_.html = markup;
    page_.htmlBase = baseURL;
  }
  void LoadFile(const std::string& path, const std::string& folder) override {
    page_.file = path;
    page_.fileFolder = folder;
  }
  void Reload(ReloadCaches caches) override {
    ++page_.reloads;
    page_.lastReload = caches;
  }
  void StopLoading() override { page_.loading = false; }
  bool IsLoading() override { return page_.loading; }
  bool CanGoBack() override { return page_.canGoBack; }
  bool CanGoForward() override { return page_.canGoForward; }
  void GoBack() override {}
  void GoForward() override {}
  std::string URL() override { return page_.url; }
  Bytes SessionState() override { return page_.sessionState; }
  bool RestoreSessionState(const Bytes& state) override {
    page_.sessionState = state;
    return true;
  }

  void Eval(const std::string& script) override { page_.scripts.push_back(script); }
  void CallAsyncFunction(const std::string& script,
                         std::function<void(std::string, base::Error)> done) override {
    page_.scripts.push_back(script);
    if (page_.holdScripts) {
      page_.heldScripts.push_back(std::move(done));
      return;
    }
    std::pair<std::string, base::Error> answer = {page_.scriptResult, page_.scriptError};
    if (!page_.scriptAnswers.empty()) {
      answer = page_.scriptAnswers.front();
      page_.scriptAnswers.pop_front();
    }
    complete([done, answer] { done(answer.first, answer.second); });
  }
  void SetUserScripts(const std::vector<UserScript>& scripts) override {
    page_.userScripts = scripts;
  }
  void SetContentRules(const std::vector<std::shared_ptr<ContentRuleList>>& rules) override {
    page_.contentRules = rules.size();
  }
  std::string UserAgent() override { return page_.userAgent; }
  void SetUserAgent(const std::string& agent) override { page_.userAgent = agent; }
  double Zoom() override { return page_.zoom; }
  void SetZoom(double zoom) override { page_.zoom = zoom; }

  void CapturePage(std::function<void(Bytes, base::Error)> done) override {
    answerOutput([done, bytes = page_.capture, err = page_.captureError] { done(bytes, err); });
  }
  void PrintToPDF(const PDFOptions& options,
                  std::function<void(Bytes, base::Error)> done) override {
    page_.pdfRequests.push_back(options);
    answerOutput([done, bytes = page_.pdf, err = page_.pdfError] { done(bytes, err); });
  }
  void Print() override { ++page_.prints; }

  bool IsAudible() override { return page_.audible; }
  bool IsAudioMuted() override { return page_.audioMuted; }
  void SetAudioMuted(bool muted) override { page_.audioMuted = muted; }
  platform::CaptureState CaptureState(CaptureKind kind) override {
    auto found = page_.captures.find(kind);
    return found == page_.captures.end() ? CaptureNone : found->second;
  }
  void SetCaptureState(CaptureKind kind, platform::CaptureState state) override {
    // A capture that is off stays off.
    if (CaptureState(kind) == CaptureNone) return;
    page_.captures[kind] = state;
  }
  void PictureInPictureActive(std::function<void(bool)> done) override {
    answerOutput([done, active = page_.pictureInPicture] { done(active); });
  }
  void TogglePictureInPicture() override { page_.pictureInPicture = !page_.pictureInPicture; }

  void OpenDevTools() override { page_.devToolsOpened = true; }
  void CloseDevTools() override { page_.devToolsOpened = false; }
  bool IsDevToolsOpened() override { return page_.devToolsOpened; }
  std::vector<std::string> DroppedFiles() override { return page_.droppedFiles; }
  int ProcessID() override { return page_.processID; }
  uintptr_t WebViewHandle() override { return page_.webViewHandle; }

 protected:
  TestBackend& backend() { return backend_; }

 private:
  // Completes a request later, as a native event.
  void complete(std::function<void()> answer);
  void answerOutput(std::function<void()> answer) {
    if (page_.holdOutputs) {
      page_.heldOutputs.push_back(std::move(answer));
      return;
    }
    complete(std::move(answer));
  }

  TestBackend& backend_;
  PageState page_;
};

}  // namespace orvo::platform::testbackend
