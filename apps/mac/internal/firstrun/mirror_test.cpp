#include "apps/mac/internal/firstrun/mirror.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "apps/mac/internal/firstrun/guide_test_support.h"
#include "apps/mac/locales/deferred.h"
#include "base/base64.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/http.h"
#include "base/http_curl.h"
#include "base/testing/small_stack.h"
#include "orvo/i18n/catalog.h"
#include "standin/tls/authority.h"

namespace kuvo::firstrun {
namespace {

namespace fp = base::filepath;
using testing::fakeMac;

// A P-256 key standing in for npm's registry key.
class signingKey {
 public:
  signingKey() : key_(EVP_EC_gen("P-256")) {}
  ~signingKey() { EVP_PKEY_free(key_); }
  std::string publicDER() const {
    unsigned char* der = nullptr;
    int n = i2d_PUBKEY(key_, &der);
    std::string out(reinterpret_cast<char*>(der), size_t(n));
    OPENSSL_free(der);
    return base::base64::Encode(out, base::base64::kStd);
  }
  std::string sign(std::string_view message) const {
    unsigned char hash[32];
    EVP_Digest(message.data(), message.size(), hash, nullptr, EVP_sha256(), nullptr);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key_, nullptr);
    EVP_PKEY_sign_init(ctx);
    size_t len = 0;
    EVP_PKEY_sign(ctx, nullptr, &len, hash, 32);
    std::string sig(len, '\0');
    EVP_PKEY_sign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len, hash, 32);
    EVP_PKEY_CTX_free(ctx);
    sig.resize(len);
    return base::base64::Encode(sig, base::base64::kStd);
  }

 private:
  EVP_PKEY* key_;
};

std::string sha512(std::string_view bytes) {
  unsigned char out[64];
  EVP_Digest(bytes.data(), bytes.size(), out, nullptr, EVP_sha512(), nullptr);
  return std::string(reinterpret_cast<char*>(out), 64);
}

struct tarEntry {
  std::string name;
  std::string body;
  int mode = 0644;
  char kind = 'f';  // 'f' file, 'd' folder, 'l' symbolic link
};

std::string tgz(const std::vector<tarEntry>& entries) {
  std::vector<char> buf(1 << 20);
  size_t used = 0;
  struct archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, buf.data(), buf.size(), &used);
  for (const tarEntry& e : entries) {
    struct archive_entry* en = archive_entry_new();
    archive_entry_set_pathname(en, e.name.c_str());
    archive_entry_set_perm(en, e.mode);
    if (e.kind == 'd') {
      archive_entry_set_filetype(en, AE_IFDIR);
    } else if (e.kind == 'l') {
      archive_entry_set_filetype(en, AE_IFLNK);
      archive_entry_set_symlink(en, e.body.c_str());
    } else {
      archive_entry_set_filetype(en, AE_IFREG);
      archive_entry_set_size(en, la_int64_t(e.body.size()));
    }
    archive_write_header(a, en);
    if (e.kind == 'f') archive_write_data(a, e.body.data(), e.body.size());
    archive_entry_free(en);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buf.data(), used);
}

// Removes a test's temporary folder however the test ends.
struct tempFolder {
  std::string path;
  ~tempFolder() { (void)base::RemoveAll(path); }
};

class Mirror : public ::testing::Test {
 protected:
  Mirror() {
    orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
  }
  ~Mirror() override { orvo::i18n::SetLocaleFunc(nullptr); }

  // A packument for `archive`, signed with the test key.
  packument signedFor(const mirror& m, std::string version, std::string_view archive,
                      std::string registry = "https://registry.example.org") {
    packument p;
    p.name = std::string(m.package);
    p.version = std::move(version);
    p.integrity = "sha512-" + base::base64::Encode(sha512(archive), base::base64::kStd);
    p.tarball = registry + "/pkg/-/pkg.tgz";
    p.signatures = {{"SHA256:test", key.sign(p.name + "@" + p.version + ":" + p.integrity)}};
    return p;
  }
  std::map<std::string, std::string> keys() const { return {{"SHA256:test", key.publicDER()}}; }
  std::string failure(const base::Error& err) { return locales::ErrorText(err); }

  signingKey key;
};

TEST_F(Mirror, VerifyAcceptsOnlyASignedRecentPackageFromTheRegistry) {
  const mirror& claude = *mirrorOf("claude");
  const mirror& codex = *mirrorOf("codex");
  const std::string registry = "https://registry.example.org";
  signingKey other;
  struct {
    std::string_view name;
    const mirror* m;
    std::function<void(packument&)> change;
    std::string want;  // empty: accepted
  } cases[] = {
      {"good", &claude, [](packument&) {}, ""},
      {"good codex", &codex, [](packument&) {}, ""},
      {"wrong name", &claude, [](packument& p) { p.name = "@evil/claude"; },
       "The mirror supplied a different package (@evil/claude)."},
      {"Linux suffix", &codex, [](packument& p) { p.version = "0.170.0-linux-x64"; },
       "The mirror supplied an invalid version (0.170.0-linux-x64)."},
      {"too old", &claude, [](packument& p) { p.version = "2.1.299"; },
       "The mirror version is too old (2.1.299; requires 2.1.300 or later)."},
      {"SHA-1", &claude, [](packument& p) { p.integrity = "sha1-2jmj7l5rSw0yVb/vlWAYkK/YBwk="; },
       "The mirror didn’t supply a file fingerprint."},
      {"unknown key ids only", &claude,
       [](packument& p) { p.signatures[0].keyid = "SHA256:unknown"; },
       "The fingerprint has no official npm signature."},
      {"signed by another key", &claude,
       [&](packument& p) {
         p.signatures[0].sig = other.sign(p.name + "@" + p.version + ":" + p.integrity);
       },
       "The fingerprint has no official npm signature."},
      {"tarball elsewhere", &claude,
       [](packument& p) { p.tarball = "https://cdn.example.net/pkg.tgz"; },
       "The mirror requested a download from elsewhere (https://cdn.example.net/pkg.tgz)."},
  };
  for (const auto& c : cases) {
    std::string version = c.m == &codex ? "0.170.0-darwin-arm64" : "2.1.300";
    packument p = signedFor(*c.m, version, "archive bytes", registry);
    std::string signedVersion = p.version;
    c.change(p);
    if (p.version != signedVersion)  // the signature follows the version, as npm's would
      p.signatures[0].sig = key.sign(p.name + "@" + p.version + ":" + p.integrity);
    base::Result<std::string> got = verify(*c.m, p, registry, keys());
    if (c.want.empty()) {
      ASSERT_TRUE(got) << c.name << ": " << failure(got.error());
      EXPECT_EQ(*got, sha512("archive bytes"));
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(failure(got.error()), c.want) << c.name;
      EXPECT_TRUE(isCheckError(got.error())) << c.name;
    }
  }
}

// The version document comes from the untrusted mirror: any shape it has
// within the read limit gives a packument (empty where the types are wrong)
// on the stack of a macOS background thread.
TEST(Packument, AnyShapeReadsOnASmallStack) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  struct {
    std::string_view name;
    std::string json;
    std::string wantName, wantIntegrity;
  } cases[] = {
      {"wrong types", R"({"name":1,"version":[],"dist":"x"})", "", ""},
      {"a deep dist", R"({"name":"p","dist":)" + deep + "}", "p", ""},
      {"a deep member of dist",
       R"({"name":"p","dist":{"integrity":"sha512-x","tarball":)" + deep + "}}", "p", "sha512-x"},
  };
  for (const auto& c : cases) {
    ASSERT_LT(c.json.size(), size_t(1) << 20) << c.name << ": within what is read";
    std::optional<base::Result<packument>> got;
    base::testing::OnSmallStack([&] { got = parsePackument(c.json); });
    ASSERT_TRUE(got && *got) << c.name;
    EXPECT_EQ((*got)->name, c.wantName) << c.name;
    EXPECT_EQ((*got)->version, "") << c.name;
    EXPECT_EQ((*got)->integrity, c.wantIntegrity) << c.name;
    EXPECT_EQ((*got)->tarball, "") << c.name;
  }
}

TEST(MirrorRules, VersionsAndSites) {
  struct {
    std::string_view version, lowest;
    bool want;
  } versions[] = {
      {"2.1.300", "2.1.300", true}, {"2.1.299", "2.1.300", false}, {"2.2.0", "2.1.300", true},
      {"10.0.0", "9.99.99", true},  {"2.1", "2.1.0", false},       {"2.1.x", "2.1.0", false},
      {"", "0.0.0", false},
  };
  for (const auto& v : versions) EXPECT_EQ(atLeast(v.version, v.lowest), v.want) << v.version;
  struct {
    std::string_view host, first;
    bool want;
  } sites[] = {
      {"registry.npmmirror.com", "registry.npmmirror.com", true},
      {"cdn.npmmirror.com", "registry.npmmirror.com", true},
      {"evil.com", "registry.npmmirror.com", false},
      {"x.npmmirror.com.evil.com", "registry.npmmirror.com", false},
      {"other.com", "example.com", false},
      {"10.0.0.2", "10.0.0.1", false},
      {"a.0.0.1", "127.0.0.1:8080", false},
  };
  for (const auto& s : sites) EXPECT_EQ(sameSite(s.host, s.first), s.want) << s.host;
}

TEST_F(Mirror, UnpackKeepsOnlyPlainFilesUnderTheFolder) {
  char tmpl[] = "/tmp/kuvo-unpack-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  tempFolder cleanup{dir};
  struct {
    std::string_view name;
    std::vector<tarEntry> entries;
    std::string want;  // empty: unpacked
  } cases[] = {
      {"plain",
       {{"package/", "", 0755, 'd'},
        {"./package/claude", "#!bin", 04777},
        {"package/lib/readonly.txt", "r", 0400},
        {"other/ignored", "x"},
        {"other/link", "/etc", 0777, 'l'}},
       ""},
      {"nothing under the folder",
       {{"other/claude", "x"}, {"packaged/x", "y"}},
       "The package contains nothing to install."},
      {"climbing out",
       {{"package/ok", "x"}, {"package/a/../../../etc/passwd", "x"}},
       "The package contains an unexpected path (package/a/../../../etc/passwd)."},
      {"symbolic link",
       {{"package/claude", "/bin/sh", 0777, 'l'}},
       "The package contains an unexpected file (package/claude)."},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string archive = fp::Join({dir, std::to_string(n) + ".tgz"});
    std::string stage = fp::Join({dir, "stage" + std::to_string(n++)});
    ASSERT_TRUE(base::WriteFile(archive, tgz(c.entries), 0600));
    base::Result<void> r = unpack(archive, "package", stage);
    if (!c.want.empty()) {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(failure(r.error()), c.want) << c.name;
      EXPECT_TRUE(isCheckError(r.error()));
      continue;
    }
    ASSERT_TRUE(r) << c.name << ": " << failure(r.error());
    struct stat st {};
    ASSERT_EQ(::stat(fp::Join({stage, "claude"}).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "set-id bits and group/other writes are masked";
    ASSERT_EQ(::stat(fp::Join({stage, "lib", "readonly.txt"}).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the owner can always read and write";
    EXPECT_FALSE(base::PathExists(fp::Join({stage, "ignored"})));
  }
  std::string junk = fp::Join({dir, "junk.tgz"});
  ASSERT_TRUE(base::WriteFile(junk, "not an archive at all", 0600));
  base::Result<void> r = unpack(junk, "package", fp::Join({dir, "junk"}));
  ASSERT_FALSE(r);
  EXPECT_TRUE(failure(r.error()).starts_with("Couldn’t unpack the download: "))
      << failure(r.error());
}

TEST(MirrorLink, ReplacesAnOldLinkWithoutALoneMoment) {
  char tmpl[] = "/tmp/kuvo-link-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  tempFolder cleanup{dir};
  std::string at = fp::Join({dir, "bin", "claude"});
  ASSERT_TRUE(link("/old/target", at));
  std::atomic<bool> stop{false};
  std::atomic<int> missing{0};
  std::thread watcher([&] {
    char buf[256];
    while (!stop) {
      if (::readlink(at.c_str(), buf, sizeof buf) < 0) ++missing;
    }
  });
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(link(i % 2 ? "/old/target" : "/new/target", at));
  stop = true;
  watcher.join();
  EXPECT_EQ(missing.load(), 0);
  char buf[256];
  ssize_t n = ::readlink(at.c_str(), buf, sizeof buf);
  EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), "/old/target");
  EXPECT_FALSE(base::PathExists(at + ".kuvo-new"));
}

// A loopback npm registry over HTTPS, with a certificate from an authority
// made for the run: a packument per path, tarballs, and redirects.
class registry {
 public:
  registry() : server_(authority_.certFile().c_str(), authority_.keyFile().c_str()) {
    server_.set_keep_alive_max_count(1);
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      paths_.push_back(req.path);
      auto it = answers_.find(req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      it->second(req, res);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~registry() {
    server_.stop();
    thread_.join();
  }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::shared_ptr<base::HttpTransport> transport() const {
    return base::NewCurlTransport({.proxy = "", .extraCAFile = authority_.caFile()});
  }
  void serve(std::string path, std::string body, std::string type = "application/octet-stream") {
    std::lock_guard lock(mu_);
    answers_[path] = [body, type](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, type);
    };
  }
  // Serves `body` in chunks, announcing no length.
  void stream(std::string path, std::string body) {
    std::lock_guard lock(mu_);
    answers_[path] = [body = std::make_shared<const std::string>(std::move(body))](
                         const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
            if (offset < body->size()) {
              return sink.write(body->data() + offset,
                                std::min<size_t>(body->size() - offset, 1 << 16));
            }
            sink.done();
            return true;
          });
    };
  }
  // Serves chunks for as long as the client reads them.
  void endless(std::string path) {
    std::lock_guard lock(mu_);
    answers_[path] = [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "application/octet-stream",
          [piece = std::string(1 << 16, 'x')](size_t, httplib::DataSink& sink) {
            return sink.write(piece.data(), piece.size());
          });
    };
  }
  void redirect(std::string path, std::string to) {
    std::lock_guard lock(mu_);
    answers_[path] = [to](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", to);
    };
  }
  std::vector<std::string> paths() const {
    std::lock_guard lock(mu_);
    return paths_;
  }

 private:
  mutable std::mutex mu_;
  std::map<std::string, httplib::Server::Handler> answers_;
  std::vector<std::string> paths_;
  standin::tls::Authority authority_;
  httplib::SSLServer server_;
  std::thread thread_;
  int port_ = 0;
};

class MirrorInstall : public Mirror {
 protected:
  MirrorInstall() {
    setenv("KUVO_STANDIN_CODESIGN_TRUSTED", fp::Join({mac.home(), ".local", "share"}).c_str(), 1);
  }
  ~MirrorInstall() override { unsetenv("KUVO_STANDIN_CODESIGN_TRUSTED"); }

  // A guide on the loopback registry; with `lines`, it collects every `Line` shown.
  std::unique_ptr<Guide> guide(std::vector<std::string>* lines = nullptr) {
    Options o = mac.options();
    o.Registry = reg.origin() + "/";
    o.RegistryKeys = keys();
    o.RegistryTransport = reg.transport();
    // The guide calls back without its lock held, so its snapshot can be read.
    auto watched = std::make_shared<Guide*>(nullptr);
    if (lines) o.OnChange = [watched, lines] { lines->push_back((*watched)->Snap().Line); };
    auto g = std::make_unique<Guide>(std::move(o));
    *watched = g.get();
    return g;
  }
  // Publishes Claude Code at `version` with `archive` as its tarball.
  void publish(std::string version, const std::string& archive) {
    packument p = signedFor(*mirrorOf("claude"), version, archive, reg.origin());
    nlohmann::json j = {
        {"name", p.name},
        {"version", p.version},
        {"dist",
         {{"integrity", p.integrity},
          {"tarball", p.tarball},
          {"signatures", {{{"keyid", "SHA256:test"}, {"sig", p.signatures[0].sig}}}}}}};
    reg.serve("/@anthropic-ai/claude-code-darwin-arm64/latest", j.dump(), "application/json");
    reg.serve("/pkg/-/pkg.tgz", archive);
  }

  fakeMac mac;
  registry reg;
};

TEST_F(MirrorInstall, InstallsAVerifiedPackageAndLinksIt) {
  publish("2.1.301", tgz({{"package/claude", "#!/bin/sh\necho claude\n", 0755}}));
  std::vector<std::string> lines;
  Options o = mac.options();
  o.Registry = reg.origin() + "/";
  o.RegistryKeys = keys();
  o.RegistryTransport = reg.transport();
  Guide* watched = nullptr;
  o.OnChange = [&] { lines.push_back(watched->Snap().Line); };
  auto g = std::make_unique<Guide>(std::move(o));
  watched = g.get();
  base::Result<void> r = g->fromMirror(base::Background(), ToolOf("claude"), *mirrorOf("claude"));
  ASSERT_TRUE(r) << failure(r.error());
  std::string installed =
      fp::Join({mac.home(), ".local", "share", "claude", "versions", "2.1.301"});
  EXPECT_EQ(mac.read(".local/share/claude/versions/2.1.301"), "#!/bin/sh\necho claude\n");
  char buf[512];
  ssize_t n =
      ::readlink(fp::Join({mac.home(), ".local", "bin", "claude"}).c_str(), buf, sizeof buf);
  EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), installed);
  const std::string mirrorLine =
      "The official address is unreachable. Downloading from a mirror in China";
  EXPECT_EQ(lines, (std::vector<std::string>{mirrorLine + "…", mirrorLine + ": 0 / 0 MB",
                                             mirrorLine + ": Verifying signature…"}));
  EXPECT_EQ(reg.paths().front(), "/@anthropic-ai/claude-code-darwin-arm64/latest")
      << "one slash after the registry address";
  bool workLeft = false;
  for (const auto& e :
       std::filesystem::directory_iterator(fp::Join({mac.home(), ".local", "share", "kuvo"})))
    workLeft |= e.path().filename().string().starts_with(".download-");
  EXPECT_FALSE(workLeft);
}

TEST_F(MirrorInstall, ProgressCountsWholeMiBWithOrWithoutALength) {
  std::string body(2 * (1 << 20) + 5, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = char(i * 31 % 251);
  const std::string shown =
      "The official address is unreachable. Downloading from a mirror in China: ";
  struct {
    std::string_view name;
    bool announced;
    std::vector<std::string> want;
  } cases[] = {
      {"with a length", true, {shown + "0 / 2 MB", shown + "1 / 2 MB", shown + "2 / 2 MB"}},
      {"without a length", false, {shown + "0 MB", shown + "1 MB", shown + "2 MB"}},
  };
  for (const auto& c : cases) {
    std::string path = "/" + std::string(c.announced ? "announced" : "chunked") + ".tgz";
    if (c.announced)
      reg.serve(path, body);
    else
      reg.stream(path, body);
    std::vector<std::string> lines;
    auto g = guide(&lines);
    std::string file = fp::Join({mac.home(), path.substr(1)});
    base::Result<void> r = g->download(base::Background(), reg.origin() + path, file, sha512(body));
    ASSERT_TRUE(r) << c.name << ": " << failure(r.error());
    EXPECT_EQ(lines, c.want) << c.name;
    EXPECT_EQ(std::filesystem::file_size(file), body.size()) << c.name;
  }
}

TEST_F(MirrorInstall, ADownloadStopsAsItCrossesTheLimit) {
  EXPECT_EQ(kMirrorArchiveLimit, int64_t(1) << 30) << "what an install downloads at most";
  // A lower limit stands in for it, so that no test streams a whole GiB.
  constexpr int64_t limit = (1 << 20) + 1000;
  const std::string exact(limit, 'k');
  struct {
    std::string_view name;
    std::string body;
    bool announced;
    bool fits;
  } cases[] = {
      {"the limit itself, with a length", exact, true, true},
      {"the limit itself, without a length", exact, false, true},
      {"one byte more, with a length", exact + "k", true, false},
      {"one byte more, without a length", exact + "k", false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string path = "/" + std::to_string(++n) + ".tgz";
    if (c.announced)
      reg.serve(path, c.body);
    else
      reg.stream(path, c.body);
    std::string file = fp::Join({mac.home(), path.substr(1)});
    base::Result<void> r =
        guide()->download(base::Background(), reg.origin() + path, file, sha512(c.body), limit);
    if (c.fits) {
      EXPECT_TRUE(r) << c.name << ": " << failure(r.error());
      continue;
    }
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(failure(r.error()), "The mirror supplied an unusually large file.") << c.name;
    EXPECT_TRUE(isCheckError(r.error())) << c.name;
    EXPECT_LE(std::filesystem::file_size(file), uintmax_t(limit)) << c.name;
  }

  // A mirror that never stops sending is cut off too, having written no more than the limit.
  reg.endless("/endless.tgz");
  std::string file = fp::Join({mac.home(), "endless.tgz"});
  base::Result<void> r =
      guide()->download(base::Background(), reg.origin() + "/endless.tgz", file, sha512(""), limit);
  ASSERT_FALSE(r);
  EXPECT_EQ(failure(r.error()), "The mirror supplied an unusually large file.");
  EXPECT_LE(std::filesystem::file_size(file), uintmax_t(limit));
}

TEST_F(MirrorInstall, NothingIsInstalledWhenACheckFails) {
  struct {
    std::string_view name;
    std::function<void()> setup;
    std::string want;
  } cases[] = {
      {"digest mismatch",
       [&] {
         publish("2.1.301", tgz({{"package/claude", "good"}}));
         reg.serve("/pkg/-/pkg.tgz", tgz({{"package/claude", "tampered"}}));
       },
       "The download doesn’t match the fingerprint signed by npm."},
      {"no Apple signature",
       [&] {
         unsetenv("KUVO_STANDIN_CODESIGN_TRUSTED");
         publish("2.1.301", tgz({{"package/claude", "x"}}));
       },
       "The program doesn’t have Anthropic’s Apple signature"},
      {"program missing",
       [&] {
         publish("2.1.301", tgz({{"package/README", "x"}}));
       },
       "The package doesn’t contain claude."},
  };
  for (const auto& c : cases) {
    c.setup();
    base::Result<void> r =
        guide()->fromMirror(base::Background(), ToolOf("claude"), *mirrorOf("claude"));
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(failure(r.error()).starts_with(c.want)) << c.name << ": " << failure(r.error());
    EXPECT_TRUE(isCheckError(r.error())) << c.name;
    EXPECT_FALSE(base::PathExists(fp::Join({mac.home(), ".local", "bin", "claude"}))) << c.name;
  }
}

TEST_F(MirrorInstall, RedirectsStayOnTheRegistrysSite) {
  auto g = guide();
  reg.serve("/final", "ok");
  reg.redirect("/same-host", "/final");
  base::Result<base::HttpResponse> same = g->get(base::Background(), reg.origin() + "/same-host");
  ASSERT_TRUE(same) << failure(same.error());
  EXPECT_EQ(same->status, 200);
  same->body.reset();

  // The same host over plain HTTP is another site: what comes back could
  // have been changed on the way.
  std::string plain = "http" + reg.origin().substr(5) + "/final";
  reg.redirect("/plain", plain);
  base::Result<base::HttpResponse> downgraded = g->get(base::Background(), reg.origin() + "/plain");
  ASSERT_FALSE(downgraded);
  EXPECT_EQ(failure(downgraded.error()),
            "The mirror requested a download from elsewhere (" + plain + ").");

  reg.redirect("/away", "http://user:hunter2@mirror.example.net/x");
  base::Result<base::HttpResponse> away = g->get(base::Background(), reg.origin() + "/away");
  ASSERT_FALSE(away);
  EXPECT_EQ(
      failure(away.error()),
      "The mirror requested a download from elsewhere (http://user:xxxxx@mirror.example.net/x).");
  EXPECT_TRUE(isCheckError(away.error()));

  for (int i = 0; i < 5; ++i) reg.redirect("/r" + std::to_string(i), "/r" + std::to_string(i + 1));
  reg.serve("/r5", "end");
  base::Result<base::HttpResponse> loop = g->get(base::Background(), reg.origin() + "/r0");
  ASSERT_FALSE(loop);
  EXPECT_EQ(failure(loop.error()), "Too many redirects");
  EXPECT_FALSE(isCheckError(loop.error())) << "worth another attempt";
  std::vector<std::string> paths = reg.paths();
  EXPECT_EQ(paths.back(), "/r4") << "the fifth redirect is not followed";
}

TEST_F(MirrorInstall, TheInstallFallsBackToTheMirrorWhenTheVendorIsUnreachable) {
  // The vendor's address answers a web page: refused, so the mirror is used at once.
  mac.fake("curl", "#!/bin/sh\necho x >> \"$HOME/curl.count\"\necho '<!doctype html>'\n");
  publish("2.1.300", tgz({{"package/claude", "#!/bin/sh\n", 0755}}));
  auto g = guide();
  base::Result<void> r = g->install(base::Background(), ToolOf("claude"));
  ASSERT_TRUE(r) << failure(r.error());
  EXPECT_EQ(mac.read("curl.count"), "x\n") << "no second try of the vendor";
  EXPECT_FALSE(g->find(ToolOf("claude")).empty());

  // A package that fails a check is never retried.
  reg.serve("/pkg/-/pkg.tgz", tgz({{"package/claude", "tampered"}}));
  base::Result<void> bad = g->install(base::Background(), ToolOf("claude"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(failure(bad.error()),
            "Couldn’t install Claude Code: the official address (" + host(ToolOf("claude")) +
                ") is unreachable and the mirror download failed verification, so it wasn’t "
                "installed. Turn on a proxy or switch networks, then click Retry. Details: The "
                "download doesn’t match the fingerprint signed by npm.");
  EXPECT_EQ(mac.read("curl.count"), "x\nx\n");

  // An unreachable mirror is tried with each of the three attempts.
  reg.serve("/@anthropic-ai/claude-code-darwin-arm64/latest", "<html>busy</html>", "text/html");
  base::Result<void> down = g->install(base::Background(), ToolOf("claude"));
  ASSERT_FALSE(down);
  EXPECT_TRUE(failure(down.error())
                  .starts_with("Couldn’t install Claude Code: neither the official address (" +
                               host(ToolOf("claude")) + ") nor the mirror could be reached."))
      << failure(down.error());
  EXPECT_NE(failure(down.error()).find("; mirror Couldn’t read the mirror’s version information"),
            std::string::npos)
      << failure(down.error());
  EXPECT_EQ(mac.read("curl.count"), "x\nx\nx\nx\nx\n");
}

}  // namespace
}  // namespace kuvo::firstrun
