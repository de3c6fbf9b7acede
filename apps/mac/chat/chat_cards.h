#pragma once

// Approval, question and plan cards: the rounded panel an agent's request
// waits in, in the main chat, under it, and on the pages that show cards.
// App::cardView draws one; its answers go to the state model on background
// tasks, and the card shows the outcome or the failure on a later frame.
// Per-card view state (reason panel, picks, drafts) lives in App's maps
// under the card's key.
//
//   app.cardView(ctx, /*showHead=*/true, card, snap);
//
// Thread contract: approvalLines is pure, any thread; resultLine and the App
// members run on the UI thread inside a build pass.

#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/records.h"

namespace orvo::ui {
class Context;
}

namespace kuvo::mac {

// The lines of a shell command's detail, trailing blanks cut, blank lines
// dropped; ok is false when the card shows its preview instead.
struct approvalCommand {
  std::vector<std::string> lines;
  bool ok = false;
};
approvalCommand approvalLines(const appstate::Card& card);

// Whether a preview is long enough to fold: 6 line feeds or more than 360
// characters.
bool longPreview(std::string_view text);

// The settled outcome of a card on its panel.
void resultLine(const orvo::ui::Context& ctx, const std::string& text);

}  // namespace kuvo::mac
