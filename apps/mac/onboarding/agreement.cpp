/*
 * Decides whether the licence agreement must be shown, draws its screen and records the answer.
 * App::agreementNeeded asks the gate, whose first needed() reads the record from disk into a flag;
 * while it is true the caller draws agreementView, and the agree button there calls agree(), which
 * sets the flag and then writes the file. The flag is what opens the gate, so a failed write still
 * lets the user on until the next start.
 */
#include "apps/mac/onboarding/agreement.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <utility>

#include "apps/mac/config/distribution.h"
#include "apps/mac/config/preferences.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/atomic_write.h"
#include "base/files.h"
#include "base/unicode_space.h"
#include "orvo/app.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// A missing or relative home gives an empty path, and a gate with an empty path neither reads nor
// writes.
std::string defaultAgreementFile(const std::string& home) {
  if (home.empty() || home.front() != '/') return "";
  return prefFile(home, "agreement.json");
}

bool agreementGate::needed() {
  // A thread that arrives during the first read waits here until it is done, so it cannot see the
  // flag too early. Each early return leaves the flag as it was: an unreadable, oversized (over
  // 65536 bytes) or malformed record counts as not agreed. The read only ever sets the flag, so it
  // cannot undo an earlier agree().
  std::call_once(read_, [this] {
    if (path_.empty()) return;
    base::Result<std::string> text = base::ReadFileCapped(path_, 1 << 16);
    if (!text) return;
    // With exceptions off, text that is not JSON gives a discarded value, which fails the object
    // test below.
    nlohmann::json record = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!record.is_object()) return;
    auto version = record.find("version");
    if (version == record.end() || !version->is_string() || *version != kAgreementVersion) return;
    std::lock_guard<std::mutex> lock(mu_);
    agreed_ = true;
  });
  std::lock_guard<std::mutex> lock(mu_);
  return !agreed_;
}

base::Result<void> agreementGate::agree(base::TimePoint now) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    agreed_ = true;
  }
  if (path_.empty()) return {};
  int64_t at = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  nlohmann::json record = {{"version", kAgreementVersion}, {"at", at}};
  // Through a temporary file and a rename, which replaces a pipe or a link in
  // the record's place rather than opening it: a pipe would hold the UI
  // thread until a reader came, and a link would have its target overwritten
  // while needed() never follows it.
  return base::WritePreferenceFile(path_, record.dump() + "\n");
}

// The order matters: the pointer is tested before it is used, and a build without the agreement
// does not touch the record. agreementView uses the pointer untested, so call it only after this
// returned true.
bool App::agreementNeeded() { return built::agreement && agreement && agreement->needed(); }

void App::agreementView(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  std::string text = locales::AgreementText();
  size_t newline = text.find('\n');
  std::string title = text.substr(0, newline);
  // A text without a newline is all title and leaves the body empty.
  std::string rest =
      newline == std::string::npos ? "" : std::string(base::TrimSpace(text.substr(newline + 1)));
  ui::Column(ctx).Fill().Gap(16).Padding({40}).Background(p.ground).Children([&] {
    ui::Row(ctx).FillWidth().AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, title).Bold().FontSize(20).TextColor(p.inkStrong);
      ui::Spacer(ctx);
      firstScreenLanguage(ctx);
    });
    ui::Scroll(ctx)
        .FillWidth()
        .Grow(1)
        .Shrink(1)
        .MinHeight(0)
        .Background(p.card2)
        .Radius({8})
        .Border(1, p.line)
        .Children([&] {
          ui::Column(ctx).FillWidth().Padding({18}).Selectable().Children(
              [&] { ui::Text(ctx, rest).FontSize(13.5f).LineHeight(1.55f).TextColor(p.ink); });
        });
    ui::Row(ctx).FillWidth().Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Spacer(ctx);
      if (outlineButton(ctx, locales::AgreementDisagree()).Clicked()) {
        // Posted, so that the application does not quit in the middle of building this frame.
        orvo::App().post([] { orvo::App().Quit(); });
      }
      if (primaryButton(ctx, locales::AgreementAgree()).Clicked()) {
        if (base::Result<void> kept = agreement->agree(now()); !kept) {
          log.Info("agreement not recorded", "error", kept.error().Message());
        }
        stateChanged();
      }
    });
  });
}

}  // namespace kuvo::mac
