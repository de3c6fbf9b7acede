#pragma once

// The account users page: every account of the account service as the
// local engine last read it, with its devices folded by name. App holds one
// cloudUsersView (field `cloudUsers`); the rows are built from it on every
// frame by the functions below (ui_cloud_users.cpp).
//
//   std::vector<cloudUserRow> rows = cloudUserRows(accounts, me, {device, zibDevice});
//
// Thread contract: the view is the UI thread's; the functions are pure and
// give texts in the current language.

#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_cloud.h"
#include "base/clock.h"

namespace kuvo::mac {

struct cloudUsersView {
  bool shown = false;  // the engine has the page, so the tab is listed
  bool loading = false;
  std::optional<zibapi::CloudUsers> data;
  std::string err;  // deferred text
};

// One device name of an account, its live records folded together.
struct cloudUserDevice {
  std::string name;
  std::string kind;   // "Mac", "iPhone" or empty
  bool host = false;  // an engine's Mac
  bool self = false;  // this app, or this Mac's engine
  base::TimePoint added;
  std::optional<base::TimePoint> seen;

  std::string line() const;
};

struct cloudUserRow {
  std::string title;
  std::vector<std::string> signIn;
  bool self = false;  // the signed-in account
  base::TimePoint created;
  std::optional<base::TimePoint> seen;
  std::vector<cloudUserDevice> devices;
  std::vector<std::string> removed;  // names whose records are all revoked

  std::string line(base::TimePoint now) const;
};

struct foldedDevices {
  std::vector<cloudUserDevice> devices;
  std::vector<std::string> removed;
};

// Devices grouped by exact name, live ones first by presence; removed
// names in the order they first occur.
foldedDevices foldUserDevices(const std::vector<zibapi::CloudUserDevice>& records,
                              const std::vector<std::string>& myDevices);
// The accounts as rows: the signed-in one first, then the seen ones most
// recent first, then the never seen, newest first.
std::vector<cloudUserRow> cloudUserRows(const std::vector<zibapi::CloudUser>& accounts,
                                        const std::string& me,
                                        const std::vector<std::string>& myDevices);
// The title of the account with that id in users, or empty.
std::string inviteUserIn(const std::optional<zibapi::CloudUsers>& users, const std::string& id);

// "Just now", "5 minutes ago", "Today 9:30 AM" or "03-05 9:30 AM".
std::string agoText(base::TimePoint t, base::TimePoint now);
// The instant after now at which agoText(t, ...) next reads otherwise; none
// once it shows a date.
std::optional<base::TimePoint> agoTextTurn(base::TimePoint t, base::TimePoint now);
// "Never online" or "Last online: <agoText>".
std::string seenText(const std::optional<base::TimePoint>& t, base::TimePoint now);
// Whether a device seen at t counts as online now: under 5 minutes ago, or
// in the future.
bool recentlyOnline(const std::optional<base::TimePoint>& t, base::TimePoint now);
// The instant after now at which seenText or recentlyOnline of t next
// answers otherwise; none for never seen or once they stay.
std::optional<base::TimePoint> seenTurn(const std::optional<base::TimePoint>& t,
                                        base::TimePoint now);
std::string cloudUsersSummaryText(const std::vector<cloudUserRow>& rows, int64_t at,
                                  base::TimePoint now);
// The next local midnight while the summary counts an account seen today.
std::optional<base::TimePoint> cloudUsersSummaryTurn(const std::vector<cloudUserRow>& rows,
                                                     base::TimePoint now);
// The engine's remark that the two servers disagree, worded; empty for
// any other remark.
std::string cloudUsersSyncNote(const std::string& sync);

}  // namespace kuvo::mac
