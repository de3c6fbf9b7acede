#include "apps/mac/internal/appstate/records.h"

#include <fmt/format.h>

#include "apps/mac/locales/deferred.h"

namespace kuvo::appstate {

std::string Label(Connection connection) {
  switch (connection) {
    case Connection::Starting:
      return locales::Text(locales::Message("connectionStarting"));
    case Connection::Waiting:
      return locales::Text(locales::Message("connectionWaiting"));
    case Connection::Connecting:
      return locales::Text(locales::Message("connectionConnecting"));
    case Connection::Online:
      return locales::Text(locales::Message("connectionOnline"));
    case Connection::Reconnecting:
      return locales::Text(locales::Message("connectionReconnecting"));
    case Connection::Expired:
      return locales::Text(locales::Message("connectionExpired"));
    case Connection::Disabled:
      return locales::Text(locales::Message("connectionDisabled"));
    case Connection::Unpaired:
      break;
  }
  return locales::Text(locales::Message("connectionUnpaired"));
}

std::string Card::Key() const {
  if (Item.Target == "approval") return "a:" + Item.ID;
  return fmt::format("q:{}:{}", Item.ID, Item.Index.value_or(0));
}

}  // namespace kuvo::appstate
