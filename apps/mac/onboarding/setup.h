#pragma once

// The first-run setup layout that stands in for the main window until the
// guide is done and the engine answered (App::setupShown, setupView), and
// the pairing view shown while this Mac is not a paired device
// (App::pairingView, ui_pairing.cpp). The rules both draw by are here.
//
// Thread contract: pure; any thread.

#include <string>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/firstrun/guide.h"

namespace kuvo::mac {

// What the setup card says; trouble and busy never hold together.
struct setupWords {
  std::string text;
  bool trouble = false;
  bool busy = false;
  bool operator==(const setupWords&) const = default;
};
setupWords setupStatus(bool signInFirst, const firstrun::Snapshot& g,
                       const appstate::Snapshot& snap);

// The line and the button of the pairing view, and of the connection block
// that ends the setup pane; an empty action draws the spinner instead.
struct pairingWords {
  std::string text;
  std::string action;
  bool operator==(const pairingWords&) const = default;
};
pairingWords pairingState(const appstate::Snapshot& snap);
pairingWords setupConnectState(const appstate::Snapshot& snap);

}  // namespace kuvo::mac
