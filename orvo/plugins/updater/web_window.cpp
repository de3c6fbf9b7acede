#include "orvo/plugins/updater/web_window.h"

#include <array>
#include <utility>

#include "base/base64.h"
#include "base/go.h"
#include "base/json.h"
#include "base/quote.h"
#include "base/random.h"
#include "base/std_log.h"
#include "orvo/app.h"
#include "orvo/system/shell.h"
#include "orvo/window/window.h"

namespace orvo::updater {

extern const char kPageTemplate[];

namespace {

BASE_DEFINE_ERROR(ErrNotUpdateWindow, "only the update window may call the updater");

std::string escapeHTML(std::string_view s) {
  std::string out;
  base::AppendHTMLEscaped(out, s);
  return out;
}

}  // namespace

std::string newPageView(const View& view) {
  std::string notes = markdown::HTML(view.Notes);
  if (notes.empty()) return frontend::viewJSON(view);
  std::string extra = ",\"notes\":";
  base::AppendJSONString(extra, notes);
  return frontend::viewJSON(view, extra);
}

std::string iconURL(const std::string& icon) {
  if (icon.empty()) return {};
  return "data:image/png;base64," + base::base64::Encode(icon, base::base64::kStd);
}

base::Result<std::string> page(const frontend::Texts& texts, const std::string& icon,
                               const View& view) {
  base::Result<std::string> random = base::RandomBytes(16);
  if (!random) return base::Fail(random.error());
  std::string nonce = base::base64::Encode(*random, base::base64::kStd);
  const std::array<std::pair<std::string_view, std::string>, 10> values = {{
      {"{{lang}}", escapeHTML(texts.Lang)},
      {"{{dir}}", texts.RTL ? "rtl" : "ltr"},
      {"{{background}}", "#ececec"},
      {"{{darkBackground}}", "#1e1e1e"},
      {"{{title}}", escapeHTML(texts.Title)},
      {"{{releaseNotes}}", escapeHTML(texts.ReleaseNotes)},
      {"{{automaticDownloads}}", escapeHTML(texts.AutomaticDownloads)},
      {"{{nonce}}", nonce},
      {"{{icon}}", icon},
      // The JSON writer escapes <, >, & and the line separators, so the view
      // can stand inside the script element.
      {"{{view}}", newPageView(view)},
  }};
  std::string_view tpl = kPageTemplate;
  std::string out;
  size_t i = 0;
  while (i < tpl.size()) {
    size_t open = tpl.find("{{", i);
    if (open == std::string_view::npos) break;
    out.append(tpl.substr(i, open - i));
    auto hit = std::find_if(values.begin(), values.end(), [&](const auto& v) {
      return tpl.substr(open, v.first.size()) == v.first;
    });
    if (hit == values.end()) {
      out += "{{";
      i = open + 2;
      continue;
    }
    out += hit->second;
    i = open + hit->first.size();
  }
  out.append(tpl.substr(std::min(i, tpl.size())));
  return out;
}

void refuseNavigation(NavigateEvent& e, const std::function<void(std::string)>& openOutside) {
  e.PreventDefault();
  if (e.UserInitiated && markdown::SafeURL(e.URL)) openOutside(e.URL);
}

void openWindow(const std::shared_ptr<frontend::Session>& s) {
  std::shared_ptr<orvo::Window> w = s->NewWindow(nullptr);
  if (!w || w->Page() == nullptr) {
    base::Print("updater: the update window has no page");
    return;
  }
  w->Page()->OnWillNavigate([](NavigateEvent& e) {
    refuseNavigation(e, [](std::string url) {
      base::Go([url = std::move(url)] {
        if (base::Result<void> opened = App().Shell().OpenExternal(url); !opened) {
          base::Printf("updater: cannot open a release-notes link: {}", opened.error());
        }
      });
    });
  });
  bool user = s->User();
  std::weak_ptr<orvo::Window> weak = w;
  w->OnReadyToShow([weak, user] {
    auto shown = weak.lock();
    if (!shown) return;
    frontend::show(windowOf(shown), user, frontend::appActivation());
  });
  auto [view, changed] = s->Current();
  base::Result<std::string> html = page(s->Texts(), iconURL(s->Icon()), view);
  if (!html) {
    base::Printf("updater: cannot make the update page: {}", html.error());
    w->Close();
    return;
  }
  w->Page()->LoadHTML(*html, "");
}

service::service(std::shared_ptr<updater> owner,
                 std::function<std::shared_ptr<orvo::Window>(const base::Context&)> caller)
    : u(std::move(owner)), caller_(caller ? std::move(caller) : CallerWindow) {}

base::Result<std::shared_ptr<session>> service::sessionFor(const base::Context& ctx) {
  std::shared_ptr<orvo::Window> calling = caller_(ctx);
  std::shared_ptr<session> s = u->current();
  if (!s || !calling) return base::Fail(ErrNotUpdateWindow());
  std::shared_ptr<sessionWindow> own = s->window();
  if (!own || own->framework() != calling) return base::Fail(ErrNotUpdateWindow());
  return s;
}

base::Error service::Watch(base::Context ctx, Channel<tsgen::RawJSON>* views) {
  base::Result<std::shared_ptr<session>> s = sessionFor(ctx);
  if (!s) return s.error();
  for (;;) {
    auto [view, changed] = (*s)->Current();
    // A failed send means the page closed the channel: the call ends quietly.
    if (views->Send(tsgen::RawJSON{newPageView(view)})) return {};
    frontend::waitEither(ctx, changed->done());
    if (ctx.Done()) return {};
  }
}

base::Error service::Fit(base::Context ctx, int64_t width, int64_t height) {
  base::Result<std::shared_ptr<session>> s = sessionFor(ctx);
  if (!s) return s.error();
  (*s)->Fit(static_cast<int>(std::clamp<int64_t>(width, 0, 1 << 20)),
            static_cast<int>(std::clamp<int64_t>(height, 0, 1 << 20)));
  return {};
}

base::Error service::Respond(base::Context ctx, int64_t prompt, std::string action,
                             bool automaticDownloads) {
  base::Result<std::shared_ptr<session>> s = sessionFor(ctx);
  if (!s) return s.error();
  if (prompt < 0 || prompt > INT32_MAX) return {};
  (*s)->Respond(static_cast<int>(prompt), action, automaticDownloads);
  return {};
}

boundValue serviceFor(const std::shared_ptr<updater>& u) {
  return ServiceValue(std::make_shared<service>(u), "service", Method("Watch", &service::Watch),
                      Method("Fit", &service::Fit), Method("Respond", &service::Respond));
}

orvo::Plugin Plugin() { return newPlugin({}, openWindow); }

}  // namespace orvo::updater
