/*
 * Gives a connection state its localised name and a pending card the text key that identifies it.
 */
#include "apps/mac/internal/appstate/records.h"

#include <fmt/format.h>

#include "apps/mac/locales/messages.h"

namespace kuvo::appstate {

std::string Label(Connection connection) {
  switch (connection) {
    case Connection::Starting:
      return locales::ConnectionStarting();
    case Connection::Waiting:
      return locales::ConnectionWaiting();
    case Connection::Connecting:
      return locales::ConnectionConnecting();
    case Connection::Online:
      return locales::ConnectionOnline();
    case Connection::Reconnecting:
      return locales::ConnectionReconnecting();
    case Connection::Expired:
      return locales::ConnectionExpired();
    case Connection::Disabled:
      return locales::ConnectionDisabled();
    // Leaves the switch for the return below, which values outside the enum reach too.
    case Connection::Unpaired:
      break;
  }
  return locales::ConnectionUnpaired();
}

// The prefix keeps an approval and a question with one ID apart. A question "7" without an index
// and one with index 0 both give "q:7:0".
std::string Card::Key() const {
  if (Item.Target == "approval") return "a:" + Item.ID;
  return fmt::format("q:{}:{}", Item.ID, Item.Index.value_or(0));
}

}  // namespace kuvo::appstate
