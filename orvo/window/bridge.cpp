/*
 * Carries messages between a window and the page it shows, evaluates scripts there, and sizes the
 * window to its page. Outgoing messages gather in an outbox, and one posted flush hands them to
 * the page as a single script; events sent with hold wait until the page reports its DOM ready.
 * Incoming text must begin with the window's secret; calls then go to handleCall and the other
 * kinds are told apart by their "t" member. The queue lives in the window's page state under
 * outMu, while the user scripts kept there are rebuilt whenever something written into them
 * changes.
 */
#include <cmath>
#include <utility>

#include "base/json.h"
#include "base/json_read.h"
#include "base/quote.h"
#include "base/std_log.h"
#include "orvo/app.h"
#include "orvo/internal/bridge/config.h"
#include "orvo/internal/platform/flyout.h"
#include "orvo/internal/platform/services.h"
#include "orvo/locale.h"
#include "orvo/system/color.h"
#include "orvo/system/theme.h"
#include "orvo/window/channel_impl.h"
#include "orvo/window/ipc.h"
#include "orvo/window/page.h"
#include "orvo/window/registry.h"
#include "orvo/window/window.h"

namespace orvo {

// [SECTION] Constants

namespace {

// An untrusted page's messages are small; anything longer is dropped unread.
constexpr size_t kUntrustedMessageLimit = 4096;
// Events held for a page that is not ready yet; the oldest go first.
constexpr size_t kHeldLimit = 1024;
// Calls are told by these exact first bytes, without parsing, so the sender must write "t" first.
// A call with its members in another order would be read as an inbound and match no branch.
constexpr std::string_view kCallPrefix = R"({"t":"call",)";

// What every message other than a call carries; all members optional.
struct inbound {
  // Message kinds share these members: x and y place a drop or a context menu, c, k and n name a
  // channel and its acknowledgement, v holds a theme colour, and w, h, sw and sh a content size
  // with its scrollbars.
  std::string t;
  double x = 0, y = 0;
  int64_t c = 0;
  std::string k;
  int64_t n = 0;
  std::string v;
  double w = 0, h = 0, sw = 0, sh = 0;
  // A context-menu target.
  bool e = false;
  std::string s, l, lt, i, m;
};

base::Result<inbound> readInbound(std::string_view body) {
  base::Result<base::Json> doc = base::ParseJSON(body);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object()) return base::Fail(base::Errorf("json: cannot unmarshal into inbound"));
  inbound in;
  // The list is built in full before the loop starts, so all the reads have run by the time the
  // first failure, in list order, is returned.
  for (base::Result<base::Presence> r :
       {base::Read(*doc, "t", in.t), base::Read(*doc, "x", in.x), base::Read(*doc, "y", in.y),
        base::Read(*doc, "c", in.c), base::Read(*doc, "k", in.k), base::Read(*doc, "n", in.n),
        base::Read(*doc, "v", in.v), base::Read(*doc, "w", in.w), base::Read(*doc, "h", in.h),
        base::Read(*doc, "sw", in.sw), base::Read(*doc, "sh", in.sh), base::Read(*doc, "e", in.e),
        base::Read(*doc, "s", in.s), base::Read(*doc, "l", in.l), base::Read(*doc, "lt", in.lt),
        base::Read(*doc, "i", in.i), base::Read(*doc, "m", in.m)}) {
    if (!r) return base::Fail(r.error());
  }
  return in;
}

std::string direction() { return App().locale().appRightToLeft() ? "rtl" : "ltr"; }

std::string shownLocale() {
  std::shared_ptr<const ShownLocale> shown = App().locale().shownLocale();
  return shown != nullptr ? shown->locale : "";
}

}  // namespace

// [SECTION] Scripts

std::string bridgeScript(Window& w) {
  // These values are fixed in the script's text, so a change of locale, direction or fit zoom
  // needs the script built again, as pagesLocaleChanged and zoomChanged do.
  bridge::Config config{.Platform = "darwin",
                        .WindowID = w.ID(),
                        .Version = bridge::FrameworkVersion(),
                        .Secret = w.secret(),
                        .Locale = shownLocale(),
                        .Dir = direction()};
  if (const std::optional<fitContent>& fit = w.ps().fit) {
    config.Fit = bridge::FitLimits(fit->min.Width, fit->min.Height, fit->max.Width, fit->max.Height,
                                   fit->zoom);
  }
  return bridge::Script(config);
}

std::string preferencesScript() {
  // The test of window.__orvo makes the script do nothing in a document that has no bridge.
  return "window.__orvo&&window.__orvo.receive({\"t\":\"event\",\"n\":\"orvo:preferences\",\"p\":" +
         App().Theme().Preferences().MarshalJSON() + "});";
}

std::vector<platform::UserScript> pageScripts(Window& w) {
  // The order matters: the preferences script calls what the bridge script sets up, and
  // sendPreferences replaces the entry at index 1. Anything new belongs after these two.
  std::vector<platform::UserScript> scripts = {{.Source = bridgeScript(w)},
                                               {.Source = preferencesScript()}};
  if (!w.preload().empty())
    scripts.push_back({.Source = w.preload(), .AllFrames = w.preloadAllFrames()});
  return scripts;
}

// [SECTION] The outgoing queue

message eventMessage(std::string_view name, std::string payload) {
  // The payload must already be JSON, as it is pasted in unescaped. The name "orvo:window-active"
  // with payload "true" becomes {"t":"event","n":"orvo:window-active","p":true}.
  std::string head = R"({"t":"event","n":)";
  base::AppendJSONString(head, name, base::EscapeHTML::No);
  head += R"(,"p":)";
  return {.head = std::move(head), .value = std::move(payload), .tail = "}"};
}

void enqueue(Window& w, message m, bool hold) {
  if (w.showsContent()) return;
  pageState& ps = w.ps();
  bool pending;
  {
    std::lock_guard<std::mutex> lock(ps.outMu);
    // Checked under the same lock under which domReady empties the held queue, so an event cannot
    // slip into that queue after it was emptied.
    if (hold && !ps.domReady) {
      if (ps.held.size() >= kHeldLimit) ps.held.pop_front();
      ps.held.push_back(std::move(m));
      return;
    }
    ps.outbox.push_back(std::move(m));
    // Only the message that turns flushing on posts a flush. Three messages queued before it runs
    // cost one post and one script.
    pending = ps.flushing;
    ps.flushing = true;
  }
  if (pending) return;
  // The task holds the window weakly, so a waiting flush does not keep it alive.
  App().post([weak = w.weak_from_this()] {
    if (std::shared_ptr<Window> live = weak.lock()) flush(*live);
  });
}

void flush(Window& w) {
  pageState& ps = w.ps();
  std::vector<message> taken;
  {
    std::lock_guard<std::mutex> lock(ps.outMu);
    taken.swap(ps.outbox);
    // The outbox takes over the spare buffer, so senders can go on while the batch is built
    // without the lock. Clearing flushing in the same locked step makes a later message post a
    // flush of its own.
    ps.outbox.swap(ps.spare);
    ps.flushing = false;
  }
  // Without a native window the taken messages are dropped, not put back.
  if (w.native() != nullptr && !taken.empty()) {
    // Room for the surrounding call, plus one byte for each message's comma, so that the batch is
    // built without growing.
    size_t size = 64;
    for (const message& m : taken) size += m.len() + 1;
    std::string batch;
    batch.reserve(size);
    batch += "__orvo.receive([";
    for (size_t i = 0; i < taken.size(); ++i) {
      if (i > 0) batch += ',';
      batch += taken[i].head;
      batch += taken[i].value;
      batch += taken[i].tail;
    }
    batch += "])";
    w.native()->Eval(batch);
  }
  // Clearing keeps the vector's capacity, and the larger buffer is kept as the spare for the next
  // round.
  taken.clear();
  std::lock_guard<std::mutex> lock(ps.outMu);
  if (ps.spare.capacity() < taken.capacity()) ps.spare.swap(taken);
}

// [SECTION] Events

void sendLocale(Window& w) {
  if (w.showsContent() || w.native() == nullptr) return;
  enqueue(
      w,
      eventMessage("orvo:locale", bridge::LocaleJSON({.Tag = shownLocale(), .Dir = direction()})),
      /*hold=*/true);
}

void sendTitleBar(Window& w) {
  if (w.showsContent() || !w.hasHiddenTitleBar() || w.native() == nullptr) return;
  // The geometry depends on the page zoom as well as on the native title bar, which is why
  // zoomChanged sends it again.
  bridge::TitleBar bar = bridge::TitleBarAt(w.native()->TitleBar(), w.native()->Zoom());
  enqueue(w, eventMessage("orvo:title-bar", bridge::TitleBarJSON(bar)), /*hold=*/true);
}

void sendActive(Window& w) {
  if (w.showsContent()) return;
  enqueue(w, eventMessage("orvo:window-active", w.isActive() ? "true" : "false"), /*hold=*/true);
}

void sendPreferences(Window& w, const std::string& preferencesJSON, const std::string& script) {
  if (w.showsContent() || w.native() == nullptr) return;
  pageState& ps = w.ps();
  // The stored script doubles as a record of what was last sent; equal text means that nothing
  // changed, and neither the scripts nor the page are touched.
  if (ps.userScripts.size() < 2 || ps.userScripts[1].Source == script) return;
  // Both routes are needed: the replaced script serves documents loaded later, the event the one
  // already showing.
  std::vector<platform::UserScript> scripts = ps.userScripts;
  scripts[1].Source = script;
  ps.userScripts = scripts;
  w.native()->SetUserScripts(scripts);
  enqueue(w, eventMessage("orvo:preferences", preferencesJSON), /*hold=*/true);
}

void sendAllPreferences() {
  std::string json = App().Theme().Preferences().MarshalJSON();
  std::string script = preferencesScript();
  for (const std::shared_ptr<Window>& w : pageWindows()) sendPreferences(*w, json, script);
}

void pagesLocaleChanged() {
  std::string payload = bridge::LocaleJSON({.Tag = shownLocale(), .Dir = direction()});
  for (const std::shared_ptr<Window>& w : pageWindows()) {
    if (w->showsContent() || w->native() == nullptr) continue;
    w->ps().userScripts = pageScripts(*w);
    w->native()->SetUserScripts(w->ps().userScripts);
    enqueue(*w, eventMessage("orvo:locale", payload), /*hold=*/true);
  }
}

void zoomChanged(Window& w) {
  sendTitleBar(w);
  std::optional<fitContent>& fit = w.ps().fit;
  if (!fit || w.native() == nullptr) return;
  // The zoom must be stored before pageScripts runs, because bridgeScript reads it from the fit.
  fit->zoom = w.native()->Zoom();
  w.ps().userScripts = pageScripts(w);
  w.native()->SetUserScripts(w.ps().userScripts);
  bridge::FitContent limits = bridge::FitLimits(fit->min.Width, fit->min.Height, fit->max.Width,
                                                fit->max.Height, fit->zoom);
  enqueue(w, eventMessage("orvo:fit-content", bridge::FitContentJSON(limits)), /*hold=*/true);
  // The page's last reported size is in CSS pixels, so the same numbers give another window size
  // at the new zoom. Before the first report there is nothing to fit.
  if (fit->told) {
    contentSize c = fit->content;
    fitContentSize(w, c.Width, c.Height, c.Scrollbar, c.HorizontalScrollbar);
  }
}

// [SECTION] Intake

namespace {

void domReady(Window& w) {
  pageState& ps = w.ps();
  {
    std::lock_guard<std::mutex> lock(ps.outMu);
    ps.domReady = true;
    // Held events go out in the order they came, ahead of the title bar and locale sent below, so
    // the current values arrive last.
    for (message& m : ps.held) ps.outbox.push_back(std::move(m));
    ps.held.clear();
  }
  sendTitleBar(w);
  sendLocale(w);
  if (!w.isActive()) sendActive(w);
  // Flushes directly instead of waiting for the posted task, so the page has its events before the
  // DOM-ready listeners run and the window is made ready to show. A flush posted meanwhile finds
  // only what was queued since.
  flush(w);
  w.onDOMReady.fire();
  w.readyToShow();
}

}  // namespace

void handleMessage(Window& w, const std::string& text) {
  if (w.isUntrusted() && text.size() > kUntrustedMessageLimit) return;
  if (!text.starts_with(w.secret())) return;
  // The body is a view into text and lives no longer than it does; that is why the call started
  // below copies it.
  std::string_view body = std::string_view(text).substr(w.secret().size());
  if (body.size() > kCallPrefix.size() && body.starts_with(kCallPrefix)) {
    if (w.isUntrusted()) {
      handleCall(w, base::Background(), body, /*trusted=*/false);
      return;
    }
    base::Context ctx;
    {
      std::lock_guard<std::mutex> lock(w.ps().mu);
      ctx = w.ps().pageCtx;
    }
    // The call gets a strong reference to the window and a context copied under the lock, so it
    // stays tied to the page that made it even if the window's page context is replaced while it
    // runs.
    base::Go([self = w.shared_from_this(), ctx, call = std::string(body),
              trusted = w.ps().trusted.load()] { handleCall(*self, ctx, call, trusted); });
    return;
  }
  base::Result<inbound> in = readInbound(body);
  // A body that cannot be read is dropped without an answer, and so is a kind that no branch below
  // knows.
  if (!in) return;
  if (in->t == "drag") {
    if (!w.isUntrusted() && w.native() != nullptr) w.native()->StartDrag();
  } else if (in->t == "dblclick") {
    if (!w.isUntrusted() && w.native() != nullptr) w.native()->TitleBarDoubleClicked();
  } else if (in->t == "drop") {
    // The page supplies only the position; the files come from the native window.
    if (w.native() != nullptr) w.filesDropped(w.native()->DroppedFiles(), in->x, in->y);
  } else if (in->t == "escape") {
    w.escape();
  } else if (in->t == "dom-ready") {
    domReady(w);
  } else if (in->t == "chan-ack") {
    if (std::shared_ptr<channel> ch = findChannel(w, in->c, in->k)) ch->ack(in->n);
  } else if (in->t == "chan-close") {
    pageClosedChannel(w, in->c, in->k);
  } else if (in->t == "theme-color") {
    // An empty or unreadable colour is passed on as no colour, so the page can also take its
    // colour back.
    std::optional<platform::Color> color;
    if (!in->v.empty()) {
      if (base::Result<platform::Color> parsed = parseColor(in->v)) color = *parsed;
    }
    themeColorChanged(w, color);
  } else if (in->t == "content-size") {
    fitContentSize(w, in->w, in->h, in->sw, in->sh);
  } else if (in->t == "context-menu") {
    contextTargetReported(w, pageContextTarget{.target = {.LinkURL = in->l,
                                                          .LinkText = in->lt,
                                                          .ImageURL = in->i,
                                                          .MediaURL = in->m,
                                                          .SelectionText = in->s,
                                                          .Editable = in->e},
                                               .X = in->x,
                                               .Y = in->y});
  }
}

// [SECTION] Evaluation

namespace {

struct evalOutcome {
  std::string text;
  base::Error err;
};

// Success and failure both come back as JSON text, {"ok":true,"v":...} or {"ok":false,"e":...}.
// The line breaks around the script keep a closing // comment in it from swallowing the bracket
// that follows.
constexpr std::string_view kExpressionWrapper =
    "try{return JSON.stringify({ok:true,v:await(\n{}\n)})}catch(e){return "
    "JSON.stringify({ok:false,e:String(e&&e.message||e)})}";
// Here the value is whatever the script returns: "let a = 1; return a" is no expression, but works
// as the body of this function.
constexpr std::string_view kStatementWrapper =
    "try{return JSON.stringify({ok:true,v:await(async()=>{\n{}\n})()})}catch(e){return "
    "JSON.stringify({ok:false,e:String(e&&e.message||e)})}";

std::string wrap(std::string_view wrapper, std::string_view script) {
  // Only the wrapper is searched, so a {} inside the script stays as written.
  size_t at = wrapper.find("{}");
  std::string out(wrapper.substr(0, at));
  out += script;
  out += wrapper.substr(at + 2);
  return out;
}

// Lets "1 + 1;" pass as an expression, since a semicolon inside await( ) would be a syntax error.
std::string_view stripTrailing(std::string_view script) {
  while (!script.empty() &&
         std::string_view(" \t\r\n;").find(script.back()) != std::string_view::npos)
    script.remove_suffix(1);
  return script;
}

}  // namespace

base::Error NewEvalError(std::string message) {
  // The text is built first because the next line moves the message away.
  std::string text = "orvo: javascript error: " + message;
  return base::Error::WithPayload(EvalError{.Message = std::move(message)}, std::move(text));
}

base::Result<std::string> evalJSON(Window& w, const base::Context& ctx, std::string script) {
  if (w.showsContent()) return base::Fail(ErrNotWebPage());
  Completion<evalOutcome> done;
  // The context's end, the window's closing and the script's result all deliver to the same
  // completion, so the await below ends on any of them.
  std::function<bool()> unhook =
      ctx.AfterDone([done, ctx] { deliver(done, evalOutcome{.err = ctx.Err()}); });
  Unsubscribe closedListener;
  bool started = false;
  // The lambda writes to locals by reference, so run must have called it, or given up on it, by
  // the time it returns. If started is still false, there was no window to run on.
  w.run([&](platform::Window& native) {
    started = true;
    if (App().loop().stopped()) {
      deliver(done, evalOutcome{.err = ErrEventLoopStopped()});
      return;
    }
    // Added before the script starts, so that closing the window during the evaluation ends the
    // wait.
    closedListener =
        w.onClosed.add([done] { deliver(done, evalOutcome{.err = ErrWindowDestroyed()}); });
    native.CallAsyncFunction(
        wrap(kExpressionWrapper, stripTrailing(script)),
        [done, weak = w.weak_from_this(), script](std::string result, base::Error err) {
          if (!err) {
            deliver(done, evalOutcome{.text = std::move(result)});
            return;
          }
          std::string text = err.Message();
          // A syntax error here means that the wrapped text did not parse and nothing ran, so a
          // second try as statements cannot repeat side effects. Errors thrown while running are
          // caught by the wrapper and do not come this way.
          if (text.size() <= 10 || !text.starts_with("SyntaxError")) {
            deliver(done, evalOutcome{.err = err});
            return;
          }
          App().post([done, weak, script] {
            // The window may have gone between the post and this task, so it is looked up again.
            std::shared_ptr<Window> live = weak.lock();
            if (live == nullptr || live->native() == nullptr) {
              deliver(done, evalOutcome{.err = ErrWindowDestroyed()});
              return;
            }
            live->native()->CallAsyncFunction(wrap(kStatementWrapper, script),
                                              [done](std::string result, base::Error err) {
                                                deliver(done, evalOutcome{std::move(result), err});
                                              });
          });
        });
  });
  if (!started) {
    unhook();
    return base::Fail(ErrWindowDestroyed());
  }
  evalOutcome outcome = await(done);
  if (closedListener) closedListener();
  unhook();
  if (outcome.err) return base::Fail(outcome.err);
  base::Result<base::Json> doc = base::ParseJSON(outcome.text);
  bool ok = false;
  std::string message;
  base::Result<void> read = [&]() -> base::Result<void> {
    if (!doc) return base::Fail(doc.error());
    if (!doc->is_object())
      return base::Fail(
          base::Errorf("json: cannot unmarshal {} into evalResult", doc->type_name()));
    if (base::Result<base::Presence> r = base::Read(*doc, "ok", ok); !r)
      return base::Fail(r.error());
    if (base::Result<base::Presence> r = base::Read(*doc, "e", message); !r)
      return base::Fail(r.error());
    return base::Ok();
  }();
  if (!read) {
    return base::Fail(
        base::Error::Wrapping(fmt::format("orvo: unexpected eval result {}: {}",
                                          base::Quote(outcome.text), read.error().Message()),
                              read.error()));
  }
  if (!ok) return base::Fail(NewEvalError(message));
  const base::Json* v = base::Member(*doc, "v");
  // JSON.stringify leaves out an undefined value, so a script without a result gives an empty
  // string, while one that yields null gives "null".
  if (v == nullptr) return std::string();
  base::Result<std::string> text = base::EncodeJSON(*v, {.escape_html = base::EscapeHTML::No});
  if (!text) return base::Fail(text.error());
  return *text;
}

// [SECTION] Find in page

base::Result<FindResult> Page::FindInPage(std::string_view text, const FindOptions& options) {
  std::string script = "window.__orvo.find(";
  base::AppendJSONString(script, text, base::EscapeHTML::Yes);
  // The pieces must stay in this order, since the first opens the object and the last closes both
  // it and the call. Searching "a" with only MatchCase set gives window.__orvo.find("a",
  // {"matchCase":true,"backward":false,"next":false}).
  script += options.MatchCase ? R"(, {"matchCase":true,)" : R"(, {"matchCase":false,)";
  script += options.Backward ? R"("backward":true,)" : R"("backward":false,)";
  script += options.FindNext ? R"("next":true}))" : R"("next":false}))";
  auto failed = [](const base::Error& err) {
    return base::Fail(base::Wrap(err, "orvo: finding in the page"));
  };
  base::Result<FindResult> result = EvalAs<FindResult>(script);
  if (!result) return failed(result.error());
  return result;
}

void Page::StopFindInPage() {
  if (w_.showsContent()) return;
  App().post([weak = w_.weak_from_this()] {
    std::shared_ptr<Window> live = weak.lock();
    if (live != nullptr && live->native() != nullptr)
      live->native()->Eval("window.__orvo && window.__orvo.stopFind()");
  });
}

// [SECTION] Fitting the window to its page

std::optional<platform::Size> fitContent::fit(double limitHeight, double width, double height,
                                              double scrollbar, double horizontalScrollbar,
                                              double pageZoom) const {
  if (std::isnan(width) || std::isnan(height) || width < 0 || height < 0) return std::nullopt;
  double z = pageZoom > 0 ? pageZoom : 1;
  double maxHeight = max.Height;
  // Zero means no limit for either value, and otherwise the smaller wins: a maximum of 800 with a
  // limit of 600 gives 600, and so does no maximum with that limit.
  if (limitHeight > 0 && (max.Height == 0 || limitHeight < max.Height)) maxHeight = limitHeight;
  auto units = [z](double css) {
    // Rounds up, but lets a tiny excess go: at zoom 1, 100.005 gives 100 and 100.5 gives 101. The
    // upper cap keeps the conversion to int in range, and an empty page still gets 1.
    double v = std::ceil(std::min(z * css, 65536.0) - 0.0078125);
    return static_cast<int>(std::max(v, 1.0));
  };
  int natural = units(height + std::max(horizontalScrollbar, 0.0));
  int h = std::max(natural, min.Height);
  // The maximum is applied after the minimum and so wins when they conflict: a minimum of 600 with
  // a maximum of 400 gives 400.
  if (maxHeight > 0) h = std::min(h, static_cast<int>(maxHeight));
  // A page cut short in height scrolls, and its scrollbar takes width. At zoom 1, a page 300 wide
  // and 900 high with a scrollbar of 15 and a maximum height of 600 asks for 315 by 600, width
  // limits aside.
  if (h < natural) width += std::max(scrollbar, 0.0);
  int wUnits = std::max(units(width), min.Width);
  if (max.Width > 0) wUnits = std::min(wUnits, max.Width);
  return platform::Size{.Width = wUnits, .Height = h};
}

void fitContentSize(Window& w, double width, double height, double scrollbar,
                    double horizontalScrollbar) {
  std::optional<fitContent>& fit = w.ps().fit;
  platform::Window* native = w.native();
  if (!fit || native == nullptr) return;
  platform::Rect frame = native->Bounds();
  platform::Rect content = native->ContentBounds();
  platform::Rect work;
  if (platform::Screen* screen = App().backend().Screen())
    work = platform::WorkAreaFor(frame, screen->Displays());
  double limitWidth = 0, limitHeight = 0;
  if (work.Width > 0 && work.Height > 0) {
    // The frame's own share is taken off the work area: content 600 high in a frame of 628 on a
    // work area of 900 leaves 872. Without a known work area both limits stay 0, meaning none.
    limitWidth = std::max(content.Width + work.Width - frame.Width, 1);
    limitHeight = std::max(content.Height + work.Height - frame.Height, 1);
  }
  std::optional<platform::Size> size =
      fit->fit(limitHeight, width, height, scrollbar, horizontalScrollbar, native->Zoom());
  if (!size) return;
  // Remembered before the returns below, so zoomChanged can fit again even when this report does
  // not resize the window.
  fit->content = {width, height, scrollbar, horizontalScrollbar};
  fit->told = true;
  int targetW = size->Width;
  if (limitWidth > 0) targetW = std::min(targetW, static_cast<int>(limitWidth));
  platform::Size next{.Width = targetW, .Height = size->Height};
  // Compared with the last fitted size, not the present one, so a repeated report does not undo a
  // resize made since.
  if (next == fit->size) return;
  // Returns before the new size is recorded, so the same report coming after the window is
  // restored still takes effect.
  if (native->IsMaximized() || native->IsFullScreen()) return;
  platform::Size previous = fit->size;
  fit->size = next;
  // Only a dimension whose fitted value changed is applied. If the fit goes from 400 by 300 to 400
  // by 350 while the content is 500 wide, the window becomes 500 by 350.
  int wantW = next.Width != previous.Width ? next.Width : content.Width;
  int wantH = next.Height != previous.Height ? next.Height : content.Height;
  if (wantW == content.Width && wantH == content.Height) return;
  native->SetContentBounds({.X = content.X, .Y = content.Y, .Width = wantW, .Height = wantH});
}

}  // namespace orvo
