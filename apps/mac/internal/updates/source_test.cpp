/*
 * Drives the update source over https against an in-process mirror that serves canned answers and
 * records each request. The fixture builds folder addresses, manifests and archives under one
 * naming scheme, so a test spoils just the part it is about. Manifest and Open run through the
 * real transport. Failures are compared by their whole message, so rewording an error in the
 * source breaks these tests. The property list reader is tested by itself, without the mirror.
 */
#include "apps/mac/internal/updates/source.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "orvo/internal/update/archive_test_support.h"
#include "orvo/netproxy/transport.h"
#include "standin/updates/mirror.h"

namespace kuvo::updates {
namespace {

using orvo::update::testing::MakeTarGz;
using orvo::update::testing::TarEntry;

// The version sits behind another key and string, so a reader that took the first string in the
// dictionary would return "run".
std::string plist(std::string_view version) {
  return fmt::format(
      "<?xml version=\"1.0\"?>\n<plist "
      "version=\"1.0\"><dict><key>CFBundleExecutable</key><string>run</string>"
      "<key>CFBundleShortVersionString</key><string>{}</string></dict></plist>",
      version);
}

class UpdateSource : public ::testing::Test {
 protected:
  // Passes the fixture's transport, which accepts the mirror's certificate, and leaves the clock
  // at its default.
  std::shared_ptr<Source> source(const std::vector<std::string>& mirrors) {
    base::Result<std::shared_ptr<Source>> s = newMirrored(primary(), mirrors, transport_);
    EXPECT_TRUE(s) << s.error().Message();
    return *s;
  }
  std::string primary() { return mirror_.httpsURL("/dl/kuvo"); }
  // The primary folder and the mirrors share one host and differ by path alone: folder("a") is
  // what the mirror serves under "/a/dl/kuvo".
  std::string folder(const std::string& name) { return mirror_.httpsURL("/" + name + "/dl/kuvo"); }
  // Version and url are separate arguments so that a test can make them disagree. The size and
  // signature fit no archive, which does not matter here because the source leaves both to the
  // updater.
  std::string manifestFor(const std::string& version, const std::string& url) {
    return fmt::format(R"({{"version":"{}","url":"{}","size":1,"signature":"s"}})", version, url);
  }
  std::string archiveURL(const std::string& version) {
    return primary() + "/kuvo-" + version + "-darwin-arm64.tar.gz";
  }
  // The url names the primary folder whatever path the manifest is served from, since a mirror's
  // manifest is accepted only in that form.
  void putManifest(const std::string& path, const std::string& version) {
    mirror_.Put(path + "/update-darwin-arm64.json", manifestFor(version, archiveURL(version)));
  }

  base::Result<std::string> readAll(orvo::update::Stream& s) { return base::ReadAll(s, 64 << 20); }

  standin::updates::Mirror mirror_;
  // Must stay declared after mirror_: members are initialised in declaration order, and this one
  // asks the mirror for its CA file.
  std::shared_ptr<base::HttpTransport> transport_ = orvo::netproxy::NewTransport(
      orvo::netproxy::ProcessSelector(), {.extraCAFile = mirror_.caFile()});
};

TEST_F(UpdateSource, FoldersAndTheirOrder) {
  struct Case {
    std::string primary;
    std::vector<std::string> mirrors;
    std::vector<std::string> order;
    std::string error;
  };
  // The primary goes last unless the mirrors already list it, when it keeps that place: a, p, a
  // with primary p gives a, p. A trailing slash is dropped, an upper-case scheme is accepted and
  // kept as written, and a query, fragment or user name makes a folder invalid.
  const Case cases[] = {
      {"https://p/dl/kuvo/",
       {"HTTPS://a/dl/kuvo", "https://b/dl/kuvo"},
       {"HTTPS://a/dl/kuvo", "https://b/dl/kuvo", "https://p/dl/kuvo"},
       ""},
      {"https://p/dl/kuvo",
       {"https://a/x", "https://p/dl/kuvo", "https://a/x"},
       {"https://a/x", "https://p/dl/kuvo"},
       ""},
      {"http://p/dl/kuvo", {}, {}, R"(updates: "http://p/dl/kuvo" is not an https directory)"},
      {"https://p/dl/kuvo",
       {"https://a/x?q=1"},
       {},
       R"(updates: "https://a/x?q=1" is not an https directory)"},
      {"https://p/dl/kuvo",
       {"https://a/x#f"},
       {},
       R"(updates: "https://a/x#f" is not an https directory)"},
      {"https://p/dl/kuvo",
       {"https://u@a/x"},
       {},
       R"(updates: "https://u@a/x" is not an https directory)"},
  };
  for (const Case& c : cases) {
    base::Result<std::shared_ptr<Source>> s = newMirrored(c.primary, c.mirrors, transport_);
    if (!c.error.empty()) {
      ASSERT_FALSE(s) << c.primary;
      EXPECT_EQ(s.error().Message(), c.error);
      continue;
    }
    ASSERT_TRUE(s) << s.error().Message();
    EXPECT_EQ((*s)->Dirs(), c.order);
  }
}

TEST_F(UpdateSource, ManifestTriesFoldersAndRemembersTheOneThatAnswered) {
  std::shared_ptr<Source> s = source({folder("a"), folder("b")});
  EXPECT_EQ(s->tries(), (std::vector<std::string>{folder("a"), folder("b"), primary()}));
  // The 503 must move the source on to b rather than end the call. Once b has answered it goes to
  // the front and the others keep their order: a, b, primary becomes b, a, primary.
  mirror_.FailWith("/a/dl/kuvo/update-darwin-arm64.json", 503);
  putManifest("/b/dl/kuvo", "1.2.0");
  base::Result<std::unique_ptr<orvo::update::Stream>> m = s->Manifest(base::Background(), false);
  ASSERT_TRUE(m) << m.error().Message();
  EXPECT_EQ(*readAll(**m), manifestFor("1.2.0", archiveURL("1.2.0")));
  EXPECT_EQ(s->tries(), (std::vector<std::string>{folder("b"), folder("a"), primary()}));
  for (const auto& asked : mirror_.asked()) EXPECT_EQ(asked.userAgent, "orvo-updater");
}

TEST_F(UpdateSource, RefusesManifestsThatNameAnythingElse) {
  std::shared_ptr<Source> s = source({folder("a"), folder("b")});
  // The version and file name agree, but the archive lies in the mirror's own folder.
  mirror_.Put("/a/dl/kuvo/update-darwin-arm64.json",
              manifestFor("1.2.0", folder("a") + "/kuvo-1.2.0-darwin-arm64.tar.gz"));
  // Right folder, wrong name: version 1.2.0 pointing at the archive of 1.3.0.
  mirror_.Put("/b/dl/kuvo/update-darwin-arm64.json", manifestFor("1.2.0", archiveURL("1.3.0")));
  // Here the url is exactly what an empty version would yield, so the refusal rests on the version
  // being empty and the message shows the same address twice.
  mirror_.Put("/dl/kuvo/update-darwin-arm64.json", manifestFor("", archiveURL("")));
  base::Result<std::unique_ptr<orvo::update::Stream>> m = s->Manifest(base::Background(), false);
  ASSERT_FALSE(m);
  // When no folder gives a usable manifest, the error joins the failure of each, one per line, in
  // the order they were tried.
  std::string want = fmt::format(
      "updates: the manifest of version \"1.2.0\" names \"{}\", not \"{}\"\n"
      "updates: the manifest of version \"1.2.0\" names \"{}\", not \"{}\"\n"
      "updates: the manifest of version \"\" names \"{}\", not \"{}\"",
      folder("a") + "/kuvo-1.2.0-darwin-arm64.tar.gz", archiveURL("1.2.0"), archiveURL("1.3.0"),
      archiveURL("1.2.0"), archiveURL(""), archiveURL(""));
  EXPECT_EQ(m.error().Message(), want);
}

TEST_F(UpdateSource, ManifestSizeLimit) {
  std::shared_ptr<Source> s = source({});
  std::string exact = manifestFor("1.2.0", archiveURL("1.2.0"));
  // Trailing spaces are valid JSON whitespace, so the padded manifest still parses and its length,
  // 1,048,576 bytes, is all that is tested. One more space must be refused.
  exact.resize(kMaxManifest, ' ');
  mirror_.Put("/dl/kuvo/update-darwin-arm64.json", exact);
  EXPECT_TRUE(s->Manifest(base::Background(), false));
  mirror_.Put("/dl/kuvo/update-darwin-arm64.json", exact + " ");
  base::Result<std::unique_ptr<orvo::update::Stream>> m = s->Manifest(base::Background(), false);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().Message(), "updates: the manifest is too large");
}

TEST_F(UpdateSource, OpenRefusesNamesOutsideThePrimaryFolderWithoutAsking) {
  std::shared_ptr<Source> s = source({folder("a")});
  struct Case {
    std::string url;
    std::string want;
  };
  // In order: a mirror's folder, though the source knows it; a name with a slash; a name starting
  // with a dot; an unknown ending; and an archive name with nothing where the version belongs.
  const Case cases[] = {
      {folder("a") + "/x.delta",
       fmt::format("updates: {}/x.delta is not in {}", folder("a"), primary())},
      {primary() + "/sub/x.delta",
       fmt::format("updates: {}/sub/x.delta is not in {}", primary(), primary())},
      {primary() + "/.x.delta",
       fmt::format("updates: {}/.x.delta is not in {}", primary(), primary())},
      {primary() + "/notes.txt",
       fmt::format("updates: {}/notes.txt is neither an archive nor a delta", primary())},
      {primary() + "/kuvo--darwin-arm64.tar.gz",
       fmt::format("updates: {}/kuvo--darwin-arm64.tar.gz is neither an archive nor a delta",
                   primary())},
  };
  for (const Case& c : cases) {
    base::Result<std::unique_ptr<orvo::update::Stream>> got = s->Open(base::Background(), c.url);
    ASSERT_FALSE(got) << c.url;
    EXPECT_EQ(got.error().Message(), c.want);
  }
  EXPECT_TRUE(mirror_.asked().empty());
}

TEST_F(UpdateSource, RedirectFailsWithoutASecondRequest) {
  std::shared_ptr<Source> s = source({});
  // The target is on the same host, so the refusal cannot be put down to a change of host.
  mirror_.RedirectTo("/dl/kuvo/x.delta", mirror_.httpsURL("/elsewhere/x.delta"));
  base::Result<std::unique_ptr<orvo::update::Stream>> got =
      s->Open(base::Background(), primary() + "/x.delta");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), fmt::format("updates: GET {}/x.delta: 302 Found", primary()));
  EXPECT_EQ(mirror_.askedPaths(), (std::vector<std::string>{"/dl/kuvo/x.delta"}));
}

TEST_F(UpdateSource, ArchivesMustHoldTheVersionTheirNamePromises) {
  std::shared_ptr<Source> s = source({});
  std::string filler(300000, 'f');
  struct Case {
    const char* name;
    std::string archive;
    std::string want_error;
  };
  // A leading "./" is accepted, but a bundle below another folder does not count, so the search
  // runs to the end of the archive. The binary list is given its length, 8 characters and 2
  // control bytes, and fails at the first control byte.
  const Case cases[] = {
      {"matching",
       MakeTarGz({{TarEntry::Kind::File, "./Kuvo.app/Contents/Info.plist", plist("1.2.0")},
                  {TarEntry::Kind::File, "Kuvo.app/Contents/big", filler}}),
       ""},
      {"another version",
       MakeTarGz({{TarEntry::Kind::File, "Kuvo.app/Contents/Info.plist", plist("1.3.0")},
                  {TarEntry::Kind::File, "Kuvo.app/Contents/big", filler}}),
       "updates: the archive of version 1.2.0 holds version 1.3.0"},
      {"no property list", MakeTarGz({{TarEntry::Kind::File, "Kuvo.app/Contents/MacOS/run", "x"}}),
       "updates: no Info.plist in the archive: EOF"},
      {"nested bundle only",
       MakeTarGz({{TarEntry::Kind::File, "x/Kuvo.app/Contents/Info.plist", plist("1.2.0")}}),
       "updates: no Info.plist in the archive: EOF"},
      {"binary property list",
       MakeTarGz({{TarEntry::Kind::File, "Kuvo.app/Contents/Info.plist",
                   std::string("bplist00\x01\x02", 10)}}),
       "updates: no CFBundleShortVersionString in Info.plist: xml: line 1: illegal character code "
       "U+0001"},
  };
  for (const Case& c : cases) {
    // Each case is served under the same name, so the promised version is 1.2.0 throughout.
    mirror_.Put("/dl/kuvo/kuvo-1.2.0-darwin-arm64.tar.gz", c.archive);
    base::Result<std::unique_ptr<orvo::update::Stream>> got =
        s->Open(base::Background(), archiveURL("1.2.0"));
    // Open succeeds even for a bad archive, because the version is checked while the body is read.
    ASSERT_TRUE(got) << c.name << ": " << got.error().Message();
    // Reading to the end catches the mismatch whether it surfaces midway or at the last read.
    base::Result<std::string> bytes = readAll(**got);
    (*got)->Close();
    if (c.want_error.empty()) {
      ASSERT_TRUE(bytes) << c.name << ": " << bytes.error().Message();
      EXPECT_EQ(*bytes, c.archive) << c.name;
    } else {
      ASSERT_FALSE(bytes) << c.name;
      EXPECT_EQ(bytes.error().Message(), c.want_error) << c.name;
    }
  }
}

TEST_F(UpdateSource, ClosingBeforeTheEndEndsTheChecker) {
  std::shared_ptr<Source> s = source({});
  // Even at deflate's best ratio, about 1032 to 1, 4 MiB takes some 4 KB, so the property list
  // behind it cannot be within the first 1024 bytes read below.
  std::string big(4 << 20, 'z');
  mirror_.Put("/dl/kuvo/kuvo-1.2.0-darwin-arm64.tar.gz",
              MakeTarGz({{TarEntry::Kind::File, "Kuvo.app/Contents/big", big},
                         {TarEntry::Kind::File, "Kuvo.app/Contents/Info.plist", plist("1.2.0")}}));
  base::Result<std::unique_ptr<orvo::update::Stream>> got =
      s->Open(base::Background(), archiveURL("1.2.0"));
  ASSERT_TRUE(got) << got.error().Message();
  std::array<char, 1024> buffer;
  ASSERT_TRUE((*got)->Read(buffer));
  (*got)->Close();
  got->reset();  // returns: the checker saw "updates: closed" and ended
}

TEST(PlistString, ReadsTheTopDictionary) {
  struct Case {
    std::string xml;
    std::string want;
    bool ok;
  };
  // A key inside a nested dictionary is passed over, so the third case gives 2.0 and not 9. In the
  // last, the element right after the key decides: it is another key, and the string further on is
  // not used.
  const Case cases[] = {
      {plist("1.2.0"), "1.2.0", true},
      {"<plist><dict><key>CFBundleShortVersionString</key><integer>1</integer></dict></plist>",
       "updates: CFBundleShortVersionString in Info.plist is not a string", false},
      {"<plist><dict><key>A</key><dict><key>CFBundleShortVersionString</key><string>9</string></"
       "dict>"
       "<key>CFBundleShortVersionString</key><string>2.0</string></dict></plist>",
       "2.0", true},
      {"<plist><dict><key>CFBundleShortVersionString</key><key>x</key><string>1</string></dict></"
       "plist>",
       "updates: CFBundleShortVersionString in Info.plist is not a string", false},
  };
  for (const Case& c : cases) {
    base::Result<std::string> got = plistString(c.xml, "CFBundleShortVersionString");
    ASSERT_EQ(got.has_value(), c.ok) << c.xml << (got ? "" : got.error().Message());
    // The want field holds the value when ok is true and the error message otherwise.
    EXPECT_EQ(got ? *got : got.error().Message(), c.want);
  }
}

}  // namespace
}  // namespace kuvo::updates
