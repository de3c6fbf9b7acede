// The feature pages: the question that keeps the engine's plug-in names,
// the feature rows of the navigation column, opening a feature as the main
// page or in the side pane, and telling its page when it is shown and hidden.

#include "apps/mac/plugins/feature_pages.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/plugins/side_pane.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// The wait after a failed plug-in question, so a build on every frame does not become a request on
// every frame.
constexpr base::Duration kAppsRetry = std::chrono::seconds(60);

}  // namespace

// followApps and appPane cut the first four characters off again, so the length of this prefix
// must change together with them.
std::string appSel(const std::string& name) { return "app:" + name; }

// The result points into the table, so it is good only as long as the table is not changed or
// moved.
const features::Feature* featureNamed(const std::vector<features::Feature>& table,
                                      const std::string& name) {
  for (const features::Feature& f : table) {
    if (f.Name == name) return &f;
  }
  return nullptr;
}

// Walks the table, not the names: a name without an entry drops out, a name reported twice gives
// one row, and the order does not depend on the engine. The pointers refer to the table passed in.
std::vector<const features::Feature*> shownFeatures(const std::vector<features::Feature>& table,
                                                    const std::vector<std::string>& names) {
  std::vector<const features::Feature*> out;
  for (const features::Feature& f : table) {
    if (std::find(names.begin(), names.end(), f.Name) != names.end()) out.push_back(&f);
  }
  return out;
}

// Features of the right pane are left out because they are toggled and never become the selection,
// so keyboard steps must not land on them.
std::vector<std::string> appSels(const std::vector<features::Feature>& table,
                                 const std::vector<std::string>& names, bool top) {
  std::vector<std::string> out;
  for (const features::Feature* f : shownFeatures(table, names)) {
    if (f->Top == top && !f->RightPane) out.push_back(appSel(f->Name));
  }
  return out;
}

// The first reported right-pane feature that can make a page gets the shortcut; an empty name
// means that none has it.
std::string App::sideShortcutFeature() const {
  for (const features::Feature* f : shownFeatures(featureList, names)) {
    if (f->RightPane && f->New) return f->Name;
  }
  return "";
}

// Runs in a build, so it must be cheap and safe to repeat: past the checks, at most one question
// is under way at a time.
void App::askApps(const appstate::Snapshot& snap) {
  const bool up = appstate::Online(snap.Connection);
  // Only the change from offline to online counts as a new link. It clears an earlier refusal and
  // any waiting time, but not busy: a question still running has to finish first.
  if (up && !apps.online) {
    apps.link++;
    apps.asked = false;
    apps.retryAt = {};
  }
  apps.online = up;
  if (apps.asked || apps.busy || !up || now() < apps.retryAt) return;
  apps.asked = true;
  apps.busy = true;
  // The link number travels with the question, so the answer can be matched to the connection it
  // was asked on. The names are changed only in uiUpdate, since this state belongs to the UI
  // thread.
  run([this, link = apps.link, ctx = context()] {
    base::Result<std::vector<std::string>> answer = state->PluginNames(ctx);
    uiUpdate([this, link, answer = std::move(answer)]() mutable {
      appsAnswered(link, std::move(answer));
    });
  });
}

void App::appsAnswered(int link, base::Result<std::vector<std::string>> answer) {
  apps.busy = false;
  // Asked on link 1 and answered on link 2, the names are dropped and the old ones stay; the next
  // askApps starts over.
  if (link != apps.link) {
    // Asked on a link that has gone since: ask the new one.
    apps.asked = false;
    return;
  }
  if (!answer) {
    // Returning with asked still true is what stops further questions until the next link clears
    // it.
    const zibapi::Error* engine = base::As<zibapi::Error>(answer.error());
    // An engine without plug-ins is not asked again until it comes back.
    if (engine != nullptr && engine->Status == 404) return;
    apps.asked = false;
    apps.retryAt = now() + kAppsRetry;
    return;
  }
  // Replaced only on success, so after a failure the rows already shown stay.
  names = std::move(*answer);
}

void App::appsGroup(const ui::Context& ctx, bool top, const appstate::Snapshot& snap) {
  // The column is drawn in two parts; asking from the lower one alone keeps it to one call for the
  // pair.
  if (!top) {
    askApps(snap);
    // A failed ask is retried in a build: the frame for it comes at its time
    // rather than with whatever else draws the window meanwhile.
    if (!apps.asked && apps.online && apps.retryAt > now()) ctx.After(apps.retryAt - now());
  }
  std::vector<const features::Feature*> rows;
  for (const features::Feature* f : shownFeatures(featureList, names)) {
    if (f->Top == top) rows.push_back(f);
  }
  if (rows.empty()) return;
  if (!top) navHeading(ctx, icons().list, locales::AppsGroup(), static_cast<int>(rows.size()));
  navGroup(ctx, [&] {
    for (size_t i = 0; i < rows.size(); i++) {
      if (i > 0) navRule(ctx);
      appRow(ctx, *rows[i]);
    }
  });
}

void App::appRow(const ui::Context& ctx, const features::Feature& f) {
  const palette& p = colors(ctx);
  const bool inSide = f.RightPane && side == f.Name;
  ui::Element row;
  // A right-pane row has no selection key, so it cannot use navRow and draws its own chosen and
  // hover backgrounds.
  if (f.RightPane) {
    row = ui::ButtonBase(ctx).FillWidth().Padding({10, 12});
    insetRing(row, 8);
    if (inSide) {
      row.Background(navChosen(p));
    } else if (row.Hovered()) {
      row.Background(p.card2);
    }
  } else {
    row = navRow(ctx, appSel(f.Name));
  }
  const std::string title = f.Title ? f.Title() : f.Name;
  row.Label(title);
  row.Children([&] {
    ui::Row(ctx).Gap(10).AlignItems(ui::kAlignCenter).Grow(1).Children([&] {
      navIcon(ctx, f.Icon, /*accent=*/false);
      ui::Column(ctx).Gap(2).Grow(1).Children([&] {
        ui::Text(ctx, title).FontSize(14).TextColor(p.ink);
        if (f.Detail) ui::Text(ctx, f.Detail()).FontSize(12.5f).TextColor(p.ink3).SingleLine();
      });
      if (sideShortcutFeature() == f.Name) shortcutChip(ctx, "⌘E");
      if (f.RightPane) {
        ui::Icon(ctx, &icons().panel)
            .FontSize(14)
            .TextColor(p.ink3)
            .Tooltip(inSide ? locales::AppsCloseHint() : locales::AppsOpensRight());
      }
    });
  });
  if (!row.Clicked()) return;
  if (f.RightPane) return toggleSide(f.Name);
  selectApp(f.Name);
}

void App::selectApp(const std::string& name) {
  const features::Feature* f = featureNamed(featureList, name);
  // Returns before leavePage, so opening the side pane leaves the main page as it is.
  if (f != nullptr && f->RightPane) return toggleSide(name);
  leavePage(appSel(name));
  if (std::shared_ptr<features::Page> page = appPage(name)) page->Shown();
  updateTray();
}

// Compares the selection with the feature last recorded, so it catches every way of leaving a
// page. With "lower" recorded and "highlights" selected, hideApp tells the page and clears the
// record; the new one is noted only after that.
void App::followApps() {
  if (!apps.shown.empty() && sel != appSel(apps.shown)) hideApp();
  if (sel.starts_with("app:")) apps.shown = sel.substr(4);
}

// Uses find, so hiding never makes a page. Clearing the name keeps a second call from sending
// Hidden twice, while the side pane is closed in either case.
void App::hideApp() {
  if (!apps.shown.empty()) {
    auto made = pages.find(apps.shown);
    if (made != pages.end() && made->second) made->second->Hidden();
    apps.shown.clear();
  }
  hideSide();
}

void App::appPane(const ui::Context& ctx) {
  // The min keeps substr in range when the selection is shorter than the prefix; the name is then
  // empty.
  const std::string name = sel.substr(std::min<size_t>(sel.size(), 4));
  auto made = pages.find(name);
  if (made == pages.end() || !made->second) {
    ui::Text(ctx, locales::AppsMissing()).Padding({24});
    return;
  }
  // View takes a context it may change, so it gets a copy.
  ui::Context inner = ctx;
  made->second->View(inner, featureColors(ctx));
}

}  // namespace kuvo::mac
