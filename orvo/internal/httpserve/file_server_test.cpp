/*
 * Runs the folder handler against real files in a temporary folder and checks the status, content
 * type and body it gives back. The requests come from NewRequest, and the answers land in two
 * in-memory writers: one records what a handler sends, the other also changes the file on disk in
 * the middle of a response. The last two tests leave the file system alone and pin down how
 * requests are built and how header names are folded together. The folders are removed at the end
 * of their tests, so a failed ASSERT before that leaves one behind.
 */
#include "orvo/internal/httpserve/file_server.h"

#include <gtest/gtest.h>

#include "base/filepath.h"
#include "base/files.h"
#include "base/http_headers.h"

namespace orvo::httpserve {
namespace {

// Keeps to the ResponseWriter contract in memory: the first status sticks, and a body written
// without a status implies 200.
class recordingWriter final : public ResponseWriter {
 public:
  httpserve::Header& Header() override { return header; }
  void WriteHeader(int s) override {
    // Zero stands for "no status chosen yet", so a later call cannot replace the first one.
    if (status == 0) status = s;
  }
  Written Write(std::string_view bytes) override {
    // Has no effect after an explicit status: a 404 set before its text is written stays 404.
    WriteHeader(200);
    body += bytes;
    return {.count = bytes.size()};
  }

  httpserve::Header header;
  int status = 0;
  std::string body;
};

TEST(FileServer, CleansRequestPaths) {
  // A ".." at the root has nowhere to go and is dropped, so "/../../etc" becomes "etc"; repeated
  // and trailing slashes vanish too.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "."},
      {"", "."},
      {"/a/b.js", "a/b.js"},
      {"/../../etc", "etc"},
      {"/a/./b/../c", "a/c"},
      {"//a//b/", "a/b"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(CleanRequestPath(path), want) << path;
}

TEST(FileServer, ServesFilesByTypeAndFoldersByIndex) {
  base::Result<std::string> dir = base::MkdirTemp("", "httpserve-*");
  ASSERT_TRUE(dir);
  // Creates the parent folder first, so that "docs/index.html" can be written in one call. An
  // ASSERT in here returns from the lambda only, not from the test.
  auto write = [&](std::string_view name, std::string_view bytes) {
    std::string path = base::filepath::Join({*dir, name});
    ASSERT_TRUE(base::MkdirAll(base::filepath::Dir(path), 0755));
    ASSERT_TRUE(base::WriteFile(path, bytes, 0644));
  };
  write("index.html", "<p>root</p>");
  // The upper-case extension checks that the type lookup ignores case.
  write("app.JS", "let x;");
  write("docs/index.html", "<p>docs</p>");
  // Makes a folder that exists but has no "index.html", so its 404 differs from that of a missing
  // path.
  write("empty/.keep", "");
  // An extension without a known type, so the answer must come from the leading "%PDF-" bytes.
  write("blob.bin2", "%PDF-1.4");
  Handler serve = ServeFolder(*dir);
  struct Case {
    const char* url;
    int status;
    const char* type;
    const char* body;
  };
  const Case cases[] = {
      {"orvo://localhost/", 200, "text/html; charset=utf-8", "<p>root</p>"},
      {"orvo://localhost/app.JS", 200, "text/javascript; charset=utf-8", "let x;"},
      {"orvo://localhost/docs", 200, "text/html; charset=utf-8", "<p>docs</p>"},
      {"orvo://localhost/blob.bin2", 200, "application/pdf", "%PDF-1.4"},
      {"orvo://localhost/empty/", 404, "text/plain; charset=utf-8", "404 page not found\n"},
      {"orvo://localhost/missing.js", 404, "text/plain; charset=utf-8", "404 page not found\n"},
      {"orvo://localhost/../../etc/passwd", 404, "text/plain; charset=utf-8",
       "404 page not found\n"},
  };
  for (const Case& c : cases) {
    base::Result<Request> r = NewRequest(base::Background(), "GET", c.url, nullptr);
    ASSERT_TRUE(r);
    // A new writer for each case, because status and body carry over from one response to the
    // next.
    recordingWriter w;
    serve(w, *r);
    EXPECT_EQ(w.status, c.status) << c.url;
    EXPECT_EQ(w.header.Get("content-type"), c.type) << c.url;
    EXPECT_EQ(w.body, c.body) << c.url;
  }
  ASSERT_TRUE(base::RemoveAll(*dir));
}

// A writer that appends to the file being served once the first piece has
// gone out, as a build writing the folder meanwhile would.
class growingWriter final : public ResponseWriter {
 public:
  explicit growingWriter(std::string path) : path(std::move(path)) {}
  httpserve::Header& Header() override { return header; }
  void WriteHeader(int) override {}
  Written Write(std::string_view bytes) override {
    // True until the first piece is recorded, so the file grows by 5000 bytes once rather than on
    // each piece.
    if (body.empty()) {
      base::Result<std::string> now = base::ReadFile(path);
      EXPECT_TRUE(now && base::WriteFile(path, *now + std::string(5000, 'z'), 0644));
    }
    body += bytes;
    return {.count = bytes.size()};
  }

  std::string path;
  httpserve::Header header;
  std::string body;
};

TEST(FileServer, AFileGrowingWhileServedSendsTheLengthItAnnounced) {
  base::Result<std::string> dir = base::MkdirTemp("", "httpserve-*");
  ASSERT_TRUE(dir);
  const std::string path = base::filepath::Join({*dir, "app.js"});
  // The original is all 'a' and the added bytes all 'z', so one 'z' in the body proves that later
  // content was sent.
  const std::string first(40000, 'a');
  ASSERT_TRUE(base::WriteFile(path, first, 0644));
  base::Result<Request> r =
      NewRequest(base::Background(), "GET", "orvo://localhost/app.js", nullptr);
  ASSERT_TRUE(r);
  growingWriter w(path);
  ServeFolder (*dir)(w, *r);
  // By the end the file holds 45000 bytes, yet both the header and the body must stay at the 40000
  // it had when serving began.
  EXPECT_EQ(w.header.Get("Content-Length"), "40000");
  EXPECT_EQ(w.body.size(), 40000u) << "no more than the length announced";
  EXPECT_EQ(w.body.find('z'), std::string::npos) << "none of what was written meanwhile";
  ASSERT_TRUE(base::RemoveAll(*dir));
}

TEST(Request, RefusesBadMethodsAndURLsAndKeepsTheRequestLine) {
  // A space is not a token character, an empty method is no token, and "%zz" is not a valid
  // percent escape.
  EXPECT_FALSE(NewRequest(base::Background(), "GE T", "orvo://localhost/", nullptr));
  EXPECT_FALSE(NewRequest(base::Background(), "", "orvo://localhost/", nullptr));
  EXPECT_FALSE(NewRequest(base::Background(), "GET", "orvo://localhost/%zz", nullptr));
  base::Result<Request> r =
      NewRequest(base::Background(), "POST", "orvo://localhost/a%20b?x=1#f", nullptr);
  ASSERT_TRUE(r);
  // The request line keeps the escape "%20" and loses the fragment "#f", while URL.Path holds the
  // decoded text.
  EXPECT_EQ(r->RequestURI, "/a%20b?x=1");
  EXPECT_EQ(r->URL.Path, "/a b");
  ASSERT_NE(r->Body, nullptr);
}

TEST(Header, CanonicalNames) {
  Header h(Header::Map{{"content-type", {"a"}}, {"CONTENT-TYPE", {"b"}}, {"x-Custom-id", {"c"}}});
  // The map orders its keys by byte, and capitals sort before small letters, so "CONTENT-TYPE" is
  // added first and "b" precedes "a".
  EXPECT_EQ(h.Values("Content-Type"), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(h.Get("X-CUSTOM-ID"), "c");
  // A name that is not a valid token comes back unchanged instead of being recased.
  EXPECT_EQ(base::CanonicalHeaderKey("bad name"), "bad name");
}

}  // namespace
}  // namespace orvo::httpserve
