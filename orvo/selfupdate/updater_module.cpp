/*
 * Decides whether the running bundle can be replaced, finds a newer version, and prepares a swap
 * that a shell helper carries out after the process has ended. Check turns the source's manifest
 * into an Update that carries what install needs later: the manifest, the key, the source and the
 * running version. install fills a work folder beside the bundle, from a delta or else from the
 * whole archive, and stageBundle starts the helper on it. relaunchNow then just leaves a marker in
 * that folder. The current staging and the chosen source are shared between threads under mu_; the
 * settings stay as constructed.
 */
#include "orvo/selfupdate/updater_module.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "base/filepath.h"
#include "base/files.h"
#include "base/os_error.h"
#include "base/process.h"
#include "base/std_log.h"
#include "base/system_tools.h"
#include "orvo/app.h"
#include "orvo/internal/update/archive.h"
#include "orvo/internal/update/delta.h"
#include "orvo/internal/update/feed.h"
#include "orvo/internal/update/signature.h"
#include "orvo/internal/update/version.h"
#include "orvo/launch.h"
#include "orvo/process.h"
#include "orvo/selfupdate/http_get.h"

#ifndef ORVO_PRODUCTION_MARKER
#define ORVO_PRODUCTION_MARKER ""
#endif

namespace orvo {
namespace {

// 1 GiB (1073741824 bytes), the largest size a manifest may announce for an archive or a delta.
// install tests it before calling download, so the size + 1 computed there cannot overflow.
constexpr int64_t kMaxDownload = int64_t{1} << 30;
constexpr size_t kMaxManifest = 1 << 20;
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

using Fetch = std::function<base::Result<std::unique_ptr<update::Stream>>(const base::Context&,
                                                                          const std::string&)>;

// Swaps the bundles once the application has gone: waits for its process to
// end, moves the installed bundle aside and the new one in (putting the old
// one back when the second move fails), removes the work folder, and reopens
// the application when the relaunch marker was left.
constexpr const char* kHelperScript = R"(trap '' HUP
pid=$1 target=$2 new=$3 work=$4
shift 4
while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
if mv "$target" "$work/old"; then
  mv "$new" "$target" || mv "$work/old" "$target"
fi
relaunch=
if [ -e "$work/relaunch" ]; then relaunch=1; fi
rm -rf "$work"
if [ -n "$relaunch" ]; then exec %OPEN% "$@"; fi
)";

// Wraps s in single quotes, within which the shell expands nothing. A single quote cannot stand
// inside such a string, so each one closes it, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string shellQuote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

// Just the path of the open tool goes into the script text and needs quoting; the pid, the paths
// and the application's arguments reach the script as positional parameters, laid out in
// stageBundle. The 6 is the length of %OPEN%. The placeholder has to stay in the script, as
// replace throws when find returns npos.
std::string helperScript() {
  std::string script = kHelperScript;
  std::string open = shellQuote(base::SystemToolPath("/usr/bin/open"));
  script.replace(script.find("%OPEN%"), 6, open);
  return script;
}

// Returns nullopt unless the whole text is a date, a time, an optional fraction and a zone.
// Example: 2026-12-01T10:00:00.5+01:00 gives 10:00:00 from strptime, 500000000 nanoseconds from
// the fraction and an offset of 3600 seconds, so the result is 09:00:00.5 UTC.
std::optional<base::TimePoint> parseRFC3339(const std::string& text) {
  struct tm tm {};
  const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  if (rest == nullptr) return std::nullopt;
  int64_t nanos = 0;
  if (*rest == '.') {
    ++rest;
    int digits = 0;
    while (*rest >= '0' && *rest <= '9') {
      if (digits < 9) nanos = nanos * 10 + (*rest - '0');
      ++digits;
      ++rest;
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction to nanoseconds: .5 reads as 5 and is multiplied by ten eight times,
    // giving 500000000.
    for (int i = std::min(digits, 9); i < 9; ++i) nanos *= 10;
  }
  int64_t offset = 0;
  if (*rest == 'Z' || *rest == 'z') {
    ++rest;
  } else if (*rest == '+' || *rest == '-') {
    int hours = 0;
    int minutes = 0;
    if (std::sscanf(rest + 1, "%2d:%2d", &hours, &minutes) != 2 || std::strlen(rest) != 6)
      return std::nullopt;
    offset = (hours * 60 + minutes) * 60 * (*rest == '-' ? -1 : 1);
    rest += 6;
  } else {
    return std::nullopt;
  }
  if (*rest != '\0') return std::nullopt;
  time_t seconds = timegm(&tm) - offset;
  // The clock counts nanoseconds in 64 bits, from 1678 to 2262; a date
  // outside those years has no value here and reads as unknown.
  constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max() / 1'000'000'000 - 1;
  // The one second kept back in the limit leaves room for the fraction added below: 9223372035
  // seconds plus 999999999 nanoseconds still fits in 64 bits.
  if (seconds > kMaxSeconds || seconds < -kMaxSeconds) return std::nullopt;
  return base::TimePoint(std::chrono::seconds(seconds)) + std::chrono::nanoseconds(nanos);
}

// Counts what is read and reports it: on the first read, at most every
// 100 ms after that, at the total, and at the end or a failure.
class ProgressReader {
 public:
  ProgressReader(update::Stream& r, int64_t total, const ProgressFunc& fn)
      : r_(r), total_(total), fn_(fn) {}

  base::Result<size_t> Read(std::span<char> buffer) {
    base::Result<size_t> got = r_.Read(buffer);
    if (got) n_ += static_cast<int64_t>(*got);
    if (!fn_) return got;
    auto now = std::chrono::steady_clock::now();
    // The comparison with the total reports the last chunk even when it comes within 100 ms of the
    // previous report. The callback runs inside Read, so a slow one slows the download.
    if (!got || *got == 0 || n_ == total_ || first_ || now - last_ > kProgressEvery) {
      first_ = false;
      last_ = now;
      fn_(n_, total_);
    }
    return got;
  }

 private:
  update::Stream& r_;
  int64_t n_ = 0;
  int64_t total_;
  const ProgressFunc& fn_;
  bool first_ = true;
  std::chrono::steady_clock::time_point last_;
};

// Streams url into destination while hashing it, then accepts the file only if its length is
// exactly size and the signature over the hash matches key. A failed download leaves its partial
// file behind, which goes away with the work folder.
base::Result<void> download(const Fetch& fetch, const base::Context& ctx, const std::string& url,
                            int64_t size, const std::string& signature, const std::string& key,
                            const std::string& destination, const ProgressFunc& progress) {
  base::Result<std::unique_ptr<update::Stream>> stream = fetch(ctx, url);
  if (!stream) return base::Fail(stream.error());
  struct Closer {
    update::Stream& s;
    ~Closer() { s.Close(); }
  } closer{**stream};
  base::Result<base::File> file = base::File::Create(destination, 0666);
  if (!file) return base::Fail(base::Wrap(file.error(), "downloading"));
  ProgressReader reader(**stream, size, progress);
  update::Sha256 sha;
  int64_t copied = 0;
  // One byte more than announced is asked for, so that a longer body shows up without being read
  // to its end. For a size of 1000, a body of 5000 bytes stops at 1001 copied, and the length
  // check below fails with "downloaded 1001 bytes, want 1000".
  const int64_t limit = size + 1;
  std::vector<char> buffer(256 * 1024);
  base::Error failure;
  while (copied < limit) {
    size_t want =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), limit - copied));
    base::Result<size_t> n = reader.Read({buffer.data(), want});
    if (!n) {
      failure = n.error();
      break;
    }
    if (*n == 0) break;
    std::string_view chunk(buffer.data(), *n);
    sha.Update(chunk);
    if (base::Result<void> wrote = file->Write(chunk); !wrote) {
      failure = wrote.error();
      break;
    }
    copied += static_cast<int64_t>(*n);
  }
  // Closing can report a write error that Write did not, so its result counts; an earlier failure
  // is nearer the cause and takes precedence.
  base::Result<void> closed = file->Close();
  if (!failure && !closed) failure = closed.error();
  if (failure) return base::Fail(base::Wrap(failure, "downloading"));
  if (copied != size) return base::Fail(base::Errorf("downloaded {} bytes, want {}", copied, size));
  return update::Verify(key, sha.Finish(), signature);
}

base::Result<std::vector<std::string>> listFolder(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return base::Fail(base::NewOSError("open", dir, errno));
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

}  // namespace

// One prepared update: its work folder, the new bundle inside it, the installed bundle it is to
// replace, and the shell process waiting to swap them.
struct UpdaterModule::Staged {
  std::string work;
  std::string bundle;
  std::string target;
  std::unique_ptr<base::Process> helper;
};

// The build's feed, resolved through the GitHub releases API when it is one.
class UpdaterModule::FeedSource final : public UpdateSource {
 public:
  FeedSource(std::string feed, std::shared_ptr<base::HttpTransport> transport)
      : feed_(std::move(feed)), transport_(std::move(transport)) {}

  base::Result<std::unique_ptr<update::Stream>> Manifest(const base::Context& ctx,
                                                         bool prerelease) override {
    update::FetchFunc fetch = [this](const base::Context& c, const std::string& url) {
      return get(c, url);
    };
    base::Result<std::string> url = prerelease ? update::ResolvePrereleaseFeed(ctx, feed_, fetch)
                                               : update::ResolveFeed(ctx, feed_, fetch);
    if (!url) return base::Fail(url.error());
    return get(ctx, *url);
  }
  base::Result<std::unique_ptr<update::Stream>> Open(const base::Context& ctx,
                                                     const std::string& url) override {
    return get(ctx, url);
  }

 private:
  base::Result<std::unique_ptr<update::Stream>> get(const base::Context& ctx,
                                                    const std::string& url) {
    if (transport_) return httpGetVia(*transport_, ctx, url);
    return httpGet(ctx, url);
  }

  std::string feed_;
  std::shared_ptr<base::HttpTransport> transport_;
};

UpdaterModule::UpdaterModule(UpdaterSettings settings)
    : settings_(std::move(settings)),
      default_(std::make_shared<FeedSource>(settings_.feedURL, settings_.transport)) {}

UpdaterModule::~UpdaterModule() = default;

// Example: /Applications/Kuvo.app/Contents/MacOS/run gives /Applications/Kuvo.app. Links are
// resolved first, so that an application started through a link finds its real bundle; when
// realpath fails, the path is used as given. realpath allocates its result, hence the free.
base::Result<std::string> UpdaterModule::installTarget() const {
  std::string exe = settings_.executable;
  if (char* real = realpath(exe.c_str(), nullptr)) {
    exe = real;
    std::free(real);
  }
  std::string bundle = base::filepath::Dir(base::filepath::Dir(base::filepath::Dir(exe)));
  if (!bundle.ends_with(".app"))
    return base::Fail(base::Error::New("orvo: only app bundles can update themselves"));
  return bundle;
}

// Tests for a writable folder by making one where install will make its work folder, and removing
// it again. The settings are tested first, so a build without a feed or key does not touch the
// disk. Check calls this on each run.
bool UpdaterModule::Enabled() {
  if (settings_.feedURL.empty() || settings_.publicKey.empty()) return false;
  if (settings_.production != "1" && settings_.env("ORVO_ENV") != "production") return false;
  base::Result<std::string> target = installTarget();
  if (!target) return false;
  base::Result<std::string> probe = base::MkdirTemp(base::filepath::Dir(*target), ".orvo-update-*");
  if (!probe) return false;
  (void)base::RemoveAll(*probe);  // An empty probe folder left behind harms nothing.
  return true;
}

void UpdaterModule::SetSource(std::shared_ptr<UpdateSource> source) {
  std::lock_guard lock(mu_);
  source_ = std::move(source);
}

std::shared_ptr<UpdateSource> UpdaterModule::currentSource() {
  std::lock_guard lock(mu_);
  return source_ ? source_ : default_;
}

base::Result<std::optional<Update>> UpdaterModule::Check(const base::Context& ctx) {
  if (!Enabled())
    return base::Fail(base::Error::New("orvo: updates are not enabled for this build"));
  std::shared_ptr<UpdateSource> source = currentSource();
  std::string running = settings_.version ? settings_.version() : "";
  auto wrap = [](const base::Error& err) { return base::Wrap(err, "orvo: checking for updates"); };
  // Nothing in this program asks for pre-releases.
  base::Result<std::unique_ptr<update::Stream>> stream =
      source->Manifest(ctx, /*prerelease=*/false);
  if (!stream) return base::Fail(wrap(stream.error()));
  base::Result<update::Manifest> manifest = update::DecodeManifest(**stream);
  if (!manifest) return base::Fail(wrap(manifest.error()));
  if (manifest->Version.empty() || manifest->URL.empty() || manifest->Signature.empty()) {
    return base::Fail(base::Error::New("orvo: checking for updates: incomplete manifest"));
  }
  // An equal or older version is no update, so a feed that names 1.0.9 does not take a running
  // 1.1.0 back.
  if (update::Compare(manifest->Version, running) <= 0) return std::optional<Update>();
  Update u;
  u.Version = manifest->Version;
  u.Notes = manifest->Notes;
  u.Date = parseRFC3339(manifest->Date).value_or(base::TimePoint{});
  u.module_ = this;
  u.manifest_ = std::move(*manifest);
  u.publicKey_ = settings_.publicKey;
  u.source_ = std::move(source);
  u.running_ = std::move(running);
  return std::optional<Update>(std::move(u));
}

// An Update that was default-constructed has no module, which is treated as a programming error.
// The module is held as a plain pointer and must outlive the Update; the one from Updates() does.
base::Result<void> Update::Install(const base::Context& ctx, const ProgressFunc& progress) const {
  if (module_ == nullptr) base::Fatal("orvo: Install of an Update that Check did not make");
  return module_->install(*this, ctx, progress);
}

base::Result<void> UpdaterModule::install(const Update& u, const base::Context& ctx,
                                          const ProgressFunc& progress) {
  base::Result<std::string> target = installTarget();
  if (!target) return base::Fail(target.error());
  Fetch fetch;
  if (u.source_) {
    fetch = [source = u.source_](const base::Context& c, const std::string& url) {
      return source->Open(c, url);
    };
  } else {
    fetch = [](const base::Context& c, const std::string& url) { return httpGet(c, url); };
  }
  auto run = [&]() -> base::Result<void> {
    base::Result<std::string> key = update::ParsePublicKey(u.publicKey_);
    if (!key) return base::Fail(key.error());
    std::string parent = base::filepath::Dir(*target);
    std::string name = base::filepath::Base(*target);
    // The work folder is made in the bundle's own parent folder, so that the helper's mv can be a
    // rename within one volume. Its leading dot keeps it out of plain listings.
    base::Result<std::string> work = base::MkdirTemp(parent, "." + name + ".update-*");
    if (!work) return base::Fail(base::Wrap(work.error(), "cannot write next to the app"));
    bool staged = false;
    // Removes the work folder on every way out until stageBundle has succeeded. It refers to the
    // flag instead of copying it, so it sees the value set just before the return. From then on
    // the folder belongs to the helper, which deletes it after the swap.
    struct Cleanup {
      const std::string& work;
      const bool& staged;
      ~Cleanup() {
        if (!staged) (void)base::RemoveAll(work);  // Best effort: a leftover folder harms nothing.
      }
    } cleanup{*work, staged};
    std::string app = *work + "/app";
    const update::Manifest& m = u.manifest_;

    if (const update::Delta* delta = m.Delta(u.running_)) {
      // A failure inside apply is not final: unless the context has ended, install goes on with
      // the whole archive. A failure of stageBundle after a good delta is returned as it is,
      // without that second try.
      auto apply = [&]() -> base::Result<void> {
        if (delta->Size < 1 || delta->Size > kMaxDownload)
          return base::Fail(base::Errorf("invalid size {}", delta->Size));
        std::string file = *work + "/update.delta";
        if (auto r = download(fetch, ctx, delta->URL, delta->Size, delta->Signature, *key, file,
                              progress);
            !r) {
          return r;
        }
        base::Result<base::File> opened = base::File::OpenRead(file);
        if (!opened) return base::Fail(opened.error());
        if (::mkdir(app.c_str(), 0755) != 0)
          return base::Fail(base::NewOSError("mkdir", app, errno));
        update::FileReaderAt reader(opened->fd(), file);
        return update::ApplyDelta(reader, delta->Size, delta->From, m.Version, *target,
                                  app + "/" + name);
      };
      base::Result<void> applied = apply();
      if (applied) {
        base::Result<void> result = stageBundle(*work, app, *target);
        staged = result.has_value();
        return result;
      }
      // Once the context has ended, the archive download could not be expected to succeed either,
      // so the fallback is not tried.
      if (ctx.Err()) return applied;
      base::Printf("orvo: downloading the whole update, as its delta update failed: {}",
                   applied.error().Message());
      // A delta that failed part-way can leave entries in this folder, and stageBundle accepts
      // exactly one entry there.
      if (auto removed = base::RemoveAll(app); !removed) return removed;
    }

    if (m.Size < 1 || m.Size > kMaxDownload)
      return base::Fail(base::Errorf("invalid size {}", m.Size));
    std::string archive = *work + "/update.tar.gz";
    if (auto r = download(fetch, ctx, m.URL, m.Size, m.Signature, *key, archive, progress); !r)
      return r;
    base::Result<base::File> opened = base::File::OpenRead(archive);
    if (!opened) return base::Fail(opened.error());
    std::unique_ptr<update::Stream> stream = update::NewFileStream(std::move(*opened));
    base::Result<void> extracted = update::ExtractArchive(*stream, app);
    stream->Close();
    if (!extracted) return extracted;
    base::Result<void> result = stageBundle(*work, app, *target);
    staged = result.has_value();
    return result;
  };
  base::Result<void> result = run();
  if (!result) return base::Fail(base::Wrap(result.error(), "orvo: installing the update"));
  return base::Ok();
}

// Checks the unpacked result, starts a helper for it and makes it the current staging. On failure
// an earlier staging stays in force, and install deletes the new work folder.
base::Result<void> UpdaterModule::stageBundle(const std::string& work, const std::string& app,
                                              const std::string& target) {
  base::Result<std::vector<std::string>> names = listFolder(app);
  if (!names || names->size() != 1 || !(*names)[0].ends_with(".app")) {
    return base::Fail(base::Error::New("the update holds no app bundle"));
  }
  // The helper moves this entry over the installed bundle as it is: a file
  // or a link of that name would leave no application in its place.
  std::string bundle = app + "/" + (*names)[0];
  if (base::Result<base::FileInfo> info = base::Lstat(bundle); !info || !info->IsDirectory()) {
    return base::Fail(base::Error::New("the update holds no app bundle"));
  }
  auto staged = std::make_shared<Staged>();
  staged->work = work;
  staged->bundle = std::move(bundle);
  staged->target = target;
  base::Command cmd;
  // After -c and the script come $0 (orvo-update) and $1 to $4: pid, installed bundle, new bundle,
  // work folder. The script shifts those four off, so the second target and the --args list remain
  // as the arguments of open.
  cmd.Path = "/bin/sh";
  cmd.Args = {"-c",   helperScript(), "orvo-update", std::to_string(settings_.pid),
              target, staged->bundle, work,          target};
  if (settings_.args.size() > 1) {
    cmd.Args.push_back("--args");
    cmd.Args.insert(cmd.Args.end(), settings_.args.begin() + 1, settings_.args.end());
  }
  // Its own group, so that signals meant for the application's group (a
  // terminal's interrupt) do not end the helper that must outlive it.
  cmd.Group = base::ProcessGroup::New;
  base::Result<std::unique_ptr<base::Process>> helper =
      base::Process::Start(base::Background(), std::move(cmd));
  if (!helper) return base::Fail(helper.error());
  staged->helper = std::move(*helper);
  std::shared_ptr<Staged> previous;
  {
    std::lock_guard lock(mu_);
    previous = std::exchange(staged_, staged);
  }
  // The earlier helper is ended before its folder goes. Left running, it would wake at the same
  // exit as the new one, and both would try to swap the same bundle.
  if (previous) {
    (void)previous->helper->Signal(SIGKILL);  // It may have ended already; Wait tells.
    previous->helper->Wait();
    (void)base::RemoveAll(previous->work);  // Best effort: the new staging stands either way.
  }
  return base::Ok();
}

std::optional<std::pair<int, std::string>> UpdaterModule::staged() {
  std::lock_guard lock(mu_);
  if (!staged_) return std::nullopt;
  return std::make_pair(staged_->helper->Pid(), staged_->work);
}

// Tries up to three ways in turn: the marker that makes the waiting helper reopen the bundle, a
// new instance through open, and at last the executable itself. The program's arguments, without
// args[0], go along each time.
void UpdaterModule::relaunchNow() {
  if (settings_.development) {
    settings_.exit(75);
    return;
  }
  std::shared_ptr<Staged> staged;
  {
    std::lock_guard lock(mu_);
    staged = staged_;
  }
  // The helper looks for the marker after the process has ended, so it must be written before the
  // exit. If it cannot be written, the installed bundle is reopened at once instead.
  if (staged && base::WriteFile(staged->work + "/relaunch", "", 0644)) return;
  std::vector<std::string> rest;
  if (settings_.args.size() > 1) rest.assign(settings_.args.begin() + 1, settings_.args.end());
  if (base::Result<std::string> target = installTarget()) {
    base::Command open;
    open.Path = "/usr/bin/open";
    open.Args = {"-n", *target};
    if (!rest.empty()) {
      open.Args.push_back("--args");
      open.Args.insert(open.Args.end(), rest.begin(), rest.end());
    }
    base::Result<base::ProcessResult> ran = base::Run(base::Background(), std::move(open));
    if (ran && ran->Status.Success()) return;
  }
  base::Command again;
  again.Path = settings_.executable;
  again.Args = rest;
  again.Dir = settings_.workingDir;
  again.Stdout = base::Output::Inherit();
  again.Stderr = base::Output::Inherit();
  // Released, not waited for: the new instance outlives this one.
  (void)base::Process::Start(base::Background(), std::move(again));
}

// The module is made once, even when several threads call this first together, and is never
// destroyed, so it stays usable while the process shuts down.
UpdaterModule& Updates() {
  static UpdaterModule* module = [] {
    const ProcessFacts& facts = Process();
    UpdaterSettings s;
    // A build without update settings (every development build) cannot
    // update itself.
    s.feedURL = buildInfo().UpdateFeedURL;
    s.publicKey = buildInfo().UpdatePublicKey;
    s.production = ORVO_PRODUCTION_MARKER;
    s.executable = facts.executable;
    s.workingDir = facts.workingDir;
    s.pid = facts.pid;
    s.args = facts.args;
    s.development = facts.development;
    s.version = [] { return App().Version(); };
    s.env = [](const char* name) {
      const char* value = std::getenv(name);
      return std::string(value != nullptr ? value : "");
    };
    s.exit = [](int code) { std::exit(code); };
    return new UpdaterModule(std::move(s));
  }();
  return *module;
}

}  // namespace orvo
