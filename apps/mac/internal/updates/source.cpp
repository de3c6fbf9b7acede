/*
 * Fetches update files from a list of mirror folders, while the addresses in a manifest stay those
 * of the primary folder. Manifest asks the folders in order, accepts the first valid answer and
 * remembers its folder in from_, under mu_; Open turns a primary address into a bare file name and
 * asks that folder first. An archive then passes through checkVersion: a second task unpacks the
 * same bytes from a Pipe to find the bundle's version, and the reader does not reach the end of
 * the stream until that task has given its verdict.
 */
#include "apps/mac/internal/updates/source.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <optional>

#include "apps/mac/internal/updates/pipe.h"
#include "base/filepath.h"
#include "base/go.h"
#include "base/http_status.h"
#include "base/quote.h"
#include "base/url.h"
#include "orvo/internal/svg/xml_tokenizer.h"
#include "orvo/internal/update/manifest.h"
#include "orvo/netproxy/transport.h"

namespace kuvo::updates {
namespace {

using orvo::update::Stream;

// The most that may be unpacked in search of Info.plist: 1 GiB, counted after decompression, since
// a small archive can unpack to a great deal.
constexpr int64_t kMaxUnpacked = int64_t{1} << 30;
// With the version between them these make an archive's name: kuvo-1.2.0-darwin-arm64.tar.gz. They
// serve both to build the expected name and to take the version out of one.
constexpr std::string_view kArchivePrefix = "kuvo-";
constexpr std::string_view kArchiveSuffix = "-darwin-arm64.tar.gz";

base::Result<std::string> checkFolder(const std::string& text) {
  base::Result<base::URL> u = base::ParseURL(text);
  if (!u || u->Scheme != "https" || u->Host.empty() || u->HasUser || !u->Opaque.empty() ||
      u->HasQuery || u->HasFragment) {
    return base::Fail(base::Errorf("updates: {} is not an https directory", base::Quote(text)));
  }
  std::string folder = text;
  if (folder.ends_with('/')) folder.pop_back();
  return folder;
}

// A reply body whose request is cancelled when it is closed.
class CancelOnClose final : public Stream {
 public:
  CancelOnClose(std::unique_ptr<base::HttpBody> body, base::CancelFunc cancel)
      : body_(std::move(body)), cancel_(std::move(cancel)) {}
  // Dropping the stream unread also ends its request.
  ~CancelOnClose() override { Close(); }
  base::Result<size_t> Read(std::span<char> buffer) override { return body_->Read(buffer); }
  void Close() override {
    body_->Close();
    // Emptied as it is called, so the second Close that the destructor makes does not cancel
    // again.
    if (cancel_) std::exchange(cancel_, nullptr)();
  }

 private:
  std::unique_ptr<base::HttpBody> body_;
  base::CancelFunc cancel_;
};

// One error for several failed folders: the messages stand on lines of their own, and the first
// failure is passed on as the cause.
base::Error joined(const std::vector<base::Error>& failures) {
  std::string text;
  for (const base::Error& err : failures) {
    if (!text.empty()) text += "\n";
    text += err.Message();
  }
  return base::Error::Wrapping(std::move(text),
                               failures.empty() ? base::Error() : failures.front());
}

// Accepts ASCII letters and digits, and after the first character also dots, underscores and
// hyphens. So 1.1.0-1.2.0.delta passes, while ../x and a/b do not, and a name cannot lead out of
// the folder it is appended to.
bool plainName(std::string_view name) {
  auto ok = [](char c, bool first) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alnum || (!first && (c == '.' || c == '_' || c == '-'));
  };
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (!ok(name[i], i == 0)) return false;
  }
  return true;
}

// Only the bundle at the top counts: Kuvo.app/Contents/Info.plist matches, but the plist of an
// application nested deeper does not, as the rest is compared from the first slash on. A slash
// before position 5 would leave no name in front of ".app".
bool isInfoPlist(std::string_view stored) {
  std::string cleaned = base::filepath::Clean(stored);
  size_t slash = cleaned.find('/');
  if (slash == std::string::npos || slash < 5) return false;
  std::string_view top(cleaned.data(), slash);
  return top.ends_with(".app") && std::string_view(cleaned).substr(slash) == "/Contents/Info.plist";
}

// What readPipe needs between calls. The buffer is lent to libarchive until its next read, and err
// keeps the pipe's own error, of which libarchive holds only the text.
struct PipeInput {
  Pipe* pipe;
  std::array<char, 64 * 1024> buffer;
  base::Error err;
};

// The read callback of libarchive: a count above zero for bytes in the buffer, 0 for the end, -1
// for a failure. The 0 that Pipe::Read gives at its end thus needs no translation.
la_ssize_t readPipe(struct archive* a, void* data, const void** out) {
  auto* input = static_cast<PipeInput*>(data);
  base::Result<size_t> n = input->pipe->Read(input->buffer);
  if (!n) {
    input->err = n.error();
    archive_set_error(a, EIO, "%s", n.error().Message().c_str());
    return -1;
  }
  *out = input->buffer.data();
  return static_cast<la_ssize_t>(*n);
}

// The pipe's error comes first, being the cause of whatever libarchive reports after it.
base::Error archiveError(struct archive* a, const PipeInput& input) {
  if (input.err) return input.err;
  const char* text = archive_error_string(a);
  return base::Error::New(text != nullptr ? text : "EOF");
}

// The version the bundle at the top of the archive says it is.
base::Result<std::string> bundleVersion(Pipe& pipe) {
  std::unique_ptr<struct archive, decltype(&archive_read_free)> a(archive_read_new(),
                                                                  archive_read_free);
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  // Lets a gzip stream with nothing in it open as an archive without entries, which then ends in
  // ARCHIVE_EOF below.
  archive_read_support_format_empty(a.get());
  auto input = std::make_unique<PipeInput>();
  input->pipe = &pipe;
  // Opening is not proof of gzip: libarchive also takes data with no compression, so a plain tar
  // would get through without the look at the filter.
  if (archive_read_open(a.get(), input.get(), nullptr, readPipe, nullptr) != ARCHIVE_OK ||
      archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP) {
    base::Error cause = archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP && !input->err
                            ? base::Error::New("gzip: invalid header")
                            : archiveError(a.get(), *input);
    return base::Fail(base::Wrap(cause, "updates: unpacking the archive"));
  }
  for (;;) {
    struct archive_entry* entry = nullptr;
    int status = archive_read_next_header(a.get(), &entry);
    // Looked at before the status, because moving to this header has unpacked the data of the
    // entry passed over, and that counts too.
    if (archive_filter_bytes(a.get(), 0) > kMaxUnpacked) {
      return base::Fail(base::Wrap(base::Error::New("archive too large"),
                                   "updates: no Info.plist in the archive"));
    }
    if (status == ARCHIVE_EOF) {
      return base::Fail(
          base::Wrap(base::Error::New("EOF"), "updates: no Info.plist in the archive"));
    }
    // After a warning the entry can still be used.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      return base::Fail(
          base::Wrap(archiveError(a.get(), *input), "updates: no Info.plist in the archive"));
    }
    const char* name = archive_entry_pathname(entry);
    // A symbolic link is no regular file, and a hard link only names another entry, so neither is
    // read as the plist.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
        name == nullptr || !isInfoPlist(name)) {
      continue;
    }
    std::string plist;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
      la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
      if (n < 0)
        return base::Fail(base::Wrap(archiveError(a.get(), *input), "updates: reading Info.plist"));
      if (n == 0) break;
      plist.append(buffer.data(), static_cast<size_t>(n));
      // Tested after each piece, so plist outgrows the limit by at most one buffer.
      if (plist.size() > kMaxInfoPlist)
        return base::Fail(base::Error::New("updates: Info.plist is too large"));
    }
    // The first matching entry decides; the rest of the archive is not unpacked.
    return plistString(plist, "CFBundleShortVersionString");
  }
}

// Shared by the stream and the checking task, and freed by whichever lets go last. No verdict
// means undecided, a verdict holding a null error means the version matches, and any other is the
// reason for refusal.
struct CheckState {
  Pipe pipe;
  std::mutex mu;  // guards verdict
  std::condition_variable ready;
  std::optional<base::Error> verdict;
};

// Passes the body through while giving the checking task the same bytes. After the verdict nothing
// more goes into the pipe: with a good one the rest flows straight from the body, with a bad one
// this read and the later ones fail.
class Checked final : public Stream {
 public:
  Checked(std::unique_ptr<Stream> body, std::shared_ptr<CheckState> state)
      : body_(std::move(body)), state_(std::move(state)) {}
  ~Checked() override { Close(); }

  base::Result<size_t> Read(std::span<char> buffer) override {
    if (done_ && err_) return base::Fail(err_);
    base::Result<size_t> n = body_->Read(buffer);
    if (n && *n > 0 && !done_) {
      // The checker closes its end once it has made up its mind, often long before the archive
      // ends. A failed write therefore means that a verdict is due, not that the download broke.
      if (!state_->pipe.Write({buffer.data(), *n})) take();
    }
    if (n && *n == 0 && !done_) {
      // The body ended with the checker still reading. It must see the end first, or it would wait
      // for bytes while take() waits for it.
      state_->pipe.CloseWrite({});
      take();
    }
    // Asked again because the verdict may have come during this read; its bytes, or the end of the
    // stream, are then withheld.
    if (done_ && err_) return base::Fail(err_);
    return n;
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    // Wakes a checker still waiting for bytes, so that its task ends even when the body is given
    // up halfway.
    state_->pipe.CloseWrite(base::Error::New("updates: closed"));
    body_->Close();
  }

 private:
  void take() {
    std::unique_lock lock(state_->mu);
    state_->ready.wait(lock, [&] { return state_->verdict.has_value(); });
    err_ = *state_->verdict;
    done_ = true;
  }

  std::unique_ptr<Stream> body_;
  std::shared_ptr<CheckState> state_;
  bool done_ = false;
  base::Error err_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Stream> checkVersion(std::unique_ptr<Stream> body, std::string version) {
  auto state = std::make_shared<CheckState>();
  base::Go([state, version = std::move(version)] {
    base::Result<std::string> found = bundleVersion(state->pipe);
    base::Error verdict;
    if (!found) {
      verdict = found.error();
    } else if (*found != version) {
      verdict =
          base::Errorf("updates: the archive of version {} holds version {}", version, *found);
    }
    // A writer may be blocked with bytes that nobody will take now. This frees it, and its take()
    // then waits for the verdict set just below.
    state->pipe.CloseRead(base::Error::New("updates: version checked"));
    std::lock_guard lock(state->mu);
    state->verdict = verdict;
    state->ready.notify_all();
  });
  return std::make_unique<Checked>(std::move(body), std::move(state));
}

// Finds the string that follows a key in the top dictionary. Depth is 1 inside plist and 2 inside
// its dict, so an element starting at depth 2 is an entry: <key>CFBundleShortVersionString</key>
// sets marked, and the next entry, <string>1.2.0</string>, gives "1.2.0".
base::Result<std::string> plistString(std::string_view xml, std::string_view key) {
  orvo::svg::xmlTokenizer tokens(xml, nullptr);
  int depth = 0;
  bool marked = false;
  auto missing = [&](const base::Error& end) {
    return base::Error::Wrapping(
        fmt::format("updates: no {} in Info.plist: {}", key, end.Message()), end);
  };
  for (;;) {
    base::Result<orvo::svg::xmlToken> t = tokens.next();
    if (!t) return base::Fail(missing(t.error()));
    if (t->kind == orvo::svg::TokenKind::kDone) return base::Fail(missing(base::Error::New("EOF")));
    if (t->kind == orvo::svg::TokenKind::kEnd) {
      --depth;
      continue;
    }
    if (t->kind != orvo::svg::TokenKind::kStart) continue;
    if (depth != 2) {
      ++depth;
      continue;
    }
    // An entry of the top dictionary: read it whole.
    std::string name = t->name.local;
    std::string text;
    // Runs to the end tag that matches the entry's start, which leaves depth at 2 for the next
    // one. A nested dictionary is swallowed here, so its keys are not mistaken for top ones.
    for (int inner = 1; inner > 0;) {
      base::Result<orvo::svg::xmlToken> u = tokens.next();
      if (!u) return base::Fail(base::Wrap(u.error(), "updates: reading Info.plist"));
      if (u->kind == orvo::svg::TokenKind::kDone) {
        return base::Fail(
            base::Wrap(base::Error::New("unexpected EOF"), "updates: reading Info.plist"));
      }
      if (u->kind == orvo::svg::TokenKind::kStart) ++inner;
      if (u->kind == orvo::svg::TokenKind::kEnd) --inner;
      if (u->kind == orvo::svg::TokenKind::kText) text += u->text;
    }
    if (marked) {
      if (name == "string") return text;
      return base::Fail(base::Errorf("updates: {} in Info.plist is not a string", key));
    }
    // Holds for the next entry only. The element's name matters too: a string value that happens
    // to equal the key marks nothing.
    marked = name == "key" && text == key;
  }
}

base::Result<std::shared_ptr<Source>> newMirrored(const std::string& primary,
                                                  const std::vector<std::string>& mirrors,
                                                  std::shared_ptr<base::HttpTransport> transport,
                                                  base::Clock* clock) {
  base::Result<std::string> dir = checkFolder(primary);
  if (!dir) return base::Fail(dir.error());
  std::shared_ptr<Source> s(new Source());
  s->dir_ = *dir;
  s->transport_ = std::move(transport);
  // The clock is not owned, so one passed in must outlive the source.
  s->clock_ = clock != nullptr ? clock : &base::RealClock();
  auto add = [&](const std::string& folder) {
    // A folder named twice is asked once, at its first place.
    if (std::find(s->order_.begin(), s->order_.end(), folder) == s->order_.end())
      s->order_.push_back(folder);
  };
  for (const std::string& mirror : mirrors) {
    base::Result<std::string> folder = checkFolder(mirror);
    // One bad mirror fails the whole construction; it is not skipped.
    if (!folder) return base::Fail(folder.error());
    add(*folder);
  }
  // Added last, so the primary is asked after the mirrors unless it was listed among them.
  add(*dir);
  return s;
}

base::Result<std::shared_ptr<Source>> New(const std::string& primary,
                                          const std::vector<std::string>& mirrors) {
  return newMirrored(primary, mirrors, orvo::netproxy::Transport());
}

// The order for downloads: with folders a, b, c and a manifest from b it is b, a, c. Until a
// manifest was accepted it is the plain order.
std::vector<std::string> Source::tries() {
  std::string from;
  {
    std::lock_guard lock(mu_);
    from = from_;
  }
  std::vector<std::string> out;
  if (!from.empty()) out.push_back(from);
  for (const std::string& folder : order_) {
    if (folder != from) out.push_back(folder);
  }
  return out;
}

base::Result<std::unique_ptr<Stream>> Source::get(const base::Context& ctx,
                                                  const std::string& url) {
  auto [request_ctx, cancel] = base::WithCancel(ctx);
  base::HttpRequest request;
  request.url = url;
  request.headers.Set("User-Agent", "orvo-updater");
  auto fired = std::make_shared<std::atomic<bool>>(false);
  // Limits the wait for the answer alone: the timer is stopped when RoundTrip returns, so a long
  // body may take longer than Wait. The flag is shared because the callback can still be running
  // at that moment.
  std::shared_ptr<base::Timer> timer = clock_->AfterFunc(Wait, [fired, cancel] {
    fired->store(true);
    cancel();
  });
  base::Result<base::HttpResponse> reply = transport_->RoundTrip(request_ctx, std::move(request));
  timer->Stop();
  // The timer went off just as the answer came. The request is already cancelled, so its body
  // could not be relied on.
  if (reply && fired->load()) {
    reply->body->Close();
    cancel();
    return base::Fail(
        base::Errorf("updates: GET {}: no answer in {}", url, base::FormatDuration(Wait)));
  }
  if (!reply) {
    cancel();
    return base::Fail(reply.error());
  }
  if (reply->status != 200) {
    reply->body->Close();
    cancel();
    return base::Fail(base::Errorf("updates: GET {}: {}", url, base::StatusLine(reply->status)));
  }
  // The cancel goes with the body, since cancelling here would cut off the download the caller is
  // about to read.
  return std::unique_ptr<Stream>(std::make_unique<CancelOnClose>(std::move(reply->body), cancel));
}

base::Result<std::string> Source::manifest(const base::Context& ctx, const std::string& folder) {
  base::Result<std::unique_ptr<Stream>> body = get(ctx, folder + "/" + std::string(kManifestName));
  if (!body) return base::Fail(body.error());
  // One byte over the limit is asked for, to tell a manifest of exactly kMaxManifest bytes from a
  // longer one.
  base::Result<std::string> bytes = base::ReadUpTo(**body, kMaxManifest + 1);
  (*body)->Close();
  if (!bytes) return base::Fail(base::Wrap(bytes.error(), "updates: reading the manifest"));
  if (bytes->size() > kMaxManifest)
    return base::Fail(base::Error::New("updates: the manifest is too large"));
  base::Result<orvo::update::Manifest> m = orvo::update::ParseManifest(*bytes);
  if (!m) return base::Fail(base::Wrap(m.error(), "updates: reading the manifest"));
  // Whichever folder served it, the manifest must name the archive of its own version under the
  // primary folder, so one that points elsewhere is refused and the next folder is asked.
  std::string expected =
      dir_ + "/" + std::string(kArchivePrefix) + m->Version + std::string(kArchiveSuffix);
  if (m->Version.empty() || m->URL != expected) {
    return base::Fail(base::Errorf("updates: the manifest of version {} names {}, not {}",
                                   base::Quote(m->Version), base::Quote(m->URL),
                                   base::Quote(expected)));
  }
  return bytes;
}

base::Result<std::unique_ptr<Stream>> Source::Manifest(const base::Context& ctx, bool) {
  std::vector<base::Error> failures;
  // Takes the fixed order and not tries(), so a mirror that failed earlier gets its turn again at
  // the next check.
  for (const std::string& folder : order_) {
    base::Result<std::string> bytes = manifest(ctx, folder);
    if (bytes) {
      std::lock_guard lock(mu_);
      from_ = folder;
      return orvo::update::NewBytesStream(std::move(*bytes));
    }
    // When the caller has given up, the other folders would fail the same way, and its own error
    // says more than the collected ones.
    if (base::Error err = ctx.Err()) return base::Fail(err);
    failures.push_back(bytes.error());
  }
  return base::Fail(joined(failures));
}

base::Result<std::unique_ptr<Stream>> Source::Open(const base::Context& ctx,
                                                   const std::string& url) {
  std::string prefix = dir_ + "/";
  // An address outside the primary folder leaves an empty name, which plainName refuses.
  std::string_view name =
      url.starts_with(prefix) ? std::string_view(url).substr(prefix.size()) : std::string_view();
  if (!plainName(name)) return base::Fail(base::Errorf("updates: {} is not in {}", url, dir_));
  std::optional<std::string> version;
  if (name.starts_with(kArchivePrefix) && name.ends_with(kArchiveSuffix) &&
      name.size() > kArchivePrefix.size() + kArchiveSuffix.size()) {
    // From kuvo-1.2.0-darwin-arm64.tar.gz, 30 characters, this drops 5 in front and 20 behind and
    // keeps 1.2.0.
    version = std::string(name.substr(kArchivePrefix.size(),
                                      name.size() - kArchivePrefix.size() - kArchiveSuffix.size()));
  } else if (!name.ends_with(".delta")) {
    return base::Fail(base::Errorf("updates: {} is neither an archive nor a delta", url));
  }
  std::vector<base::Error> failures;
  for (const std::string& folder : tries()) {
    base::Result<std::unique_ptr<Stream>> body = get(ctx, folder + "/" + std::string(name));
    if (body) {
      if (!version) return body;
      // The check runs while the caller reads, after Open has returned, so a wrong version ends
      // the download and does not lead to another folder.
      return checkVersion(std::move(*body), *version);
    }
    if (base::Error err = ctx.Err()) return base::Fail(err);
    failures.push_back(body.error());
  }
  return base::Fail(joined(failures));
}

}  // namespace kuvo::updates
