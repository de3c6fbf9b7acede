/*
 * Installs a command-line tool from an npm registry without npm itself. fromMirror runs the steps
 * in order: get fetches the description of a version, verify checks it against known keys and
 * yields a digest, download compares the archive with that digest, unpack takes out one folder,
 * and signedBy asks codesign about the program. Once these have passed, the program is moved into
 * place and linked; until then the download stays in a work folder. A check that turns something
 * down returns an error carrying checkError, which isCheckError tells apart from other failures.
 */
#include "apps/mac/internal/firstrun/mirror.h"

#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <errno.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "apps/mac/locales/deferred.h"
#include "base/ascii.h"
#include "base/base64.h"
#include "base/context.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/http.h"
#include "base/http_curl.h"
#include "base/http_status.h"
#include "base/random.h"
#include "base/url.h"

namespace kuvo::firstrun {

using namespace std::chrono_literals;

namespace {

constexpr size_t kPackumentLimit = 1 << 20;
constexpr size_t kPiece = 256 * 1024;

// Translates the text once and stores it twice: as the error's message and in the checkError
// payload that isCheckError looks for.
base::Error checkFailure(std::string key) {
  std::string why = locales::Text(locales::Message(key));
  return base::Error::WithPayload(checkError{why}, why);
}
template <class... Args>
base::Error checkFailure(std::string key, const Args&... args) {
  std::string why = locales::Text(locales::Message(key, args...));
  return base::Error::WithPayload(checkError{why}, why);
}

bool threeNumbers(std::string_view v, std::array<uint64_t, 3>* out) {
  std::array<uint64_t, 3> n{};
  size_t part = 0;
  bool digit = false;
  for (char c : v) {
    if (c == '.') {
      if (!digit || ++part > 2) return false;
      digit = false;
    } else if (c >= '0' && c <= '9') {
      // Leaves room for the largest digit: 1844674407370955160 times ten plus 9 still fits in 64
      // bits. A larger number is refused, as it could wrap round to a small one.
      if (n[part] > (UINT64_MAX - 9) / 10) return false;
      n[part] = n[part] * 10 + uint64_t(c - '0');
      digit = true;
    } else {
      return false;
    }
  }
  if (part != 2 || !digit) return false;
  if (out) *out = n;
  return true;
}

bool isIP(std::string_view host) {
  std::string h(host);
  unsigned char buf[16];
  return inet_pton(AF_INET, h.c_str(), buf) == 1 || inet_pton(AF_INET6, h.c_str(), buf) == 1;
}

// derBase64 holds a public key in DER form. EVP_PKEY_verify does no hashing, so the caller passes
// the finished SHA-256. Input that can't be decoded, or a key that is not an elliptic-curve key,
// counts as not verified.
bool verifiesWith(std::string_view derBase64, std::string_view sigBase64,
                  const unsigned char digest[32]) {
  base::Result<std::string> der = base::base64::Decode(derBase64, base::base64::kStd);
  base::Result<std::string> sig = base::base64::Decode(sigBase64, base::base64::kStd);
  if (!der || !sig) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der->data());
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, long(der->size()));
  if (!key) return false;
  bool ok = false;
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_EC) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    if (ctx && EVP_PKEY_verify_init(ctx) == 1) {
      // Compared with 1 because OpenSSL returns negative values for some errors, and those would
      // count as true.
      ok = EVP_PKEY_verify(ctx, reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                           digest, 32) == 1;
    }
    EVP_PKEY_CTX_free(ctx);
  }
  EVP_PKEY_free(key);
  return ok;
}

// Prepares an address for a message: "user:pw" becomes "user:xxxxx". Without a user part, or with
// a user but no password, raw comes back unchanged.
std::string maskPassword(const base::URL& u, std::string_view raw) {
  if (!u.HasUser) return std::string(raw);
  size_t colon = u.User.find(':');
  if (colon == std::string::npos) return std::string(raw);
  std::string masked = u.User.substr(0, colon + 1) + "xxxxx";
  std::string out(raw);
  size_t at = out.find(u.User);
  if (at != std::string::npos) out.replace(at, u.User.size(), masked);
  return out;
}

// Built on first use and then shared. Its timeouts cover connecting and the wait for the reply's
// headers; a slow body is bounded by the 15 minutes in fromMirror.
const base::HttpClient& mirrorClient() {
  static const base::HttpClient client(
      base::NewCurlTransport({.replyHeaderTimeout = 30s, .connectTimeout = 15s}));
  return client;
}

struct archiveCloser {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

}  // namespace

// The entries are static, so a caller may keep the pointer; a tool without an entry gives null.
// The platform is part of the package name for claude, but for codex it is the tag and a suffix of
// the version, as in "0.160.0-darwin-arm64".
const mirror* mirrorOf(std::string_view tool) {
  static const mirror claude{.package = "@anthropic-ai/claude-code-darwin-arm64",
                             .ask = "latest",
                             .suffix = "",
                             .folder = "package",
                             .program = "claude",
                             .versions = true,
                             .team = KUVO_FIRSTRUN_ANTHROPIC_TEAM,
                             .signingID = KUVO_FIRSTRUN_CLAUDE_SIGNING_ID,
                             .vendor = "Anthropic",
                             .lowest = "2.1.300"};
  static const mirror codex{.package = "@openai/codex",
                            .ask = "darwin-arm64",
                            .suffix = "-darwin-arm64",
                            .folder = "package/vendor/aarch64-apple-darwin",
                            .program = "bin/codex",
                            .versions = false,
                            .team = KUVO_FIRSTRUN_OPENAI_TEAM,
                            .signingID = "codex",
                            .vendor = "OpenAI",
                            .lowest = "0.160.0"};
  if (tool == "claude") return &claude;
  if (tool == "codex") return &codex;
  return nullptr;
}

const std::map<std::string, std::string>& npmKeys() {
  static const std::map<std::string, std::string> keys = {
      {KUVO_FIRSTRUN_NPM_KEY_ID, KUVO_FIRSTRUN_NPM_KEY}};
  return keys;
}

bool isCheckError(const base::Error& err) { return base::As<checkError>(err) != nullptr; }

// A field that is missing or not a string becomes an empty string and is no error here; verify
// refuses it later. Text that is not a JSON object fails at once.
base::Result<packument> parsePackument(std::string_view json) {
  // The false turns exceptions off. Broken JSON then gives a discarded value, for which is_object
  // is false too, so one test catches both cases.
  nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (!j.is_object()) {
    return base::Fail(base::Errorf(
        "{}",
        locales::Text(locales::Message("firstrunMirrorVersionUnreadable",
                                       j.is_discarded() ? "invalid JSON" : "not an object"))));
  }
  auto text = [](const nlohmann::json& o, const char* name) {
    return o.is_object() && o.contains(name) && o[name].is_string() ? o[name].get<std::string>()
                                                                    : std::string();
  };
  packument p;
  p.name = text(j, "name");
  p.version = text(j, "version");
  // Read in place: a copy recurses once per level of a deep value, and the
  // mirror's value can be as deep as the read limit allows.
  static const nlohmann::json none;
  const nlohmann::json& dist = j.contains("dist") ? j["dist"] : none;
  p.integrity = text(dist, "integrity");
  p.tarball = text(dist, "tarball");
  if (dist.is_object() && dist.contains("signatures") && dist["signatures"].is_array()) {
    for (const auto& s : dist["signatures"])
      p.signatures.push_back({text(s, "keyid"), text(s, "sig")});
  }
  return p;
}

// Compares number by number, so 2.1.300 is above 2.1.99, which a comparison of the texts would get
// wrong. A version that can't be read gives false.
bool atLeast(std::string_view version, std::string_view lowest) {
  std::array<uint64_t, 3> a{}, b{};
  if (!threeNumbers(version, &a) || !threeNumbers(lowest, &b)) return false;
  return a >= b;
}

// Accepts the first host itself or one under the same parent domain. For "registry.example.org"
// the parent is "example.org", so "cdn.example.org" passes, but "example.org" does not, as the dot
// before it is missing.
bool sameSite(std::string_view host, std::string_view first) {
  if (host == first) return true;
  size_t dot = first.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view rest = first.substr(dot + 1);
  // A parent of one label, such as "org" from "example.org", would let in unrelated sites, so then
  // just the same host passes.
  if (rest.find('.') == std::string_view::npos) return false;
  std::string_view name = first.substr(0, first.find(':'));
  if (isIP(name)) return false;
  return host.ends_with("." + std::string(rest));
}

base::Result<std::string> verify(const mirror& m, const packument& p, std::string_view registry,
                                 const std::map<std::string, std::string>& keys) {
  // A signature shows that the registry signed this description, not that it describes the wanted
  // package, so the name is compared as well.
  if (p.name != m.package) return base::Fail(checkFailure("firstrunMirrorWrongPackage", p.name));
  std::string_view v = p.version;
  // The suffix test comes first, so the subtraction can't go below zero. "0.160.0-darwin-arm64"
  // loses 13 characters and leaves "0.160.0".
  if (!v.ends_with(m.suffix) || !threeNumbers(v.substr(0, v.size() - m.suffix.size()), nullptr))
    return base::Fail(checkFailure("firstrunMirrorBadVersion", p.version));
  std::string rest(v.substr(0, v.size() - m.suffix.size()));
  // Old releases stay validly signed, so this lower bound is what keeps a mirror from offering
  // one.
  if (!atLeast(rest, m.lowest))
    return base::Fail(checkFailure("firstrunMirrorOldVersion", rest, std::string(m.lowest)));
  base::Result<std::string> digest;
  if (p.integrity.starts_with("sha512-"))
    digest = base::base64::Decode(std::string_view(p.integrity).substr(7), base::base64::kStd);
  // The prefix is tested again before digest is looked at, because without it digest was not
  // assigned. A SHA-512 has 64 bytes; another length can't be one.
  if (!p.integrity.starts_with("sha512-") || !digest || digest->size() != 64)
    return base::Fail(checkFailure("firstrunMirrorNoFingerprint"));

  // This is the text that npm signs. The tarball address is not in it, which is why that is
  // compared with the registry separately below.
  std::string message = p.name + "@" + p.version + ":" + p.integrity;
  unsigned char hash[32];
  unsigned int hashLen = 0;
  EVP_Digest(message.data(), message.size(), hash, &hashLen, EVP_sha256(), nullptr);
  bool signedOK = false;
  // One good signature by a known key is enough. Unknown key ids are passed over, and an empty
  // list ends as unsigned.
  for (const auto& s : p.signatures) {
    auto key = keys.find(s.keyid);
    if (key == keys.end()) continue;
    if (verifiesWith(key->second, s.sig, hash)) {
      signedOK = true;
      break;
    }
  }
  if (!signedOK) return base::Fail(checkFailure("firstrunMirrorNoSignature"));

  base::Result<base::URL> reg = base::ParseURL(registry);
  base::Result<base::URL> tar = base::ParseURL(p.tarball);
  if (!reg || !tar || tar->Scheme != reg->Scheme || tar->Host != reg->Host)
    return base::Fail(checkFailure("firstrunMirrorRedirect", p.tarball));
  return *digest;
}

// Writes what lies under folder to dest and leaves out the rest of the archive. After a failure,
// files already written stay; fromMirror removes them with its work folder.
base::Result<void> unpack(std::string_view archivePath, std::string_view folder,
                          std::string_view dest) {
  std::unique_ptr<struct archive, archiveCloser> a(archive_read_new());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  std::string path(archivePath);
  auto failed = [&](struct archive* ar) {
    const char* e = archive_error_string(ar);
    return base::Fail(checkFailure("firstrunMirrorUnpackFailed", std::string(e ? e : "unknown")));
  };
  if (archive_read_open_filename(a.get(), path.c_str(), 64 << 10) != ARCHIVE_OK)
    return failed(a.get());
  bool wrote = false;
  std::string prefix = std::string(folder) + "/";
  for (;;) {
    struct archive_entry* e = nullptr;
    int rc = archive_read_next_header(a.get(), &e);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return failed(a.get());
    const char* raw = archive_entry_pathname(e);
    std::string stored = raw ? raw : "";
    std::string name = stored;
    if (name.starts_with("./")) name = name.substr(2);
    // A name that climbs out with ".." is refused rather than cleaned out of
    // the folder and skipped: an archive shaped like that is not the vendor's.
    auto climbs = [](std::string_view n) {
      return n == ".." || n.starts_with("../") || n.find("/../") != std::string_view::npos ||
             n.ends_with("/..");
    };
    if (name.starts_with(prefix) && climbs(name))
      return base::Fail(checkFailure("firstrunMirrorBadPath", stored));
    name = base::filepath::Clean(name);
    if (!name.starts_with(prefix)) continue;
    std::string rest = name.substr(prefix.size());
    bool local = !rest.empty() && !rest.starts_with("/");
    if (climbs(rest)) local = false;
    if (!local) return base::Fail(checkFailure("firstrunMirrorBadPath", stored));
    std::string to = base::filepath::Join({std::string(dest), rest});
    mode_t type = archive_entry_filetype(e);
    if (type == AE_IFDIR) {
      if (auto r = base::MkdirAll(to, 0755); !r) return r;
      continue;
    }
    // A link could lead a later write, or the program itself, outside dest. Hard links are asked
    // for separately because the file type does not show them.
    if (type != AE_IFREG || archive_entry_hardlink(e) != nullptr)
      return base::Fail(checkFailure("firstrunMirrorBadFile", stored));
    if (auto r = base::MkdirAll(base::filepath::Dir(to), 0755); !r) return r;
    // 0755 drops the set-user-id bit and write access for others; 0600 lets the owner read and
    // write. So 04777 becomes 0755, and 0444 becomes 0644.
    base::FileMode mode = (archive_entry_perm(e) & 0755) | 0600;
    base::Result<base::File> f = base::File::CreateExclusive(to, mode);
    if (!f) return base::Fail(f.error());
    std::array<char, 64 * 1024> buf;
    for (;;) {
      la_ssize_t n = archive_read_data(a.get(), buf.data(), buf.size());
      if (n < 0) {
        (void)f->Close();
        return failed(a.get());
      }
      if (n == 0) break;
      if (auto w = f->Write(std::string_view(buf.data(), size_t(n))); !w) {
        (void)f->Close();
        return w;
      }
    }
    if (auto c = f->Close(); !c) return c;
    wrote = true;
  }
  if (!wrote) return base::Fail(checkFailure("firstrunMirrorEmpty"));
  return base::Ok();
}

// Renames a finished link over linkPath, so there is no moment at which the command is missing.
// The temporary name is fixed, so one left by an interrupted install is removed first; symlink
// would fail on it.
base::Result<void> link(std::string_view target, std::string_view linkPath) {
  std::string l(linkPath);
  if (auto r = base::MkdirAll(base::filepath::Dir(l), 0755); !r) return r;
  std::string tmp = l + ".kuvo-new";
  ::unlink(tmp.c_str());
  std::string t(target);
  int rc;
  do {
    rc = ::symlink(t.c_str(), tmp.c_str());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return base::Fail(base::Errorf("symlink {} {}: {}", t, tmp, std::strerror(errno)));
  if (auto r = base::Rename(tmp, l); !r) {
    ::unlink(tmp.c_str());
    return r;
  }
  return base::Ok();
}

// Handles redirects itself, so that a new address is checked before it is requested. The
// comparison is with the first address, not the previous one, so a chain can't wander off step by
// step. A 200 reply is returned with its body still to be read.
base::Result<base::HttpResponse> Guide::get(const base::Context& ctx, std::string_view address) {
  base::Result<base::URL> first = base::ParseURL(address);
  if (!first) return base::Fail(first.error());
  std::string url(address);
  for (int redirects = 0;; ++redirects) {
    base::HttpRequest req;
    req.url = url;
    base::Result<base::HttpResponse> r =
        o.RegistryTransport ? base::HttpClient(o.RegistryTransport).Do(ctx, std::move(req))
                            : mirrorClient().Do(ctx, std::move(req));
    if (!r) return r;
    if (r->status >= 300 && r->status <= 399 && r->headers.Has("Location")) {
      std::string to(r->headers.Get("Location"));
      r->body.reset();
      // A bare path gets the first address's scheme and host. "//" is excluded because a host name
      // follows it.
      if (to.starts_with("/") && !to.starts_with("//"))
        to = first->Scheme + "://" + first->Host + to;
      base::Result<base::URL> next = base::ParseURL(to);
      // redirects starts at 0, so four are followed and the fifth ends the call.
      if (redirects + 1 >= 5) return base::Fail(locales::NewError("firstrunTooManyRedirects"));
      if (!next || next->Scheme != first->Scheme || !sameSite(next->Host, first->Host))
        return base::Fail(checkFailure("firstrunMirrorRedirect",
                                       next ? maskPassword(*next, to) : std::string("?")));
      url = to;
      continue;
    }
    if (r->status != 200) {
      int status = r->status;
      r->body.reset();
      return base::Fail(base::Errorf("{}: {} {}", base::RequestLabel("GET", url), status,
                                     base::StatusText(status)));
    }
    return r;
  }
}

// Hashes the archive while writing it and succeeds when the SHA-512 equals digest, the 64 raw
// bytes from verify. After a failure a partial file may remain, which the caller has to remove.
base::Result<void> Guide::download(const base::Context& ctx, std::string_view address,
                                   std::string_view file, std::string_view digest, int64_t limit) {
  base::Result<base::HttpResponse> r = get(ctx, address);
  if (!r) return base::Fail(r.error());
  base::Result<base::File> f = base::File::CreateExclusive(file, 0600);
  if (!f) return base::Fail(f.error());
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_DigestInit_ex(md, EVP_sha512(), nullptr);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> mdOwner(md, EVP_MD_CTX_free);
  std::vector<char> buf(kPiece);
  int64_t total = 0;
  int64_t reported = -1;
  int64_t announced = r->contentLength;
  for (;;) {
    base::Result<size_t> n = r->body->Read(buf);
    if (!n) {
      (void)f->Close();
      return base::Fail(n.error());
    }
    if (*n == 0) break;
    total += int64_t(*n);
    // Counts the bytes that arrived, since the announced length may be missing or wrong, and stops
    // before the excess is written.
    if (total > limit) {
      (void)f->Close();
      return base::Fail(checkFailure("firstrunMirrorTooLarge"));
    }
    EVP_DigestUpdate(md, buf.data(), *n);
    if (auto w = f->Write(std::string_view(buf.data(), *n)); !w) {
      (void)f->Close();
      return w;
    }
    int64_t mib = total >> 20;
    if (mib != reported) {
      reported = mib;
      update([&](Snapshot& s) {
        s.Line = announced > 0 ? locales::Message("firstrunMirrorProgress", mib, announced >> 20)
                               : locales::Message("firstrunMirrorReceived", mib);
      });
    }
  }
  unsigned char got[64];
  unsigned int len = 0;
  EVP_DigestFinal_ex(md, got, &len);
  if (len != 64 || std::string_view(reinterpret_cast<char*>(got), 64) != digest) {
    (void)f->Close();
    return base::Fail(checkFailure("firstrunMirrorFingerprintMismatch"));
  }
  return f->Close();
}

base::Result<void> Guide::signedBy(const base::Context& ctx, std::string_view program,
                                   const mirror& m) {
  if (!base::IsRegularFile(program))
    return base::Fail(checkFailure("firstrunMirrorEntryMissing", std::string(m.program)));
  // The leading = tells codesign that the text is the requirement itself and not a file name. It
  // demands a certificate chain ending at Apple, the expected identifier, and the team in the
  // certificate's OU, so a valid signature by another developer fails.
  std::string requirement = "=anchor apple generic and identifier \"" + std::string(m.signingID) +
                            "\" and certificate leaf[subject.OU] = \"" + std::string(m.team) + "\"";
  std::string out;
  std::mutex outMu;
  base::Result<void> r =
      exec(ctx,
           Child{.Path = o.Codesign,
                 .Args = {"--verify", "--strict", "-R", requirement, std::string(program)}},
           [&](std::string_view bytes) {
             std::lock_guard lock(outMu);
             out += bytes;
           });
  if (r) return r;
  // A cancelled or timed-out run can make exec fail too, and that must not be reported as a bad
  // signature.
  if (ctx.Done()) return base::Fail(ctx.Err());
  std::lock_guard lock(outMu);
  return base::Fail(checkFailure("firstrunMirrorAppleSignature", std::string(m.vendor),
                                 std::string(base::TrimASCIISpace(out))));
}

// Returns at the first step that fails. Before the old copy is removed near the end, no installed
// program has been touched, so an earlier failure leaves it working.
base::Result<void> Guide::fromMirror(const base::Context& parent, const Tool& tool,
                                     const mirror& m) {
  auto [ctx, release] = base::WithTimeout(parent, 15min);
  struct releaser {
    std::function<void()> fn;
    ~releaser() { fn(); }
  } releaseOnExit{release};
  update([](Snapshot& s) { s.Line = locales::Message("firstrunMirrorStarting"); });

  std::string registry = o.Registry;
  if (registry.ends_with('/')) registry.pop_back();
  if (base::Result<base::URL> u = base::ParseURL(registry); !u) return base::Fail(u.error());

  base::Result<base::HttpResponse> reply =
      get(ctx, registry + "/" + std::string(m.package) + "/" + std::string(m.ask));
  if (!reply) return base::Fail(reply.error());
  base::Result<std::string> text = base::ReadUpTo(*reply->body, kPackumentLimit);
  reply->body.reset();
  if (!text) return base::Fail(text.error());
  base::Result<packument> p = parsePackument(*text);
  if (!p) return base::Fail(p.error());
  base::Result<std::string> digest =
      verify(m, *p, registry, o.RegistryKeys.empty() ? npmKeys() : o.RegistryKeys);
  if (!digest) return base::Fail(digest.error());

  // A plain rename can't cross file systems, so the work folder lies under ~/.local/share, as both
  // destinations do. Its random name keeps two installs apart.
  std::string data = base::filepath::Join({home, ".local", "share", "kuvo"});
  if (auto r = base::MkdirAll(data, 0755); !r) return r;
  base::Result<std::string> random = base::RandomBase32(10);
  if (!random) return base::Fail(random.error());
  std::string work = base::filepath::Join({data, ".download-" + *random});
  if (auto r = base::MkdirAll(work, 0755); !r) return r;
  struct remover {
    std::string path;
    ~remover() { (void)base::RemoveAll(path); }
  } removeWork{work};

  std::string archive = base::filepath::Join({work, "package.tgz"});
  if (auto r = download(ctx, p->tarball, archive, *digest); !r) return r;
  update([](Snapshot& s) { s.Line = locales::Message("firstrunMirrorVerifying"); });
  std::string stage = base::filepath::Join({work, "stage"});
  if (auto r = unpack(archive, m.folder, stage); !r) return r;
  std::string program = base::filepath::Join({stage, std::string(m.program)});
  if (auto r = signedBy(ctx, program, m); !r) return r;

  std::string version = p->version;
  if (version.ends_with(m.suffix)) version.resize(version.size() - m.suffix.size());
  std::string dest, target;
  // For claude, dest is the program file itself, named after the version, and the link points to
  // it. For codex, dest is the whole unpacked folder, and the link leads to bin/codex inside it.
  if (m.versions) {
    dest = base::filepath::Join({home, ".local", "share", "claude", "versions", version});
    target = dest;
  } else {
    dest = base::filepath::Join({data, std::string(tool.Name), version});
    target = base::filepath::Join({dest, std::string(m.program)});
  }
  // Just the parent is made, because the rename supplies dest. A copy of the same version is
  // removed first, since a folder can't be renamed onto one that has files in it.
  if (auto r = base::MkdirAll(base::filepath::Dir(dest), 0755); !r) return r;
  (void)base::RemoveAll(dest);
  if (auto r = base::Rename(m.versions ? program : stage, dest); !r) return r;
  std::string linkPath = base::filepath::Join({home, ".local", "bin", std::string(tool.Name)});
  if (auto r = link(target, linkPath); !r) {
    (void)base::RemoveAll(dest);
    return r;
  }
  return base::Ok();
}

}  // namespace kuvo::firstrun
