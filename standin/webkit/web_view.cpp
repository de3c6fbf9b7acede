// WKWebView: loads, history, scripts, key-value observing and the delegate
// calls a page causes, with the test interface that drives them.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "standin/appkit/printing.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/networking.h"
#include "standin/webkit/objects.h"
#include "standin/webkit/web_view_loads.h"

namespace standin::webkit {

using darwin::ClassBuilder;
using darwin::Hold;
using darwin::Object;
using darwin::Send;
using darwin::Word;

namespace {

// Plays the part of a web view: it runs loads and scripts, keeps history, and makes the delegate
// and observer calls that a page would cause. Load methods only queue a Load; runLoad later asks
// the policy, then commits, sets the title and finishes, or leaves the rest to a scheme task whose
// answers come back through the Document functions. Those paths share the view's loading flag, its
// committed address and its script context, which commit drops and ScriptOf makes again. The test
// functions further down send the same kinds of delegate calls directly and report what the
// program answered.
constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";

// Plain pointers, not references: a view enters the set when it is initialised and its destructor
// takes it out. HandlersChanged walks the set to find the views of a controller.
std::set<WebViewObject*>& liveViews() {
  static std::set<WebViewObject*> views;
  return views;
}

WebViewObject& viewOf(Id web) { return darwin::ObjectAs<WebViewObject>(web); }

// Hands a +1 object to the autorelease pool and returns the same id, so a new object can be used
// within an expression.
Id autoreleased(Id obj) {
  darwin::Autorelease(obj);
  return obj;
}

Id configurationOf(WebViewObject& w) { return w.Get<Word>("configuration"); }
Id controllerOf(WebViewObject& w) { return Send<Id>(configurationOf(w), "userContentController"); }

std::string schemeOf(std::string_view url) {
  std::size_t colon = url.find(':');
  std::string s(url.substr(0, colon == std::string_view::npos ? 0 : colon));
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The text of the first <title> element, spaces collapsed; empty without one.
std::string titleOf(std::string_view html) {
  // Only the search uses the lower-cased copy. It has the same length byte for byte, so its
  // offsets also fit html, from which the title is cut with its case kept.
  std::string lower(html);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t open = lower.find("<title");
  if (open == std::string::npos) return "";
  // Searching for the closing bracket separately steps over attributes in the tag. If there is
  // none, start is npos, the next search finds nothing either, and the check below covers both.
  std::size_t start = lower.find('>', open);
  std::size_t end = lower.find("</title", start);
  if (start == std::string::npos || end == std::string::npos) return "";
  std::string out;
  for (char c : html.substr(start + 1, end - start - 1)) {
    bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    // Drops leading spaces and all but the first of a run. For "  A \n B " this loop leaves "A B
    // ", and the loop after it removes the last space.
    if (space && (out.empty() || out.back() == ' ')) continue;
    out.push_back(space ? ' ' : c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Id frameInfo(bool main, Id request) {
  auto& f = darwin::Make<Object>(*darwin::GetRuntime().FindClass("WKFrameInfo"));
  f.SetValue("mainFrame", main);
  f.SetValue("request", request);
  return autoreleased(f.AsId());
}

// A new object on each call; it carries nothing about the load it is made for.
Id navigationObject() {
  return autoreleased(Send<Id>(darwin::GetRuntime().FindClass("WKNavigation")->AsId(), "new"));
}

Id navigationDelegate(WebViewObject& w) { return w.Get<Word>("navigationDelegate"); }
Id uiDelegate(WebViewObject& w) { return w.Get<Word>("UIDelegate"); }

// Delegate methods are optional, so a missing delegate or an unimplemented selector means that
// nothing is sent.
template <class... A>
void tell(Id delegate, std::string_view selector, A... args) {
  if (delegate != 0 && darwin::Responds(delegate, selector))
    Send<void>(delegate, selector, args...);
}

// Asks a decision through a handler block; -1 when none came before return.
template <class F>
std::int64_t decide(F ask) {
  // The answer lives on the heap and is shared with the block, because the program may keep the
  // handler and call it after this function has returned. Such a late call then writes to memory
  // that still exists, but the caller has already got -1.
  auto answer = std::make_shared<std::int64_t>(-1);
  Id block =
      darwin::MakeBlock<void(std::int64_t)>([answer](std::int64_t policy) { *answer = policy; });
  ask(block);
  darwin::BlockRelease(block);
  return *answer;
}

Id newError(std::string_view domain, std::int64_t code, std::string_view description,
            std::vector<std::pair<std::string, Id>> more = {}) {
  std::vector<std::pair<Id, Id>> entries;
  entries.emplace_back(darwin::NewString("NSLocalizedDescription"), darwin::NewString(description));
  // Retained so that every entry holds one reference of ours, and the loop below can release the
  // passed values just like the strings made here.
  for (auto& [k, v] : more) entries.emplace_back(darwin::NewString(k), darwin::Retained(v));
  Id info = darwin::NewDictionary(entries);
  for (auto& [k, v] : entries) {
    darwin::Release(k);
    darwin::Release(v);
  }
  Id e = darwin::NewError(domain, 4, info);
  darwin::Release(info);
  // Replaces the number the error was made with, so the program reads the caller's code.
  darwin::ObjectAt(e).SetValue("code", code);
  return autoreleased(e);
}

// ---- loads ----

enum class LoadKind { Request, HTML, File, Reload, Back, Forward };

// What a queued load needs once it runs. html is used only by the HTML kind; type is the
// navigation type shown to the policy delegate.
struct Load {
  LoadKind kind = LoadKind::Request;
  std::string url;
  std::string html;
  std::int64_t type = kOther;
};

// Makes the load's address the current document and moves the history. With B current and back
// holding A, going back to A leaves forward holding B and back empty; going forward again restores
// both. A new address pushes the current one to back and clears forward, while a reload touches
// neither list.
void commit(WebViewObject& w, const Load& load) {
  // Copied before it is overwritten, since the old address is what goes into the history.
  std::string current = w.committed;
  w.committed = load.url;
  if (load.kind == LoadKind::Back) {
    if (!current.empty()) w.forward.push_back(current);
    // goBack only read this entry. It is removed here, at commit, so a load that was refused or
    // failed before this point leaves the history as it was.
    if (!w.back.empty()) w.back.pop_back();
  } else if (load.kind == LoadKind::Forward) {
    if (!current.empty()) w.back.push_back(current);
    if (!w.forward.empty()) w.forward.pop_back();
  } else if (load.kind != LoadKind::Reload) {
    if (!current.empty()) w.back.push_back(current);
    w.forward.clear();
  }
  // Globals set by the old page's scripts go with the context. ScriptOf makes a new one when a
  // script is next run.
  w.script.reset();  // a new document
  tell(navigationDelegate(w), "webView:didCommitNavigation:", w.AsId(), navigationObject());
}

// The value is stored before observers hear of it, so reading the title from the observer gives
// the new one.
void setTitle(WebViewObject& w, std::string_view title) {
  Id t = darwin::NewString(title);
  w.SetValue("title", t);
  darwin::Release(t);
  NotifyObservers(w, "title");
}

void finish(WebViewObject& w) {
  // Cleared before the delegate call, so isLoading is already false inside it, and a load started
  // from there sets the flag again without it being cleared afterwards.
  w.loading = false;
  tell(navigationDelegate(w), "webView:didFinishNavigation:", w.AsId(), navigationObject());
}

void failProvisional(WebViewObject& w, Id error) {
  w.loading = false;
  tell(navigationDelegate(w), "webView:didFailProvisionalNavigation:withError:", w.AsId(),
       navigationObject(), error);
}

// Carries out one queued load. The policy comes first, then the URL property and the provisional
// start, and then the kind and the scheme decide where the content comes from: the given HTML, a
// file, a registered scheme handler, or nothing at all.
void runLoad(Id web, const Load& load) {
  WebViewObject& w = viewOf(web);
  std::int64_t policy = DecideNavigation(web, {.url = load.url, .type = load.type});
  // Only 1 lets the load go on. The -1 of a delegate that has not answered yet stops it too,
  // before the URL or the history has changed.
  if (policy != 1) {
    w.loading = false;
    return;
  }
  // queueLoad set this already, but an earlier load in the queue may have cleared it when it
  // ended.
  w.loading = true;
  Id url = darwin::NewUrl(load.url);
  // Changes before the commit, so URL can differ from the committed address while a load is under
  // way or after it failed. DocumentResponded relies on it to know which address to commit.
  w.SetValue("URL", url);
  darwin::Release(url);
  tell(navigationDelegate(w), "webView:didStartProvisionalNavigation:", web, navigationObject());
  std::string scheme = schemeOf(load.url);
  Id scheme_ = autoreleased(darwin::NewString(scheme));
  if (load.kind == LoadKind::HTML) {
    commit(w, load);
    setTitle(w, titleOf(load.html));
    finish(w);
    return;
  }
  if (load.kind == LoadKind::File) {
    std::string path = load.url.substr(std::string_view("file://").size());
    std::ifstream in(path, std::ios::binary);
    // Checked before the commit, so a missing file leaves the current document, its scripts and
    // the history in place.
    if (!in) {
      failProvisional(w, newError("NSURLErrorDomain", -1100,
                                  "The requested URL was not found on this server."));
      return;
    }
    std::stringstream body;
    body << in.rdbuf();
    commit(w, load);
    setTitle(w, titleOf(body.str()));
    finish(w);
    return;
  }
  if (Send<Id>(configurationOf(w), "urlSchemeHandlerForURLScheme:", scheme_) != 0) {
    // The handler may respond long after this function has returned and load is gone.
    // DocumentResponded reads the kind from here to move the history the right way.
    w.pendingKind = static_cast<int>(load.kind);
    Id request = darwin::NewUrlRequest(load.url, "GET", {}, 0, 0);
    Id task = StartSchemeTask(web, request);
    darwin::Release(request);
    // Set only after the handler's start call has returned. Answers given during that call
    // therefore reach the record but not the Document functions, and the lines below make up for
    // them.
    darwin::ObjectAs<SchemeTaskObject>(task).navigation = true;
    // The handler may have answered already, before the task was marked.
    const SchemeTaskRecord& r = SchemeTask(task);
    if (r.failed) {
      failProvisional(w, newError("orvo", -1, r.failure));
    } else if (r.responses > 0) {
      commit(w, load);
      // A task that has responded but not finished stays open here. Its title and finish come
      // later, through DocumentFinished.
      if (r.finished) {
        setTitle(w, titleOf({reinterpret_cast<const char*>(r.body.data()), r.body.size()}));
        finish(w);
      }
    }
    return;
  }
  commit(w, load);
  // Nothing is fetched on this path. An http or https load keeps the title the view had, to be
  // changed with SetTitle, while other schemes get an empty one.
  if (scheme != "http" && scheme != "https") setTitle(w, "");
  finish(w);
}

void queueLoad(Id web, Load load) {
  // Set at once rather than when the job runs, so isLoading is true as soon as a load method
  // returns.
  viewOf(web).loading = true;
  // Keeps the view alive until the queued load has run; the job gives the reference back.
  darwin::Retained(web);
  Post([web, load = std::move(load)] {
    runLoad(web, load);
    darwin::Release(web);
  });
}

// ---- methods ----

Id initWithFrameConfiguration(WebViewObject& w, darwin::CGRect frame, Id configuration) {
  darwin::Runtime& rt = darwin::GetRuntime();
  // Takes NSView's implementation from the runtime and calls it directly, as a call to super
  // would. The cast has to match that method's signature, because the compiler cannot check it.
  auto init = reinterpret_cast<Id (*)(Id, darwin::Sel, darwin::CGRect)>(
      rt.FindMethod(*rt.FindClass("NSView"), rt.Intern("initWithFrame:")));
  init(w.AsId(), rt.Intern("initWithFrame:"), frame);
  // Needed before anything else uses the view: the scheme handlers, the message handlers and the
  // user agent's application name are all reached through the configuration.
  w.SetValue("configuration", configuration);
  liveViews().insert(&w);
  return w.AsId();
}

// Only the address is taken from the request.
Id loadRequest(WebViewObject& w, Id request) {
  Id url = Send<Id>(request, "URL");
  queueLoad(w.AsId(), {.url = darwin::TextOf(Send<Id>(url, "absoluteString"))});
  return navigationObject();
}

Id loadHTML(WebViewObject& w, Id html, Id baseURL) {
  std::string base = baseURL != 0 ? darwin::TextOf(Send<Id>(baseURL, "absoluteString")) : "";
  // The base URL serves as the document's address in the URL property and the history. Without
  // one, or with an empty one, the address is about:blank.
  queueLoad(w.AsId(), {.kind = LoadKind::HTML,
                       .url = base.empty() ? "about:blank" : base,
                       .html = darwin::TextOf(html)});
  return navigationObject();
}

Id loadFile(WebViewObject& w, Id fileURL, Id) {
  queueLoad(w.AsId(),
            {.kind = LoadKind::File, .url = darwin::TextOf(Send<Id>(fileURL, "absoluteString"))});
  return navigationObject();
}

// The URL property rather than the committed address, so during a load it is already the new one.
std::string currentURL(WebViewObject& w) {
  Id url = w.Get<Word>("URL");
  return url == 0 ? "" : darwin::TextOf(Send<Id>(url, "absoluteString"));
}

Id reload(WebViewObject& w) {
  if (currentURL(w).empty()) return 0;
  queueLoad(w.AsId(), {.kind = LoadKind::Reload, .url = currentURL(w), .type = kReload});
  return navigationObject();
}

Id goBack(WebViewObject& w) {
  // Nothing to go back to: nil is returned and no load is queued.
  if (w.back.empty()) return 0;
  // Only looks at the entry; commit takes it off the list once the load gets that far. goForward
  // does the same with its own list.
  queueLoad(w.AsId(), {.kind = LoadKind::Back, .url = w.back.back(), .type = kBackForward});
  return navigationObject();
}

Id goForward(WebViewObject& w) {
  if (w.forward.empty()) return 0;
  queueLoad(w.AsId(), {.kind = LoadKind::Forward, .url = w.forward.back(), .type = kBackForward});
  return navigationObject();
}

// Clearing the flag also silences a document still being served by a scheme task, since
// DocumentFinished and DocumentFailed do nothing when it is false.
void stopLoading(WebViewObject& w) { w.loading = false; }
bool isLoading(WebViewObject& w) { return w.loading; }
bool canGoBack(WebViewObject& w) { return !w.back.empty(); }
bool canGoForward(WebViewObject& w) { return !w.forward.empty(); }

Id userAgent(WebViewObject& w) {
  std::string agent(kUserAgent);
  std::string name = darwin::TextOf(Send<Id>(configurationOf(w), "applicationNameForUserAgent"));
  // The application's name goes after a space: a name of "Demo/1" makes the text end in "Gecko)
  // Demo/1".
  if (!name.empty()) agent += " " + name;
  return autoreleased(darwin::NewString(agent));
}

// WebKit's error for a script that threw.
Id scriptError(const std::string& exception) {
  Id message = autoreleased(darwin::NewString(exception));
  return newError("WKErrorDomain", 4, "A JavaScript exception occurred",
                  {{"WKJavaScriptExceptionMessage", message}});
}

// Takes over the +1 value of the result and releases it whether or not there is a block. A script
// that gives undefined calls the block with nil for both value and error.
void complete(Id block, const ScriptResult& r) {
  if (block != 0) {
    darwin::InvokeBlock<void(Id, Id)>(block, r.value, r.failed ? scriptError(r.exception) : 0);
  }
  darwin::Release(r.value);
}

void evaluate(WebViewObject& w, Id source, Id completion) {
  // The completion is optional. When there is one it is copied, because the job calls it after
  // this method has returned.
  Id block = completion != 0 ? Id(darwin::BlockCopy(reinterpret_cast<void*>(completion))) : 0;
  Id web = darwin::Retained(w.AsId());
  // The source is turned into text now, but the context is looked up when the job runs. A script
  // sent right after loadRequest therefore runs in the new document, as the load was queued before
  // it.
  Post([web, text = darwin::TextOf(source), block] {
    complete(block, ScriptOf(viewOf(web)).Evaluate(text));
    if (block != 0) darwin::BlockRelease(block);
    darwin::Release(web);
  });
}

// There is one script context for each view, so the frame and the content world make no difference
// here.
void evaluateInFrame(WebViewObject& w, Id source, Id, Id, Id completion) {
  evaluate(w, source, completion);
}

void callAsync(WebViewObject& w, Id body, Id, Id, Id, Id completion) {
  Id block = completion != 0 ? Id(darwin::BlockCopy(reinterpret_cast<void*>(completion))) : 0;
  Id web = darwin::Retained(w.AsId());
  Post([web, text = darwin::TextOf(body), block] {
    // The block and the view are released in this inner callback and not at the end of the job,
    // because the promise may settle only after the job has returned.
    ScriptOf(viewOf(web)).CallAsync(text, [block, web](ScriptResult r) {
      complete(block, r);
      if (block != 0) darwin::BlockRelease(block);
      darwin::Release(web);
    });
  });
}

Id snapshotImage(WebViewObject& w, bool withPixels) {
  darwin::CGRect frame = w.Get<darwin::CGRect>("frame");
  // Fractions are cut off, so the sizes and the pixel data agree: a width of 100.7 gives 100.
  auto width = static_cast<std::size_t>(frame.size.width);
  auto height = static_cast<std::size_t>(frame.size.height);
  Id image = autoreleased(Send<Id>(darwin::GetRuntime().FindClass("NSImage")->AsId(), "new"));
  Object& img = darwin::ObjectAt(image);
  img.SetValue("size", darwin::CGSize{double(width), double(height)});
  img.SetValue("pixelSize", darwin::CGSize{double(width), double(height)});
  if (withPixels) {
    // Four bytes for each pixel, all 255. A view of 100 by 50 gives 20000 bytes.
    std::vector<std::uint8_t> white(width * height * 4, 255);
    Id pixels = darwin::NewData(white);
    img.SetValue("pixels", pixels);
    darwin::Release(pixels);
  }
  return image;
}

void takeSnapshot(WebViewObject& w, Id, Id completion) {
  Id block = darwin::Id(darwin::BlockCopy(reinterpret_cast<void*>(completion)));
  Id web = darwin::Retained(w.AsId());
  // The answer is picked when the job runs, so SetSnapshot still has an effect after the program
  // has asked.
  Post([web, block] {
    WebViewObject& v = viewOf(web);
    Id image = 0;
    Id error = 0;
    switch (v.snapshot) {
      case Snapshot::kImage:
        image = snapshotImage(v, true);
        break;
      case Snapshot::kNoPixels:
        image = snapshotImage(v, false);
        break;
      case Snapshot::kError:
        error = newError("WKErrorDomain", 1, "The web view could not take a snapshot");
        break;
      // Calls the block with neither an image nor an error.
      case Snapshot::kNothing:
        break;
    }
    darwin::InvokeBlock<void(Id, Id)>(block, image, error);
    darwin::BlockRelease(block);
    darwin::Release(web);
  });
}

// Capture devices and page muting as WebKit keeps them: muting capture (bit 1
// of the muted state) mutes every device in use, unmuting brings them back.
constexpr std::string_view kCaptureKeys[] = {"cameraCaptureState", "microphoneCaptureState",
                                             "_displayCaptureState"};

// kind is an index into kCaptureKeys and has to be 0, 1 or 2. Setting the state a device already
// has ends here, so observers hear only of real changes.
void setCapture(WebViewObject& w, std::size_t kind, std::int64_t state) {
  if (w.Get<std::int64_t>(kCaptureKeys[kind]) == state) return;
  w.SetValue(kCaptureKeys[kind], state);
  NotifyObservers(w, kCaptureKeys[kind]);
}

void setCameraCapture(WebViewObject& w, std::int64_t state, Id) { setCapture(w, 0, state); }
void setMicrophoneCapture(WebViewObject& w, std::int64_t state, Id) { setCapture(w, 1, state); }
void setDisplayCapture(WebViewObject& w, std::int64_t state, Id) { setCapture(w, 2, state); }

// Adds 1 for muted audio and 2 when the camera or the microphone is in state 2. Muted audio with a
// muted microphone gives 3; the display's state is not counted.
std::int64_t mediaMutedState(WebViewObject& w) {
  std::int64_t state = w.Get<bool>("audioMuted") ? 1 : 0;
  for (std::size_t k = 0; k < 2; k++) {
    if (w.Get<std::int64_t>(kCaptureKeys[k]) == 2) state |= 2;
  }
  return state;
}

void setPageMuted(WebViewObject& w, std::int64_t state) {
  w.SetValue("audioMuted", (state & 1) != 0);
  for (std::size_t k = 0; k < 2; k++) {
    std::int64_t now = w.Get<std::int64_t>(kCaptureKeys[k]);
    // A device that is not in use stays that way. With the camera at 1 and the microphone at 0, a
    // state of 2 moves the camera to 2 and leaves the microphone; a state of 0 then brings the
    // camera back to 1.
    if (now == 0) continue;
    setCapture(w, k, (state & 2) != 0 ? 2 : 1);
  }
}

// Prints a new, empty view in place of the page, which has no laid-out content.
Id printOperation(WebViewObject&, Id info) {
  Id view = autoreleased(Send<Id>(darwin::GetRuntime().FindClass("NSView")->AsId(), "new"));
  return appkit::NewPrintOperation(view, info);
}

// The session as WebKit would archive it, opaque to the program: a magic
// line, the scroll position, the current address, then the back and forward
// lists.
constexpr std::string_view kStateMagic = "standin-webkit-session-1";

// Writes one item to a line. Only the back list has a count, as the forward list is whatever
// follows it. With A behind, B current and C ahead, the lines after the scroll position are B, 1,
// A, C. setInteractionState reads the same order, so the two must change together.
Id interactionState(WebViewObject& w) {
  std::string text = std::string(kStateMagic) + "\n";
  darwin::CGPoint scroll = w.Get<darwin::CGPoint>("scrollPosition");
  text += std::to_string(scroll.x) + " " + std::to_string(scroll.y) + "\n" + w.committed + "\n";
  text += std::to_string(w.back.size()) + "\n";
  for (const std::string& u : w.back) text += u + "\n";
  for (const std::string& u : w.forward) text += u + "\n";
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  return autoreleased(darwin::NewData(bytes));
}

void setInteractionState(WebViewObject& w, Id data) {
  if (data == 0 || !darwin::IsInstanceOf<darwin::DataObject>(data)) return;
  const auto& bytes = darwin::ObjectAs<darwin::DataObject>(data).Bytes();
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string magic;
  // Data of another kind is ignored and the view stays as it was.
  if (!std::getline(in, magic) || magic != kStateMagic) return;
  double x = 0, y = 0;
  std::size_t backCount = 0;
  std::string current, line;
  in >> x >> y;
  // Reading numbers stops in front of the line break. This takes the rest of that line, or the
  // next getline would return an empty address.
  std::getline(in, line);
  std::getline(in, current);
  in >> backCount;
  std::getline(in, line);
  // The first backCount lines go to back and the rest to forward. Both are filled before the view
  // is touched.
  std::vector<std::string> back, forward;
  while (std::getline(in, line)) (back.size() < backCount ? back : forward).push_back(line);
  w.back = std::move(back);
  w.forward = std::move(forward);
  // Restores the address without loading it: no policy is asked, and no delegate or observer is
  // called.
  w.committed = current;
  // Kept apart from scrollPosition; backForwardList reads it for the current item.
  w.SetValue("restoredScroll", darwin::CGPoint{x, y});
  if (!current.empty()) {
    Id url = darwin::NewUrl(current);
    w.SetValue("URL", url);
    darwin::Release(url);
  }
}

Id backForwardList(WebViewObject& w) {
  darwin::Runtime& rt = darwin::GetRuntime();
  auto& list = darwin::Make<Object>(*rt.FindClass("WKBackForwardList"));
  // Without a committed address the list has no current item. Only that item is filled in; the
  // back and forward addresses stay in the view.
  if (!w.committed.empty()) {
    auto& item = darwin::Make<Object>(*rt.FindClass("WKBackForwardListItem"));
    item.SetValue("URL", autoreleased(darwin::NewUrl(w.committed)));
    item.SetValue("_scrollPosition", w.Get<darwin::CGPoint>("restoredScroll"));
    list.SetValue("currentItem", item.AsId());
    darwin::Release(item.AsId());
  }
  return autoreleased(list.AsId());
}

// The options and the context are not kept, and NotifyObservers passes 0 as the context. Adding
// the same pair twice stores it twice, which means two calls for each change.
void addObserver(WebViewObject& w, Id observer, Id keyPath, Word, Word) {
  w.observers.emplace_back(observer, darwin::TextOf(keyPath));
}

void removeObserver(WebViewObject& w, Id observer, Id keyPath) {
  std::pair<Id, std::string> key(observer, darwin::TextOf(keyPath));
  // Finds the first entry with the same observer and key path, so an observer added twice has to
  // be removed twice.
  auto it = std::ranges::find(w.observers, key);
  if (it == w.observers.end()) {
    base::Fatal("standin: removing an observer of " + key.second + " that was not added");
  }
  w.observers.erase(it);
}

// drawsBackground is the one key that may be set this way; another one goes to base::Fatal, so a
// misspelt key does not pass unnoticed.
void webSetValue(WebViewObject& w, Id value, Id key) {
  std::string k = darwin::TextOf(key);
  if (k != "drawsBackground") base::Fatal("standin: WKWebView has no key " + k);
  w.SetValue("drawsBackground", Send<bool>(value, "boolValue"));
}

}  // namespace

// The program may still hold a scheme task after the view is gone. Clearing the task's web makes
// its later answers go to the record alone and not to a dead view.
WebViewObject::~WebViewObject() {
  liveViews().erase(this);
  for (Id t : tasks) {
    darwin::ObjectAs<SchemeTaskObject>(t).web = 0;
    darwin::Release(t);
  }
}

ScriptContext& ScriptOf(WebViewObject& w) {
  if (w.script == nullptr) {
    // The context belongs to the view, so the callback holds only the id; a retained view here
    // would keep itself alive. Each posted message does retain it until delivery.
    Id web = w.AsId();
    w.script = std::make_unique<ScriptContext>([web](const std::string& name, Id body) {
      // The body is at +0 and is released once the callback returns, so it is kept for the queued
      // job. Queuing also means that the program's handler runs after the script's own call, not
      // in the middle of it.
      Id kept = darwin::Retained(body);
      darwin::Retained(web);
      Post([web, name, kept] {
        PostMessage(web, name, kept, true);
        darwin::Release(kept);
        darwin::Release(web);
      });
    });
    w.script->SetHandlers(MessageHandlers(controllerOf(w)));
  }
  return *w.script;
}

void NotifyObservers(WebViewObject& w, std::string_view keyPath) {
  Id path = autoreleased(darwin::NewString(keyPath));
  Id change = autoreleased(darwin::NewDictionary({}));
  // Works on a copy, because an observer may add or remove observers while it is being called,
  // which would upset a loop over the view's own list.
  auto observers = w.observers;
  for (auto& [observer, key] : observers) {
    if (key != keyPath) continue;
    Send<void>(observer, "observeValueForKeyPath:ofObject:change:context:", path, w.AsId(), change,
               Word(0));
  }
}

void HandlersChanged(Id controller) {
  for (WebViewObject* w : liveViews()) {
    // A view without a context needs nothing, as ScriptOf reads the names when it makes one.
    if (w->script != nullptr && controllerOf(*w) == controller) {
      w->script->SetHandlers(MessageHandlers(controller));
    }
  }
}

// Asks the program about the response to a document task and then commits the load or fails it.
void DocumentResponded(Id web, Id, Id response) {
  WebViewObject& w = viewOf(web);
  auto& r = darwin::Make<Object>(*darwin::GetRuntime().FindClass("WKNavigationResponse"));
  r.SetValue("response", response);
  r.SetValue("canShowMIMEType", true);
  r.SetValue("forMainFrame", true);
  Id navResponse = autoreleased(r.AsId());
  // Stays at 1 when the delegate does not implement the question, which allows the response. A
  // delegate that is asked but does not answer before returning leaves -1, and the load then
  // fails.
  std::int64_t policy = 1;
  Id delegate = navigationDelegate(w);
  if (delegate != 0 &&
      darwin::Responds(delegate, "webView:decidePolicyForNavigationResponse:decisionHandler:")) {
    policy = decide([&](Id block) {
      Send<void>(delegate, "webView:decidePolicyForNavigationResponse:decisionHandler:", web,
                 navResponse, block);
    });
  }
  if (policy != 1) {
    failProvisional(w, newError("WebKitErrorDomain", 102, "Frame load interrupted"));
    return;
  }
  // The original Load no longer exists, so it is rebuilt from the kind and the URL that runLoad
  // left on the view.
  commit(w, {.kind = static_cast<LoadKind>(w.pendingKind), .url = currentURL(w)});
}

void DocumentFinished(Id web, Id task) {
  WebViewObject& w = viewOf(web);
  // The load may have ended before the task did, by a refused response or stopLoading. Without
  // this check the delegate would hear of a finish after the failure.
  if (!w.loading) return;
  const SchemeTaskRecord& r = SchemeTask(task);
  setTitle(w, titleOf({reinterpret_cast<const char*>(r.body.data()), r.body.size()}));
  finish(w);
}

void DocumentFailed(Id web, Id, Id error) {
  WebViewObject& w = viewOf(web);
  if (w.loading) failProvisional(w, error);
}

// Returns the delegate's policy, 1 when it has no such method, or -1 when it has not answered by
// the time it returns.
std::int64_t DecideNavigation(Id web, const NavigationSpec& spec) {
  WebViewObject& w = viewOf(web);
  Id delegate = navigationDelegate(w);
  if (delegate == 0 ||
      !darwin::Responds(delegate, "webView:decidePolicyForNavigationAction:decisionHandler:")) {
    return 1;
  }
  auto& a = darwin::Make<ActionObject>(*darwin::GetRuntime().FindClass("WKNavigationAction"));
  Id action = autoreleased(a.AsId());
  Id request = autoreleased(darwin::NewUrlRequest(spec.url, "", {}, 0, 0));
  a.SetValue("request", request);
  Id frame = frameInfo(spec.mainFrame, request);
  a.SetValue("sourceFrame", frame);
  // Without a target frame the property stays nil, which is how WebKit shows a navigation meant
  // for a new window.
  if (!spec.noTargetFrame) a.SetValue("targetFrame", frame);
  a.SetValue("navigationType", spec.type);
  // Remembers whether the spec said anything at all, since the value below is false both for "no"
  // and for "not given".
  a.answersUserInitiated = spec.userInitiated.has_value();
  a.SetValue("_isUserInitiated", spec.userInitiated.value_or(false));
  a.SetValue("shouldPerformDownload", spec.shouldPerformDownload);
  return decide([&](Id block) {
    Send<void>(delegate, "webView:decidePolicyForNavigationAction:decisionHandler:", web, action,
               block);
  });
}

// Unlike DecideNavigation, this does not fall back to 1: the result is -1 both when the delegate
// lacks the method and when it gave no answer.
std::int64_t DecideResponse(Id web, const ResponseSpec& spec) {
  WebViewObject& w = viewOf(web);
  darwin::Runtime& rt = darwin::GetRuntime();
  Id url = autoreleased(darwin::NewUrl(spec.url));
  Id response;
  // An http response gets status 200 and the given headers. Otherwise a plain response is made
  // that carries only the URL.
  if (spec.http) {
    std::vector<std::pair<Id, Id>> entries;
    for (auto& [k, v] : spec.headers) {
      entries.emplace_back(darwin::NewString(k), darwin::NewString(v));
    }
    Id headers = autoreleased(darwin::NewDictionary(entries));
    for (auto& [k, v] : entries) {
      darwin::Release(k);
      darwin::Release(v);
    }
    response = Send<Id>(Send<Id>(rt.FindClass("NSHTTPURLResponse")->AsId(), "alloc"),
                        "initWithURL:statusCode:HTTPVersion:headerFields:", url, std::int64_t{200},
                        autoreleased(darwin::NewString("HTTP/1.1")), headers);
  } else {
    response = Send<Id>(rt.FindClass("NSURLResponse")->AsId(), "new");
    darwin::ObjectAt(response).SetValue("URL", url);
  }
  // Both branches give a +1 object, so one call here covers them.
  autoreleased(response);
  auto& r = darwin::Make<Object>(*rt.FindClass("WKNavigationResponse"));
  Id navResponse = autoreleased(r.AsId());
  r.SetValue("response", response);
  r.SetValue("canShowMIMEType", spec.canShowMIMEType);
  r.SetValue("forMainFrame", true);
  Id delegate = navigationDelegate(w);
  return decide([&](Id block) {
    tell(delegate, "webView:decidePolicyForNavigationResponse:decisionHandler:", web, navResponse,
         block);
  });
}

void PostMessage(Id web, std::string_view name, Id body, bool mainFrame) {
  WebViewObject& w = viewOf(web);
  Id controller = controllerOf(w);
  auto& c = darwin::ObjectAs<ControllerObject>(controller);
  // Looked up at delivery, because a message from a script waits in the queue and its handler may
  // have been removed in the meantime.
  auto it = std::ranges::find(c.handlers, std::string(name), &std::pair<std::string, Id>::first);
  if (it == c.handlers.end()) return;  // the page sees no such handler
  auto& m = darwin::Make<Object>(*darwin::GetRuntime().FindClass("WKScriptMessage"));
  Id message = autoreleased(m.AsId());
  Id n = autoreleased(darwin::NewString(name));
  m.SetValue("name", n);
  m.SetValue("body", body);
  m.SetValue("frameInfo", frameInfo(mainFrame, 0));
  m.SetValue("webView", web);
  Send<void>(it->second, "userContentController:didReceiveScriptMessage:", controller, message);
}

void PostMessage(Id web, std::string_view name, std::string_view body, bool mainFrame) {
  PostMessage(web, name, autoreleased(darwin::NewString(body)), mainFrame);
}

// Calls the delegate directly, without the queue and whether or not a load is under way.
// provisional picks between the two failure methods.
void FailNavigation(Id web, bool provisional, std::int64_t code, Id userInfo) {
  WebViewObject& w = viewOf(web);
  Id error = autoreleased(darwin::NewError("NSURLErrorDomain", code, userInfo));
  w.loading = false;
  tell(navigationDelegate(w),
       provisional ? "webView:didFailProvisionalNavigation:withError:"
                   : "webView:didFailNavigation:withError:",
       web, navigationObject(), error);
}

void Navigate(Id web, std::string_view url) {
  // Queues the load as a clicked link and runs the queue before returning, so the delegate calls
  // have been made by then. A document served by a scheme task may still be open.
  queueLoad(web, {.url = std::string(url), .type = kLinkActivated});
  RunPending();
}

// Returns what the delegate passed to the decision handler, or -1 when it has no such method or
// did not answer in time.
std::int64_t RequestMediaCapture(Id web, std::string_view protocol, std::string_view host,
                                 std::int64_t port, std::int64_t type) {
  WebViewObject& w = viewOf(web);
  auto& o = darwin::Make<Object>(*darwin::GetRuntime().FindClass("WKSecurityOrigin"));
  Id origin = autoreleased(o.AsId());
  o.SetValue("protocol", autoreleased(darwin::NewString(protocol)));
  o.SetValue("host", autoreleased(darwin::NewString(host)));
  o.SetValue("port", port);
  Id delegate = uiDelegate(w);
  return decide([&](Id block) {
    tell(delegate,
         "webView:requestMediaCapturePermissionForOrigin:initiatedByFrame:type:decisionHandler:",
         web, origin, frameInfo(true, 0), type, block);
  });
}

void SetTitle(Id web, std::string_view title) { setTitle(viewOf(web), title); }

void TerminateProcess(Id web) {
  tell(navigationDelegate(viewOf(web)), "webViewWebContentProcessDidTerminate:", web);
}

void ClosePage(Id web) { tell(uiDelegate(viewOf(web)), "webViewDidClose:", web); }

// In the order they were added; a path that was added twice appears twice.
std::vector<std::string> ObservedKeyPaths(Id web) {
  std::vector<std::string> paths;
  for (auto& [o, p] : viewOf(web).observers) paths.push_back(p);
  return paths;
}

// Returns 0 when no handler is registered for the scheme. Otherwise the id is not the caller's to
// release, as the view's task list holds the reference until the view goes.
Id StartSchemeTask(Id web, Id request) {
  WebViewObject& w = viewOf(web);
  std::string url = darwin::TextOf(Send<Id>(Send<Id>(request, "URL"), "absoluteString"));
  Id scheme = autoreleased(darwin::NewString(schemeOf(url)));
  Id handler = Send<Id>(configurationOf(w), "urlSchemeHandlerForURLScheme:", scheme);
  if (handler == 0) return 0;
  auto& t = darwin::Make<SchemeTaskObject>(*darwin::GetRuntime().FindClass("WKURLSchemeTask"));
  t.SetValue("request", request);
  t.web = web;
  // Added before the handler is called, so the task is already owned and listed when the handler
  // answers within its start method.
  w.tasks.push_back(t.AsId());
  Send<void>(handler, "webView:startURLSchemeTask:", web, t.AsId());
  return t.AsId();
}

void StopSchemeTask(Id web, Id task) {
  WebViewObject& w = viewOf(web);
  auto& t = darwin::ObjectAs<SchemeTaskObject>(task);
  std::string url =
      darwin::TextOf(Send<Id>(Send<Id>(t.Get<Word>("request"), "URL"), "absoluteString"));
  Id scheme = autoreleased(darwin::NewString(schemeOf(url)));
  Id handler = Send<Id>(configurationOf(w), "urlSchemeHandlerForURLScheme:", scheme);
  // Marked before the handler is told, so an answer sent from inside its stop method already
  // breaks the rule in checkOpen.
  t.record.stopped = true;
  Send<void>(handler, "webView:stopURLSchemeTask:", web, task);
}

// Ended tasks stay in the list too, so a test can still read their records.
std::vector<Id> SchemeTasks(Id web) { return viewOf(web).tasks; }

// Returns an answer object shared with the completion block. It can still be filled in after this
// returns, so a test can watch a program that answers a challenge later.
std::shared_ptr<const ChallengeAnswer> Challenge(Id web, const ChallengeSpec& spec) {
  darwin::Runtime& rt = darwin::GetRuntime();
  auto& space = darwin::Make<Object>(*rt.FindClass("NSURLProtectionSpace"));
  autoreleased(space.AsId());
  space.SetValue("host", autoreleased(darwin::NewString(spec.host)));
  space.SetValue("port", spec.port);
  space.SetValue("realm", autoreleased(darwin::NewString(spec.realm)));
  space.SetValue("authenticationMethod", autoreleased(darwin::NewString(spec.method)));
  space.SetValue("proxy", spec.proxy);
  space.SetValue("serverTrust", spec.serverTrust);
  auto& challenge = darwin::Make<Object>(*rt.FindClass("NSURLAuthenticationChallenge"));
  autoreleased(challenge.AsId());
  challenge.SetValue("protectionSpace", space.AsId());
  auto answer = std::make_shared<ChallengeAnswer>();
  Id block = darwin::MakeBlock<void(std::int64_t, Id)>([answer](std::int64_t d, Id credential) {
    answer->disposition = d;
    // The disposition is recorded in any case; withCredential, the user and the password are
    // touched only when a credential came along.
    if (credential == 0) return;
    answer->withCredential = true;
    Object& c = darwin::ObjectAt(credential);
    answer->user = darwin::TextOf(c.Get<Word>("user"));
    answer->password = darwin::TextOf(c.Get<Word>("password"));
  });
  tell(navigationDelegate(viewOf(web)),
       "webView:didReceiveAuthenticationChallenge:completionHandler:", web, challenge.AsId(),
       block);
  darwin::BlockRelease(block);
  return answer;
}

Id OpenWindow(Id web, std::string_view url, const WindowFeatures& features, bool userInitiated,
              Id* proposed) {
  WebViewObject& w = viewOf(web);
  darwin::Runtime& rt = darwin::GetRuntime();
  Id config = autoreleased(Send<Id>(configurationOf(w), "copy"));
  // Given out before the delegate is asked, so the caller can look at the configuration even when
  // no window is opened. It is autoreleased, so a caller that keeps it has to retain it.
  if (proposed != nullptr) *proposed = config;
  auto& f = darwin::Make<Object>(*rt.FindClass("WKWindowFeatures"));
  autoreleased(f.AsId());
  auto put = [&](std::string_view key, const std::optional<std::int64_t>& v) {
    // A feature the page did not name stays nil, which the program can tell from a zero.
    if (v) f.SetValue(key, autoreleased(darwin::NewNumber(*v)));
  };
  put("x", features.x);
  put("y", features.y);
  put("width", features.width);
  put("height", features.height);
  auto& a = darwin::Make<ActionObject>(*rt.FindClass("WKNavigationAction"));
  autoreleased(a.AsId());
  a.SetValue("request", autoreleased(darwin::NewUrlRequest(url, "", {}, 0, 0)));
  a.SetValue("navigationType", kLinkActivated);
  a.answersUserInitiated = true;
  a.SetValue("_isUserInitiated", userInitiated);
  Id delegate = uiDelegate(w);
  constexpr std::string_view kCreate =
      "webView:createWebViewWithConfiguration:forNavigationAction:windowFeatures:";
  // No delegate, or one without the method, gives 0, the same as a delegate that declines to make
  // a view.
  if (delegate == 0 || !darwin::Responds(delegate, kCreate)) return 0;
  return Send<Id>(delegate, kCreate, web, config, a.AsId(), f.AsId());
}

void SetSnapshot(Id web, Snapshot answer) { viewOf(web).snapshot = answer; }

// kind is 0 for the camera, 1 for the microphone and 2 for the display. Observers are called when
// the state changes.
void SetCaptureState(Id web, int kind, std::int64_t state) {
  setCapture(viewOf(web), static_cast<std::size_t>(kind), state);
}

// Plays a whole download in one call: the program receives it, names a destination, and hears that
// it finished or failed. Returns the destination, or an empty string when none was given.
std::string RunDownload(Id web, const DownloadSpec& spec) {
  WebViewObject& w = viewOf(web);
  darwin::Runtime& rt = darwin::GetRuntime();
  auto& d = darwin::Make<Object>(*rt.FindClass("WKDownload"));
  Id download = autoreleased(d.AsId());
  Id request = autoreleased(darwin::NewUrlRequest(spec.url, "", {}, 0, 0));
  d.SetValue("originalRequest", request);
  auto& a = darwin::Make<ActionObject>(*rt.FindClass("WKNavigationAction"));
  Id action = autoreleased(a.AsId());
  a.SetValue("request", request);
  tell(navigationDelegate(w), "webView:navigationAction:didBecomeDownload:", web, action, download);
  // Read only after the call above, since that is where the program gets the download and can set
  // its delegate.
  Id delegate = d.Get<Word>("delegate");
  if (delegate == 0) return "";
  auto destination = std::make_shared<std::string>();
  Id block = darwin::MakeBlock<void(Id)>([destination](Id url) {
    if (url != 0) *destination = darwin::TextOf(Send<Id>(url, "path"));
  });
  Id response = autoreleased(Send<Id>(rt.FindClass("NSURLResponse")->AsId(), "new"));
  tell(delegate,
       "download:decideDestinationUsingResponse:suggestedFilename:completionHandler:", download,
       response, autoreleased(darwin::NewString(spec.suggestedName)), block);
  darwin::BlockRelease(block);
  // The destination has to be given before the delegate method returns; otherwise the download
  // ends here without another call.
  if (destination->empty()) return "";
  if (spec.fail) {
    tell(delegate, "download:didFailWithError:resumeData:", download,
         newError("NSURLErrorDomain", -1005, "The network connection was lost."), Id{0});
    // The path is returned on failure as well, though nothing was written to it.
    return *destination;
  }
  // The stream is a temporary and closes at the end of this statement, so the complete file is on
  // disk when the delegate hears of the finish.
  std::ofstream(*destination, std::ios::binary | std::ios::trunc) << spec.content;
  tell(delegate, "downloadDidFinish:", download);
  return *destination;
}

// WebKit's own work around its context menu; counted for tests.
// A page takes keyboard focus, as WebKit's view does.
bool acceptsFocus(WebViewObject&) { return true; }

// Presses end on the page: the stand-in lays out no content to hit.
void pagePress(WebViewObject&, Id) {}

// The page's hover: whether it believes the pointer is over it, how many
// moves and exits it has seen, and where the last exit said the pointer went.
void pageHover(WebViewObject& v, Id) {
  v.SetValue("pointerInside", true);
  v.SetValue("pointerMoves", v.Get<std::int64_t>("pointerMoves") + 1);
}
void pageCursorUpdate(WebViewObject& v, Id) {
  v.SetValue("pointerMoves", v.Get<std::int64_t>("pointerMoves") + 1);
}
void pageExit(WebViewObject& v, Id event) {
  v.SetValue("pointerInside", false);
  v.SetValue("pointerExits", v.Get<std::int64_t>("pointerExits") + 1);
  v.SetValue("exitLocation", Send<darwin::CGPoint>(event, "locationInWindow"));
}

void willOpenMenu(WebViewObject& v, Id, Id) {
  v.SetValue("menusOpened", v.Get<std::int64_t>("menusOpened") + 1);
}
void didCloseMenu(WebViewObject& v, Id, Id) {
  v.SetValue("menusClosed", v.Get<std::int64_t>("menusClosed") + 1);
}

// Binds the functions above to their selectors. A read-only property cannot be set by the program,
// but the code here writes it by name with SetValue, so names such as those in kCaptureKeys have
// to match the ones given here.
void DefineWebView(darwin::Runtime& rt) {
  ClassBuilder<WebViewObject>(rt, "WKWebView", "NSView")
      .Property<Word>({.name = "configuration", .hold = Hold::Retain, .readOnly = true})
      .Property<Word>({.name = "navigationDelegate"})
      .Property<Word>({.name = "UIDelegate", .setter = "setUIDelegate:"})
      .Property<Word>({.name = "URL", .hold = Hold::Retain, .readOnly = true})
      .Property<Word>({.name = "title", .hold = Hold::Copy, .readOnly = true})
      .Property<Word>({.name = "customUserAgent", .hold = Hold::Copy})
      .Property<double>({.name = "pageZoom", .initial = 1})
      .Property<bool>({.name = "allowsBackForwardNavigationGestures"})
      .Property<bool>({.name = "allowsMagnification"})
      .Property<bool>({.name = "inspectable", .getter = "isInspectable"})
      .Property<bool>({.name = "drawsBackground", .initial = true, .readOnly = true})
      .Property<Word>({.name = "underPageBackgroundColor", .hold = Hold::Retain})
      .Property<bool>({.name = "_windowOcclusionDetectionEnabled",
                       .initial = true,
                       .setter = "_setWindowOcclusionDetectionEnabled:"})
      .Property<bool>({.name = "_isPlayingAudio", .readOnly = true})
      .Property<bool>({.name = "audioMuted", .getter = "_standinAudioMuted", .readOnly = true})
      .Property<std::int64_t>({.name = "cameraCaptureState", .readOnly = true})
      .Property<std::int64_t>({.name = "microphoneCaptureState", .readOnly = true})
      .Property<std::int64_t>({.name = "_displayCaptureState", .readOnly = true})
      .Property<std::int64_t>(
          {.name = "menusOpened", .getter = "_standinMenusOpened", .readOnly = true})
      .Property<std::int64_t>(
          {.name = "menusClosed", .getter = "_standinMenusClosed", .readOnly = true})
      .Method<&acceptsFocus>("acceptsFirstResponder")
      .Method<&pagePress>("mouseDown:")
      .Method<&pagePress>("rightMouseDown:")
      .Method<&pagePress>("otherMouseDown:")
      .Property<bool>(
          {.name = "pointerInside", .getter = "_standinPointerInside", .readOnly = true})
      .Property<std::int64_t>(
          {.name = "pointerMoves", .getter = "_standinPointerMoves", .readOnly = true})
      .Property<std::int64_t>(
          {.name = "pointerExits", .getter = "_standinPointerExits", .readOnly = true})
      .Property<darwin::CGPoint>(
          {.name = "exitLocation", .getter = "_standinExitLocation", .readOnly = true})
      .Method<&pageHover>("mouseMoved:")
      .Method<&pageHover>("mouseEntered:")
      .Method<&pageCursorUpdate>("cursorUpdate:")
      .Method<&pageExit>("mouseExited:")
      .Method<&willOpenMenu>("willOpenMenu:withEvent:")
      .Method<&didCloseMenu>("didCloseMenu:withEvent:")
      .Method<&setCameraCapture>("setCameraCaptureState:completionHandler:")
      .Method<&setMicrophoneCapture>("setMicrophoneCaptureState:completionHandler:")
      .Method<&setDisplayCapture>("_setDisplayCaptureState:completionHandler:")
      .Method<&mediaMutedState>("_mediaMutedState")
      .Method<&setPageMuted>("_setPageMuted:")
      .Method<&AnswersSelector>("respondsToSelector:")
      .Method<&initWithFrameConfiguration>("initWithFrame:configuration:")
      .Method<&loadRequest>("loadRequest:")
      .Method<&loadHTML>("loadHTMLString:baseURL:")
      .Method<&loadFile>("loadFileURL:allowingReadAccessToURL:")
      .Method<&reload>("reload")
      .Method<&reload>("reloadFromOrigin")
      .Method<&stopLoading>("stopLoading")
      .Method<&goBack>("goBack")
      .Method<&goForward>("goForward")
      .Method<&isLoading>("isLoading")
      .Method<&canGoBack>("canGoBack")
      .Method<&canGoForward>("canGoForward")
      .Method<&userAgent>("_userAgent")
      .Method<&evaluate>("evaluateJavaScript:completionHandler:")
      .Method<&evaluateInFrame>("evaluateJavaScript:inFrame:inContentWorld:completionHandler:")
      .Method<&callAsync>("callAsyncJavaScript:arguments:inFrame:inContentWorld:completionHandler:")
      .Property<darwin::CGPoint>({.name = "scrollPosition", .getter = "_standinScrollPosition"})
      .Property<darwin::CGPoint>({.name = "restoredScroll", .readOnly = true})
      .Method<&interactionState>("interactionState")
      .Method<&setInteractionState>("setInteractionState:")
      .Method<&backForwardList>("backForwardList")
      .Method<&printOperation>("printOperationWithPrintInfo:")
      .Method<&takeSnapshot>("takeSnapshotWithConfiguration:completionHandler:")
      .Method<&addObserver>("addObserver:forKeyPath:options:context:")
      .Method<&removeObserver>("removeObserver:forKeyPath:")
      .Method<&webSetValue>("setValue:forKey:");
}

}  // namespace standin::webkit
