#pragma once

// What other parts of the application build and the shell calls: the plain
// functions of the pages, menus, notifications and dialogs, and the account
// state's entry points (built in cloud_account.cpp). The members of App that those
// parts write are declared in app.h. Every one of them is defined in
// hooks.cpp until its part lands and replaces that definition; there each
// says once on the standard logger that it is not built ("kuvo: X is not
// built in this version") and gives what the shell does without that part:
// no guide, defaults kept, an empty view slot.
//
// The optional objects (the log store of applog, the guide, the account
// state) are pointers that tests fill with doubles or leave null; a test sees which plain hooks
// were reached through setAbsentObserver.
//
// Thread contract: absent and setAbsentObserver are safe on any thread; each
// hook keeps the thread rule of the operation it stands for.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/chat/completion.h"
#include "apps/mac/internal/applog/logs.h"
#include "apps/mac/internal/applog/startup.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/firstrun/guide.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "base/log.h"

namespace kuvo::cloud {
class Blob;
}

namespace kuvo::mac {

// The account client state (cloud_state.h).
class cloudState;

// The account-session store.
std::shared_ptr<cloud::Blob> cloudBlob();
// The account client state over blob, its nodes from the environment or the
// build (an invalid list leaves an error for the sign-in views).
std::shared_ptr<cloudState> newCloudState(std::shared_ptr<cloud::Blob> blob);
// The device-key generator that shares the account device's key; empty: the
// state model's own.
std::function<base::Result<zibapi::DeviceKey>()> cloudKey(std::shared_ptr<cloud::Blob> blob);
// This Mac's name as the engine and the account service see it.
std::string deviceName();
// This Mac's region for the account service and the mirrors: "cn", "intl",
// or empty when unknown.
std::string macRegion();

// The task id, or the agent session id, a clicked notification names.
std::optional<int64_t> notifiedTask(std::string_view id);
std::optional<std::string> notifiedSession(std::string_view id);
// Forgets the application's notifications and removes the delivered ones.
void clearNotifications();

// Registers the updater's plug-in with the framework.
[[nodiscard]] base::Result<void> useUpdaterPlugin();

// The error of an operation whose part is not built: "<what> is not built in
// this version".
base::Error notBuilt(std::string_view what);

// Says once per name, on the standard logger, that a part is not built;
// detail (an argument of the call) goes only to the test observer.
void absent(std::string_view member, std::string_view detail = {});

// For tests: while an observer is set, every reach of an absent part goes to
// it ("member" or "member detail") instead of the standard logger. Returns
// the observer it replaces; an empty one restores the standard logger.
using absentObserver = std::function<void(std::string_view reached)>;
absentObserver setAbsentObserver(absentObserver observer);

}  // namespace kuvo::mac
