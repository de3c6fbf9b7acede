// Reading the account users from the engine, and the rows the page builds
// from them: names deduplicated by Unicode case folding, devices folded by
// name, presence against the frame's time.

#include "apps/mac/account/cloud_users.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "apps/mac/account/cloud_invites.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/formatting.h"
#include "base/time_layout.h"

namespace kuvo::mac {

namespace {

// Gives a key for comparing only; the name shown keeps the spelling it came with.
std::string folded(const std::string& s) {
  std::string out;
  icu::UnicodeString::fromUTF8(s).foldCase().toUTF8String(out);
  return out;
}

std::string monthDay(base::TimePoint t) { return fmtDay(t); }

// A strict order in which none is earlier than every time. Two equal times, or two nones, are not
// later than each other, so the stable sorts that use it leave such entries in their incoming
// order.
bool laterSeen(const std::optional<base::TimePoint>& a, const std::optional<base::TimePoint>& b) {
  return a && (!b || *a > *b);
}

// The earlier of a and b, either of which may be none.
std::optional<base::TimePoint> earlierOf(std::optional<base::TimePoint> a,
                                         std::optional<base::TimePoint> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// How long before now t was, held to the longest span there is: the
// records read Go's unset time (year 1) as the clock's first instant, and
// now minus that wrapped round to a time ahead of now, "just now".
base::Duration seenAgo(base::TimePoint t, base::TimePoint now) {
  base::Duration::rep ago = 0;
  if (__builtin_sub_overflow(now.time_since_epoch().count(), t.time_since_epoch().count(), &ago)) {
    // On overflow the difference has no usable value, so the order of the two times picks the end:
    // a t far in the past gives the longest span, a t far ahead the most negative one, which
    // callers still read as under two minutes.
    return t < now ? base::Duration::max() : base::Duration::min();
  }
  return base::Duration(ago);
}

// t + d for d >= 0; none past the clock's last instant, which a text
// about a time there never reaches.
std::optional<base::TimePoint> seenAfter(base::TimePoint t, base::Duration d) {
  // Compares with max() - d because t + d could itself overflow; d >= 0 keeps this subtraction in
  // range.
  if (t > base::TimePoint::max() - d) return std::nullopt;
  return t + d;
}

}  // namespace

std::string cloudUserDevice::line() const {
  return host ? locales::CloudUsersHostAdded(monthDay(added))
              : locales::CloudUsersAdded(monthDay(added));
}

std::string cloudUserRow::line(base::TimePoint now) const {
  return locales::CloudUsersRegistered(seenText(seen, now), monthDay(created));
}

foldedDevices foldUserDevices(const std::vector<zibapi::CloudUserDevice>& records,
                              const std::vector<std::string>& myDevices) {
  struct group {
    cloudUserDevice device;
    bool live = false;
  };
  std::vector<group> groups;
  std::map<std::string, size_t> byName;
  for (const zibapi::CloudUserDevice& r : records) {
    // The map holds positions in `groups`, not pointers, since the vector may move its elements as
    // it grows. An existing name keeps its first position, which fixes the order of first
    // occurrence.
    auto [at, added] = byName.try_emplace(r.Name, groups.size());
    if (added) groups.push_back(group{.device = cloudUserDevice{.name = r.Name}});
    group& g = groups[at->second];
    // A Mac record overrides whatever was set, an iOS one only fills an empty kind, so the result
    // does not depend on the order of records. This runs before the revoked check, so revoked
    // records have a say in the kind too.
    if (r.Kind == "host" || r.Platform == "mac") {
      g.device.kind = "Mac";
    } else if (r.Platform == "ios" && g.device.kind.empty()) {
      g.device.kind = "iPhone";
    }
    // Past this point only live records count. A group whose records are all revoked stays not
    // live and ends up among the removed names.
    if (r.Revoked) continue;
    const base::TimePoint when = r.Added.Time();
    // The first live record sets the date unconditionally, as the default value is no real date;
    // later ones only move it back. Live records added at 12:05 and then 12:03 leave 12:03.
    if (!g.live || when < g.device.added) g.device.added = when;
    g.live = true;
    if (r.Kind == "host") g.device.host = true;
    // An empty ID is not looked up, because an entry of `myDevices` may be empty as well and would
    // match it.
    if (!r.ID.empty() && std::find(myDevices.begin(), myDevices.end(), r.ID) != myDevices.end()) {
      g.device.self = true;
    }
    if (r.LastSeen) {
      const base::TimePoint seen = r.LastSeen->Time();
      if (laterSeen(seen, g.device.seen)) g.device.seen = seen;
    }
  }
  foldedDevices out;
  for (group& g : groups) {
    if (g.live) {
      out.devices.push_back(std::move(g.device));
    } else {
      out.removed.push_back(g.device.name.empty() ? locales::CloudUsersUnnamed() : g.device.name);
    }
  }
  std::stable_sort(
      out.devices.begin(), out.devices.end(),
      [](const cloudUserDevice& a, const cloudUserDevice& b) { return laterSeen(a.seen, b.seen); });
  return out;
}

std::vector<cloudUserRow> cloudUserRows(const std::vector<zibapi::CloudUser>& accounts,
                                        const std::string& me,
                                        const std::vector<std::string>& myDevices) {
  std::vector<cloudUserRow> rows;
  for (const zibapi::CloudUser& account : accounts) {
    // With no signed-in account `me` is empty, and no row is then marked as self, not even one
    // with an empty ID.
    cloudUserRow row{.self = !me.empty() && me == account.ID, .created = account.Created.Time()};
    std::vector<std::string> names;
    std::vector<std::string> keys;
    for (const std::string& identity : zibapi::Items(account.Identities)) {
      std::string name = identity;
      std::string label = locales::CloudUsersEmail();
      // Both prefixes are 8 bytes long with their space, hence substr(8) in either branch. An
      // identity with neither prefix is kept whole and labelled as e-mail.
      if (identity.starts_with("google: ")) {
        name = identity.substr(8);
        label = locales::CloudUsersGoogle();
      } else if (identity.starts_with("github: ")) {
        name = identity.substr(8);
        label = locales::CloudUsersGitHub();
      }
      // Names and labels are deduplicated separately: "google: Ann Lee" and "github: ann lee" fold
      // to one key, so the title shows "Ann Lee" once, in the first spelling, while both sign-in
      // labels remain.
      std::string key = folded(name);
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        keys.push_back(std::move(key));
        names.push_back(std::move(name));
      }
      if (std::find(row.signIn.begin(), row.signIn.end(), label) == row.signIn.end()) {
        row.signIn.push_back(std::move(label));
      }
    }
    for (const std::string& name : names) {
      if (!row.title.empty()) row.title += "、";
      row.title += name;
    }
    // An account without identities is still listed, under its ID.
    if (names.empty()) row.title = account.ID;
    std::vector<zibapi::CloudUserDevice> records;
    if (account.Devices) records = *account.Devices;
    foldedDevices f = foldUserDevices(records, myDevices);
    row.devices = std::move(f.devices);
    row.removed = std::move(f.removed);
    // The account was last seen when its latest live device was; revoked records did not set a
    // time in the fold above.
    for (const cloudUserDevice& d : row.devices) {
      if (laterSeen(d.seen, row.seen)) row.seen = d.seen;
    }
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const cloudUserRow& a, const cloudUserRow& b) {
    if (a.self != b.self) return a.self;
    if (a.seen.has_value() != b.seen.has_value()) return a.seen.has_value();
    // The line before has settled the case where only one side has a time, so here either both
    // have one or neither does.
    if (a.seen) return *a.seen > *b.seen;
    return a.created > b.created;
  });
  return rows;
}

std::string inviteUserIn(const std::optional<zibapi::CloudUsers>& users, const std::string& id) {
  if (!users) return "";
  for (const zibapi::CloudUser& account : zibapi::Items(users->Accounts)) {
    if (account.ID != id) continue;
    // Goes through cloudUserRows with a single account so that the title matches the one on the
    // users page.
    return cloudUserRows({account}, "", {}).front().title;
  }
  return "";
}

std::string agoText(base::TimePoint t, base::TimePoint now) {
  const base::Duration d = seenAgo(t, now);
  // A t ahead of now gives a negative span, which is below two minutes as well and reads "just
  // now".
  if (d < std::chrono::minutes(2)) return locales::CloudUsersJustNow();
  if (d < std::chrono::minutes(60)) {
    return locales::CloudUsersMinutesAgo(
        std::chrono::duration_cast<std::chrono::minutes>(d).count());
  }
  const base::LocalTime local = base::LocalTimeOf(t);
  // From an hour on the local calendar day decides, not the span: at noon, two hours ago is still
  // today, while 13 hours ago gets a date.
  if (sameDay(local, base::LocalTimeOf(now))) return locales::CloudUsersTodayTime(clockOf(local));
  return stampOf(local, "01-02 15:04");
}

// Follows the branches of agoText one for one; a limit changed there has to change here, or the
// page would redraw at the wrong moment.
std::optional<base::TimePoint> agoTextTurn(base::TimePoint t, base::TimePoint now) {
  const base::Duration d = seenAgo(t, now);
  if (d < std::chrono::minutes(2)) return seenAfter(t, std::chrono::minutes(2));
  if (d < std::chrono::minutes(60)) {
    // The next whole minute counted from t: at 150 seconds the text says 2 minutes, so it turns at
    // t + 3 min, 30 seconds from now.
    return t +
           std::chrono::minutes(std::chrono::duration_cast<std::chrono::minutes>(d).count() + 1);
  }
  if (sameDay(base::LocalTimeOf(t), base::LocalTimeOf(now))) return nextLocalDay(now);
  return std::nullopt;
}

std::optional<base::TimePoint> seenTurn(const std::optional<base::TimePoint>& t,
                                        base::TimePoint now) {
  if (!t) return std::nullopt;
  std::optional<base::TimePoint> offline;
  if (recentlyOnline(t, now)) offline = seenAfter(*t, std::chrono::minutes(5));
  // Whichever change comes first wins. Seen 30 seconds ago, presence ends at t + 5 min but the
  // words change at t + 2 min, so the result is t + 2 min.
  return earlierOf(offline, agoTextTurn(*t, now));
}

std::string seenText(const std::optional<base::TimePoint>& t, base::TimePoint now) {
  if (!t) return locales::CloudUsersNever();
  return locales::CloudUsersSeen(agoText(*t, now));
}

bool recentlyOnline(const std::optional<base::TimePoint>& t, base::TimePoint now) {
  return t && seenAgo(*t, now) < std::chrono::minutes(5);
}

std::string cloudUsersSummaryText(const std::vector<cloudUserRow>& rows, int64_t at,
                                  base::TimePoint now) {
  const base::LocalTime today = base::LocalTimeOf(now);
  int64_t online = 0;
  int64_t devices = 0;
  for (const cloudUserRow& row : rows) {
    // Counts accounts seen on the current local day, a wider test than the five minutes of
    // recentlyOnline.
    if (row.seen && sameDay(base::LocalTimeOf(*row.seen), today)) ++online;
    devices += static_cast<int64_t>(row.devices.size());
  }
  return locales::CloudUsersSummary(static_cast<int64_t>(rows.size()), online, devices,
                                    at > 0 ? "true" : "false", at > 0 ? clockText(at) : "");
}

std::optional<base::TimePoint> cloudUsersSummaryTurn(const std::vector<cloudUserRow>& rows,
                                                     base::TimePoint now) {
  const base::LocalTime today = base::LocalTimeOf(now);
  for (const cloudUserRow& row : rows) {
    // One seen today stops counting tomorrow; one seen ahead of now may
    // start to.
    if (row.seen && (sameDay(base::LocalTimeOf(*row.seen), today) || *row.seen > now)) {
      // One such row is enough, because the turn is the same midnight whichever row causes it.
      return nextLocalDay(now);
    }
  }
  return std::nullopt;
}

std::string cloudUsersSyncNote(const std::string& sync) {
  constexpr std::string_view kNotice = "注意：";
  constexpr std::string_view kNotSynced = "，还没同步齐";
  constexpr std::string_view kNode = "节点";
  if (!sync.starts_with(kNotice)) return "";
  std::string rest = sync.substr(kNotice.size());
  if (rest.ends_with(kNotSynced)) rest.resize(rest.size() - kNotSynced.size());
  // The search resumes at the same position, since the erase moved the rest of the text there. The
  // sizes are in bytes, which suits find and erase on UTF-8. "cn节点比intl节点多2个账号" becomes
  // "cn比intl多2个账号".
  for (size_t at = rest.find(kNode); at != std::string::npos; at = rest.find(kNode, at)) {
    rest.erase(at, kNode.size());
  }
  return locales::CloudUsersSyncMismatch(rest);
}

std::string App::inviteUser(const std::string& id) { return inviteUserIn(cloudUsers.data, id); }

// Returns true only when the engine has no users page, which ends the refresh. Other failures
// return false, so the caller goes on to the full read and reports the error from there.
bool App::cloudUsersLast(const base::Context& ctx) {
  base::Result<zibapi::CloudUsers> last = state->CloudUsersLast(ctx);
  if (!last && base::Is(last.error(), zibapi::ErrNoCloudUsersPage())) {
    // Replacing the whole view also resets `loading`, so a refresh that stops here does not leave
    // the flag set and block the next one.
    uiUpdate([this] { cloudUsers = cloudUsersView{}; });
    return true;
  }
  if (!last) return false;
  uiUpdate([this, copy = std::move(*last)] {
    cloudUsers.shown = true;
    // Only a newer copy replaces what is shown: with 2000 on the page, a copy of 1000 is ignored
    // and one of 3000 taken. A copy whose At is 0 is not shown at all.
    if (copy.At > 0 && (!cloudUsers.data || cloudUsers.data->At < copy.At)) cloudUsers.data = copy;
  });
  return false;
}

void App::refreshCloudUsers(bool forced) {
  if (cloudUsers.loading) return;
  // Set before the task starts, so a second call made meanwhile returns at once. Each way out of
  // the task has to clear it.
  cloudUsers.loading = true;
  run([this, forced, ctx = context()] {
    // An unforced refresh shows the engine's last copy first, so the page has something to draw
    // during the full read below; a forced one goes straight to that read.
    if (!forced && cloudUsersLast(ctx)) return stateChanged();
    stateChanged();
    base::Result<zibapi::CloudUsers> read = state->CloudUsers(ctx, forced);
    uiUpdate([this, read = std::move(read)] {
      cloudUsers.loading = false;
      if (!read && base::Is(read.error(), zibapi::ErrNoCloudUsersPage())) {
        cloudUsers = cloudUsersView{};
        return;
      }
      cloudUsers.shown = true;
      if (!read) {
        // `data` is left alone, so an earlier list stays on the page beside the error.
        cloudUsers.err = keepM1Text("cloudUsersReadFailed", {{"error", read.error().Message()}});
        return;
      }
      cloudUsers.data = *read;
      cloudUsers.err.clear();
    });
    stateChanged();
  });
}

}  // namespace kuvo::mac
